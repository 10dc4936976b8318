#pragma once
// The browser's command line: `phonebook [DIR]`, --help and --version. Read before any window or
// platform connection exists, so that a wrong argument ends the program without one.

#include <filesystem>
#include <optional>

struct TBrowserStart {
    std::filesystem::path Folder;  // empty: the current folder, the data files opened by bare name
    std::optional<int> Exit;       // the program ends at once with this code (help, version, a fault)
};

// Prints help and version on stdout and a fault, one line naming it, on stderr.
TBrowserStart ReadArguments(int argc, char* argv[]);
