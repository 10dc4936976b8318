#include "app/arguments.h"

#include "output/quoted_input.h"
#include "phonebook_version.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

// Bad usage, as phonebook-cli ends on it.
constexpr int kUsageExit = 2;

constexpr std::string_view kHelp =
    "Usage: phonebook [DIR]\n"
    "The telephone directory browser: reads the five data files (Address.dbd, Address.dbn,\n"
    "Address.dbs, Address.iad, Address.ina) of DIR, or of the current folder without one.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n";

int Fault(const std::string& text) {
    const std::string line = "phonebook: " + text + "\n";
    std::fputs(line.c_str(), stderr);
    return kUsageExit;
}

}  // namespace

TBrowserStart ReadArguments(int argc, char* argv[]) {
    TBrowserStart start;
    std::optional<std::string> folder;
    bool operands = false;  // after "--" every argument is a folder's name
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!operands && (arg == "-h" || arg == "--help")) {
            std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
            start.Exit = 0;
            return start;
        }
        if (!operands && (arg == "-V" || arg == "--version")) {
            std::printf("phonebook %s\n", kPhonebookVersion);
            start.Exit = 0;
            return start;
        }
        if (!operands && arg == "--") {
            operands = true;
        } else if (!operands && arg.size() > 1 && arg.front() == '-') {
            start.Exit = Fault("unknown option " + QuotedInput(arg) + " (phonebook --help tells the usage)");
            return start;
        } else if (folder) {
            start.Exit = Fault("one folder at most: " + QuotedInput(*folder) + " and " + QuotedInput(arg) +
                               " given (phonebook --help tells the usage)");
            return start;
        } else {
            folder = std::string(arg);
        }
    }
    if (!folder)
        return start;
    struct stat st {};
    if (folder->empty() || ::stat(folder->c_str(), &st) != 0)
        start.Exit = Fault("no such folder: " + EscapedText(*folder));
    else if (!S_ISDIR(st.st_mode))
        start.Exit = Fault("not a folder: " + EscapedText(*folder));
    else
        start.Folder = *folder;
    return start;
}
