#include "cli/commands.h"

#include "cli/progress.h"
#include "cli/terminal.h"
#include "cmdline/decimal_option.h"
#include "format/phone_digits.h"
#include "output/quoted_input.h"
#include "producer/csv_image.h"
#include "producer/csv_refusals.h"
#include "producer/set_switch.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

struct TBuildOptions {
    std::string Out;
    TCsvSource Csv;
};

std::string ProgressText(std::int64_t lines, std::uint64_t done, std::uint64_t total) {
    std::string text = std::to_string(lines) + " lines read";
    if (total > 0)
        text += " (" + std::to_string(std::min<std::uint64_t>(100, done * 100 / total)) + "%)";
    return text;
}

// The optional columns the header did not name, and what their fields become, in one line.
std::string AbsentColumns(const TCsvHeader& header) {
    static constexpr std::string_view kBecomes[kColumnCount] = {
        "", "", "", "every house is empty", "every apartment is 0", "every index is 0"};
    std::string said;
    for (int c = 0; c < kColumnCount; ++c)
        if (!kBecomes[c].empty() && header.Columns[static_cast<std::size_t>(c)] == kNoColumn &&
            (header.Address == kNoColumn || c == 5))  // the address gives the house and the apartment
            said += (said.empty() ? "no " : "; no ") + std::string(kColumns[c].Key) +
                    " column: " + std::string(kBecomes[c]);
    return said;
}

int RunBuild(const TBuildOptions& o) {
    // The reading's threads allocate from the one heap: with a heap a thread each, the tables of
    // the parts each thread read stayed in its heap once freed (bench row "peak memory" of build).
    ::mallopt(M_ARENA_MAX, 1);
    const std::string shownName = EscapedText(ShownCsvName(o.Csv));
    const std::string shownOut = EscapedText(o.Out);
    TProgress progress;
    TCsvFile file = ReadCsvFile(o.Csv, [&](std::int64_t lines, std::uint64_t done, std::uint64_t total) {
        progress.Show(ProgressText(lines, done, total));
    });
    TCsvTable& csv = file.Table;
    // What the reading's parts held goes back to the system before the image is made beside the table.
    ::malloc_trim(0);
    progress.Show(std::to_string(csv.Records.size()) + " records read; sorting by phone");
    TDirectoryImage image = MakeCsvImage(csv, csv.Errors);
    progress.Done();
    // What was found rather than asked for is said when it is not the plain UTF-8 and comma.
    if ((!o.Csv.Encoding && file.Encoding != TCsvEncoding::Utf8) ||
        (o.Csv.Options.Delimiter == 0 && csv.Header.Delimiter != ','))
        Message(shownName + ": read as " + EncodingName(file.Encoding) + ", separated by " +
                DelimiterName(csv.Header.Delimiter));
    if (file.Utf8Throughout)
        Message(shownName + ": read as Windows-1251 as asked, though it is UTF-8 throughout: leave out "
                            "--encoding to read it as UTF-8");
    if (!csv.Header.Ignored.empty()) {
        std::string names;
        for (const std::string& name : csv.Header.Ignored)
            names += (names.empty() ? "\"" : ", \"") + QuotedInput(name) + "\"";
        Message(shownName + ": " + (csv.Header.Ignored.size() == 1 ? "a column" : "columns") +
                " of no known name ignored: " + names);
    }
    if (!csv.Errors.empty()) {
        for (const std::string& line : SummedUpRefusals(std::move(csv.Errors), shownName))
            Message(line);
        return 1;
    }
    if (csv.Header.Line > 1)
        Message(
            shownName + ": the header is line " + std::to_string(csv.Header.Line) + "; the " +
            (csv.Header.Line == 2 ? std::string("line") : std::to_string(csv.Header.Line - 1) + " lines") +
            " above it skipped");
    if (const std::string absent = AbsentColumns(csv.Header); !absent.empty())
        Message(shownName + ": " + absent);
    if (csv.ShortenedIndexes > 0)
        Message(shownName + ": " + std::to_string(csv.ShortenedIndexes) +
                " index(es) shortened to their last " + std::to_string(o.Csv.Options.IndexDigits) +
                " digit(s)");
    if (csv.BlankRows > 0)
        Message(shownName + ": " + std::to_string(csv.BlankRows) +
                " line(s) of nothing but delimiters and blanks skipped");
    if (!image.Streets.empty() && image.Streets.back().empty()) {
        const auto none = static_cast<std::int16_t>(image.Streets.size());
        const auto count = std::count_if(image.Records.begin(), image.Records.end(),
                                         [none](const TAddressRecord& r) { return r.Street == none; });
        Message(shownName + ": " + std::to_string(count) +
                " record(s) with no street, under the empty last line of the street list");
    }
    if (csv.Header.Address != kNoColumn)
        Message(shownName + ": the address column split into the street, the house and the apartment");
    if (csv.MovedStreetTypes > 0)
        Message(shownName + ": " + std::to_string(csv.MovedStreetTypes) +
                " street(s) written type first stored with the type after the name, as the directory "
                "writes them (\"Ленина ул.\"); --streets as-written keeps them as written");
    if (csv.ShortenedPhones > 0)
        Message(shownName + ": " + std::to_string(csv.ShortenedPhones) +
                " phone(s) shortened to their last " + std::to_string(o.Csv.Options.PhoneDigits) + " digits");
    if (const int digits = LongestPhoneDigits(image.Records); digits > kShortPhoneDigits)
        Message(shownName + ": phones of up to " + std::to_string(digits) +
                " digits; the browser's phone field takes " + std::to_string(digits) + " (" +
                PhoneMask(digits) + ") for this directory");
    file = {};
    SaveDirectoryImage(o.Out, image, [&](const char* step) { progress.Show(shownOut + ": " + step); });
    progress.Done();
    Say(std::to_string(image.Records.size()) + " records, " + std::to_string(image.Streets.size()) +
        " streets, " + std::to_string(image.Names.size()) + " bytes of names written to " + shownOut);
    return 0;
}

}  // namespace

void AddBuildCommand(CLI::App& app, TRunCommand& run) {
    auto options = std::make_shared<TBuildOptions>();
    auto delimiter = std::make_shared<std::string>();
    auto encoding = std::make_shared<std::string>();
    auto streets = std::make_shared<std::string>();
    CLI::App* build = app.add_subcommand(
        "build", "Make the five data files from a CSV, sorted as the browser's orders need");
    build->add_option("--out", options->Out, "Folder to write the five data files into")->required();
    build
        ->add_option("--delimiter", *delimiter,
                     "The character between fields, such as ';' (default: the one of , ; TAB the header line "
                     "is split by)")
        ->check(CLI::Validator(
            [](const std::string& d) {
                return d.size() == 1 && d != "\"" && d != "\r" && d != "\n"
                           ? std::string()
                           : std::string("one character other than a quote or a line break");
            },
            "CHAR"));
    build
        ->add_option("--encoding", *encoding,
                     "Encoding of the CSV (default: utf-16 after its byte-order mark, utf-8 when the file "
                     "is UTF-8, else cp1251)")
        ->check(CLI::IsMember({"utf-8", "cp1251", "utf-16"}));
    DecimalInRange(build->add_option(
                       "--index-digits", options->Csv.Options.IndexDigits,
                       "Keep the last N digits of a longer index (a six-digit postal code does not fit the "
                       "file format)"),
                   1, 4);
    DecimalInRange(
        build->add_option("--header-line", options->Csv.Options.HeaderLine,
                          "The line that names the columns, the lines above it skipped (default: the first, "
                          "or the first of the first 10 that names the phone, the name and the street)"),
        1, 1000);
    build
        ->add_option("--streets", *streets,
                     "type-last: a street written type first (\"ул. Ленина\") stored as the directory "
                     "writes it (\"Ленина ул.\"), the default; as-written: kept as written")
        ->check(CLI::IsMember({"type-last", "as-written"}));
    DecimalInRange(
        build->add_option("--phone-digits", options->Csv.Options.PhoneDigits,
                          "Keep the last N digits of a longer phone, such as 7 of +7 (343) 371-23-45 (a "
                          "country or area code does not fit the file format)"),
        5, 10);
    build
        ->add_option("FILE.csv", options->Csv.Path,
                     "CSV whose header line names the columns, such as " + HeaderLine() +
                         "; - for standard input")
        ->required();
    build->callback([options, delimiter, encoding, streets, &run] {
        options->Csv.Options.StreetsAsWritten = *streets == "as-written";
        options->Csv.Options.Delimiter = delimiter->empty() ? '\0' : (*delimiter)[0];
        if (!encoding->empty())
            options->Csv.Encoding = *encoding == "cp1251"   ? TCsvEncoding::Cp1251
                                    : *encoding == "utf-16" ? TCsvEncoding::Utf16
                                                            : TCsvEncoding::Utf8;
        run = [options] { return RunBuild(*options); };
    });
}
