// The CSV reader of phonebook-cli build with its options: the input's first byte chooses the
// delimiter (0: found from the header line), the second the encoding (utf-8 or cp1251, decoded as
// build decodes it), the digits an index keeps and where the text is cut into the pieces a stream
// arrives in; the rest is the file. Whatever the text:
// - read in pieces it gives what it gives read whole;
// - what it gives could be written to the data files (as fuzz_csv_directory checks);
// - read as cp1251 it is always valid UTF-8 by the time the reader sees it;
// - with a printable delimiter that is not a letter, a digit or a character a phone may hold, the
//   text with that delimiter and every comma swapped gives the same records (their texts swapped
//   back) and errors on the same lines, when the lines the header is looked for in hold no comma,
//   or quote (a title may hold a comma: "Имя, организация") and no address column is split.

#include "csv_checks.h"
#include "directory/win1251.h"
#include "fuzz_check.h"
#include "producer/csv_directory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string Swapped(std::string_view text, char a, char b) {
    std::string out(text);
    for (char& c : out)
        c = c == a ? b : c == b ? a : c;
    return out;
}

bool SameEntry(const TCsvEntry& a, const TCsvEntry& b) {
    return a.Phone == b.Phone && a.Name == b.Name && a.Street == b.Street && a.House == b.House &&
           a.Kvart == b.Kvart && a.PostIndex == b.PostIndex && a.Line == b.Line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    char delimiter = static_cast<char>(data[0]);
    if (delimiter == '"' || delimiter == '\r' || delimiter == '\n')
        delimiter = ',';  // the command line refuses these
    const bool cp1251 = data[1] & 1;
    std::uint32_t cuts = data[1] >> 1;
    const TCsvOptions options{delimiter, static_cast<int>(cuts % 5)};
    const std::string_view file(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string text = cp1251 ? Win1251ToUtf8(file) : std::string(file);
    const std::int64_t lines = LinesOf(text);

    const TCsvDirectory whole = ParseDirectoryCsv(text, options);
    CheckStorable(whole, lines);

    TCsvDirectoryParser parser(options);
    for (std::size_t pos = 0; pos < text.size();) {
        cuts = cuts * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(text.size() - pos, 1 + (cuts >> 16) % 17);
        parser.Feed(std::string_view(text).substr(pos, length));
        pos += length;
    }
    const TCsvDirectory pieces = parser.Finish();
    FUZZ_CHECK(std::equal(pieces.Entries.begin(), pieces.Entries.end(), whole.Entries.begin(),
                          whole.Entries.end(), SameEntry));
    FUZZ_CHECK(pieces.Header.Columns == whole.Header.Columns &&
               pieces.Header.Ignored == whole.Header.Ignored &&
               pieces.Header.Delimiter == whole.Header.Delimiter &&
               pieces.ShortenedIndexes == whole.ShortenedIndexes);
    FUZZ_CHECK(std::equal(
        pieces.Errors.begin(), pieces.Errors.end(), whole.Errors.begin(), whole.Errors.end(),
        [](const TCsvError& a, const TCsvError& b) { return a.Line == b.Line && a.Message == b.Message; }));

    if (cp1251) {
        // Every byte is a character: the reader never sees invalid UTF-8.
        bool valid = false;
        (void)Utf8ToUtf16(text, &valid);
        FUZZ_CHECK(valid);
    }

    const auto d = static_cast<unsigned char>(delimiter);
    // A control byte stored in a text becomes a space, so it would not swap back.
    const bool plain = d > 0x20 && d < 0x7F && d != ',' && d != '-' && d != '(' && d != ')' && d != '+' &&
                       !(d >= '0' && d <= '9') && !(d >= 'A' && d <= 'Z') && !(d >= 'a' && d <= 'z');
    // Lines without commas and quotes where the header is looked for are the same header in both
    // texts, but for titles that a comma would join ("Имя, организация"); an address is split at its
    // commas, so it is not the same address once they are swapped.
    std::size_t searched = text.find('\n');
    for (int line = 1; line < 10 && searched != std::string::npos; ++line)
        searched = text.find('\n', searched + 1);
    const std::string_view first = std::string_view(text).substr(0, searched);
    if (plain && first.find_first_of(",\"") == std::string_view::npos && whole.Header.Address == kNoColumn) {
        const TCsvDirectory commas =
            ParseDirectoryCsv(Swapped(text, delimiter, ','), {',', options.IndexDigits});
        if (std::any_of(commas.Errors.begin(), commas.Errors.end(), [](const TCsvError& e) {
                return e.Message.find("is split by its comma") != std::string::npos;
            }))
            return 0;
        FUZZ_CHECK(commas.Entries.size() == whole.Entries.size() &&
                   commas.Errors.size() == whole.Errors.size());
        for (std::size_t i = 0; i < whole.Entries.size(); ++i) {
            TCsvEntry e = commas.Entries[i];
            e.Name = Swapped(e.Name, delimiter, ',');
            e.Street = Swapped(e.Street, delimiter, ',');
            e.House = Swapped(e.House, delimiter, ',');
            FUZZ_CHECK(SameEntry(e, whole.Entries[i]));
        }
        for (std::size_t i = 0; i < whole.Errors.size(); ++i)
            FUZZ_CHECK(commas.Errors[i].Line == whole.Errors[i].Line);
    }
    return 0;
}
