#pragma once
// What the commands that read a directory share: the folder argument's checks, the load with its
// messages, and street lines compared as the search dialog's street box compares them.

#include "directory/directory_store.h"

#include <string>
#include <string_view>
#include <vector>

// True when dir is empty (the current directory) or names a folder; else says so on stderr.
bool CheckDirArgument(const std::string& dir);

// The message of a file of dir that could not be opened, naming it as opened, with the reason
// when error is a lack of descriptors or memory (see EFOpenError).
std::string OpenErrorMessage(const std::string& dir, std::string_view fileName, int error = 0);

// Loads the directory of dir; every error goes to stderr naming the path as opened. True when all
// three files loaded; what loaded stays usable either way.
bool LoadDirectoryShowingErrors(TDirectoryStore& store, const std::string& dir);

// Whether a street line must equal the name or only hold it, ignoring case (FoldCase).
enum class TStreetMatch { Whole, Inside };
// Whether every street line that matches is wanted, or only the first.
enum class TStreetItems { All, First };
// The street lines that match name; numbers of the dialog's list, 0-based.
std::vector<int> StreetItems(const TStringList& streets, std::string_view name, TStreetMatch match,
                             TStreetItems items);
