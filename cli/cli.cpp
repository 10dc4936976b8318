#include "cli/cli.h"

#include "cli/commands.h"
#include "cli/terminal.h"
#include "directory/exceptions.h"
#include "output/quoted_input.h"
#include "phonebook_version.h"
#include "producer/set_switch.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr TCommand kCommands[] = {
    {"find", AddFindCommand},   {"streets", AddStreetsCommand}, {"export", AddExportCommand},
    {"diff", AddDiffCommand},   {"sample", AddSampleCommand},   {"build", AddBuildCommand},
    {"check", AddCheckCommand},
};

// "find, streets, ...": the commands as the table lists them.
std::string CommandNames() {
    std::string names;
    for (const TCommand& command : Commands())
        names += (names.empty() ? "" : ", ") + std::string(command.Name);
    return names;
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
        text = "Unknown subcommand " + first + ": expected one of " + CommandNames();
    else
        text = "Unexpected argument " + first + " for " + where->get_name();
    Message(text + "\nRun with --help for more information.");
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

std::span<const TCommand> Commands() { return kCommands; }

int RunCli(int argc, char** argv) {
    CLI::App app(
        "Телефоны города Гранитска: search, list, export, compare, make and check the directory's data files",
        "phonebook-cli");
    app.set_version_flag("-V,--version", std::string("phonebook-cli ") + kPhonebookVersion);
    app.require_subcommand(1);

    // The parser's tables of a command are many small allocations and copies, made at every start:
    // a run that names its command sets up that command alone. Any other (help, the version, a
    // word that names none) sets up all of them, for the help or the message to name them.
    const TCommand* named = nullptr;
    for (const TCommand& command : Commands())
        if (argc > 1 && std::string_view(argv[1]) == command.Name)
            named = &command;
    TRunCommand run;
    for (const TCommand& command : Commands())
        if (!named || &command == named)
            command.Add(app, run);

    try {
        RefuseOptionsAsValues(app, argc, argv);
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return UsageError(app, e, std::vector<std::string>(argv + 1, argv + argc));
    }
    if (!run)
        return 2;
    int code = 1;
    try {
        code = run();
    } catch (const ERefusedFolder& e) {
        // build or sample asked to write where this program did not make the sets: nothing written.
        ShowError(e);
        code = 2;
    } catch (const Exception& e) {
        // A file that cannot be read or written, memory that cannot be had: the command did not do
        // its work, and build and sample have left the folder as it was.
        ShowError(e);
    } catch (const std::bad_alloc&) {
        ShowOutOfMemory();
    }
    // A report lost on a full disk is a failure of its own, whatever the command found.
    return OutputWritten() ? code : 2;
}
