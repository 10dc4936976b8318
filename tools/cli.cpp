#include "tools/cli.h"

#include "directory/exceptions.h"
#include "tools/commands.h"
#include "tools/quoted_input.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef PHONEBOOK_VERSION
#define PHONEBOOK_VERSION "unknown"
#endif

namespace {

void AddFind(CLI::App& app, TFindOptions& o, std::function<int()>& run) {
    CLI::App* find = app.add_subcommand(
        "find", "Search a directory and list the matches, one line each (tsv, csv or json; UTF-8)");
    find->add_option("--dir", o.Dir, "Folder of the five data files (default: the current directory)");
    find->add_option("--order", o.Order, "Order of the list (default: the file order)")
        ->check(CLI::IsMember({"phone", "name", "address"}));
    find->add_flag("--count", o.Count, "Print only the number of matches");
    find->add_option("--format", o.Format, "Output: tsv (TAB-separated), csv (RFC 4180) or json (JSON Lines)")
        ->check(CLI::IsMember({"tsv", "csv", "json"}))
        ->capture_default_str();
    CLI::Option* header =
        find->add_flag("--header", o.Header, "First a line of the column names (tsv and csv)");

    CLI::Option_group* query = find->add_option_group("query", "What to look for: exactly one of these");
    query->add_option("--phone", o.Phone, "Phone number, such as 12-34-56; 00-00-00 lists everything");
    query->add_option("--name", o.Name, "Text inside the name or organisation (turned into capitals)");
    CLI::Option* street =
        query->add_option("--street", o.Street, "Street, a line of Address.dbs (letter case ignored)");
    CLI::Option* number = query->add_option("--street-number", o.StreetNumber, "Street by its 1-based number")
                              ->check(CLI::Range(INT_MIN + 1, INT_MAX));
    query->require_option(1);

    CLI::Option* house = find->add_option("--house", o.House, "House, such as 33-А (with --street)");
    CLI::Option* kvart = find->add_option("--kvart", o.Kvart, "Apartment (with --street)");
    find->callback([&o, &run, street, number, house, kvart, header] {
        if ((*house || *kvart) && !*street && !*number)
            throw CLI::ValidationError("--house and --kvart", "need --street or --street-number");
        if (*header && o.Format == "json")
            throw CLI::ValidationError("--header", "has no meaning with --format json");
        run = [&o] { return RunFind(o); };
    });
}

void AddSample(CLI::App& app, TSampleOptions& o, std::function<int()>& run) {
    CLI::App* sample =
        app.add_subcommand("sample", "Write a deterministic demo directory of the city of Granitsk");
    sample->add_option("--out", o.Out, "Folder to write the five data files into")->required();
    sample->add_option("--records", o.Records, "Number of directory lines")
        ->check(CLI::Range(std::int64_t{0}, kSampleMaxRecords))
        ->capture_default_str();
    sample->add_option("--seed", o.Seed, "Seed: the same records and seed give the same bytes")
        ->capture_default_str();
    sample->callback([&o, &run] { run = [&o] { return RunSample(o); }; });
}

// CLI11 checks what is required before it looks at what is left over, so an unknown subcommand or
// option would be reported as a missing one. The leftovers are looked at first and named.
// The parser's own messages quote the arguments as given: shown as QuotedInput shows them.
int UsageError(const CLI::App& app, const CLI::ParseError& e, const std::vector<std::string>& arguments) {
    const CLI::App* where = &app;
    std::vector<std::string> extra = app.remaining(false);
    for (const CLI::App* sub : app.get_subcommands()) {
        if (extra.empty()) {
            where = sub;
            extra = sub->remaining(false);
        }
    }
    if (extra.empty() || e.get_exit_code() == 0) {  // no leftovers, or --help or --version
        std::ostringstream err;
        const int code = app.exit(e, std::cout, err);
        std::fputs(ShownUsageMessage(err.str(), arguments).c_str(), stderr);
        return code == 0 ? 0 : 2;
    }
    const std::string first = QuotedInput(extra.front());
    std::string text;
    if (!first.empty() && first[0] == '-')
        text = "Unknown option " + first + (where == &app ? std::string() : " for " + where->get_name());
    else if (where == &app)
        text = "Unknown subcommand " + first +
               ": expected one of find, streets, export, diff, sample, build, check";
    else
        text = "Unexpected argument " + first + " for " + where->get_name();
    std::fprintf(stderr, "%s\nRun with --help for more information.\n", text.c_str());
    return 2;
}

// The parser takes the word after an option that needs a value as that value even when it is the
// next option: "find --name --phone=1" searched for the name "--PHONE=1". A separate value that
// begins with "--" is refused, naming the option; such a value is given as --name=--X. A value that
// begins with one "-" (a negative number) stays a value.
void RefuseOptionsAsValues(CLI::App& app, int argc, char** argv) {
    CLI::App* current = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            return;
        if (!arg.starts_with("-")) {
            for (CLI::App* sub : current->get_subcommands([](CLI::App* s) { return !s->get_name().empty(); }))
                if (sub->check_name(arg)) {
                    current = sub;
                    break;
                }
            continue;
        }
        if (!arg.starts_with("--") || arg.find('=') != std::string::npos)
            continue;
        const CLI::Option* option = current->get_option_no_throw(arg);
        if (option == nullptr || option->get_items_expected_min() == 0)
            continue;  // unknown (the parser names it) or a flag
        if (i + 1 < argc && std::string_view(argv[i + 1]).starts_with("--"))
            throw CLI::ArgumentMismatch(arg + " needs a value, and " + argv[i + 1] +
                                        " is an option (a value that begins with \"--\" is given as " + arg +
                                        "=VALUE)");
        ++i;  // its value
    }
}

}  // namespace

int RunCli(int argc, char** argv) {
    CLI::App app(
        "Телефоны города Гранитска: search, list, export, compare, make and check the directory's data files",
        "phonebook-cli");
    app.set_version_flag("-V,--version", std::string("phonebook-cli ") + PHONEBOOK_VERSION);
    app.require_subcommand(1);

    std::function<int()> run;
    TFindOptions find;
    TSampleOptions sample;
    AddFind(app, find, run);

    std::string streetsDir;
    std::optional<std::string> streetsText;
    CLI::App* streets =
        app.add_subcommand("streets", "List the streets of Address.dbs, numbered from 1 (UTF-8)");
    streets->add_option("--dir", streetsDir,
                        "Folder of the five data files (default: the current directory)");
    streets->add_option("TEXT", streetsText, "Only the streets that contain this text, ignoring case");
    streets->callback([&] { run = [&] { return RunStreets(streetsDir, streetsText); }; });

    std::string exportDir;
    CLI::App* exportCommand =
        app.add_subcommand("export", "Write the whole directory as the CSV that build reads, in file order");
    exportCommand->add_option("--dir", exportDir,
                              "Folder of the five data files (default: the current directory)");
    exportCommand->callback([&] { run = [&] { return RunExport(exportDir); }; });

    std::string diffOld, diffNew;
    CLI::App* diff = app.add_subcommand(
        "diff",
        "Compare two directories as rows: -<TAB>row only in OLD, +<TAB>row only in NEW, by phone number");
    diff->add_option("OLD", diffOld, "Folder of the earlier directory")->required();
    diff->add_option("NEW", diffNew, "Folder of the later directory")->required();
    diff->callback([&] { run = [&] { return RunDiff(diffOld, diffNew); }; });

    AddSample(app, sample, run);

    TBuildOptions buildOptions;
    CLI::App* build = app.add_subcommand(
        "build", "Make the five data files from a CSV, sorted as the browser's orders need");
    build->add_option("--out", buildOptions.Out, "Folder to write the five data files into")->required();
    build->add_option("--delimiter", buildOptions.Delimiter, "The character between fields, such as ;")
        ->check(CLI::Validator(
            [](const std::string& d) {
                return d.size() == 1 && d != "\"" && d != "\r" && d != "\n"
                           ? std::string()
                           : std::string("one character other than a quote or a line break");
            },
            "CHAR"))
        ->capture_default_str();
    build->add_option("--encoding", buildOptions.Encoding, "Encoding of the CSV")
        ->check(CLI::IsMember({"utf-8", "cp1251"}))
        ->capture_default_str();
    build
        ->add_option("FILE.csv", buildOptions.Csv,
                     "CSV with the header phone,name,street,house,kvart,index; - for standard input")
        ->required();
    build->callback([&] { run = [&] { return RunBuild(buildOptions); }; });

    std::string checkDir;
    CLI::App* check = app.add_subcommand("check", "Check that a directory's five data files fit together");
    check->add_option("DIR", checkDir, "Folder of the five data files")->required();
    check->callback([&] { run = [&] { return RunCheck(checkDir); }; });

    try {
        RefuseOptionsAsValues(app, argc, argv);
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return UsageError(app, e, std::vector<std::string>(argv + 1, argv + argc));
    }
    if (!run)
        return 2;
    try {
        return run();
    } catch (const Exception& e) {
        // A file that cannot be read or written, memory that cannot be had: the command did not do
        // its work, and build and sample have left the folder as it was.
        std::fprintf(stderr, "%s\n", TerminalSafe(ExceptionDisplayText(e.Message())).c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Out of memory.\n");
    }
    return 1;
}
