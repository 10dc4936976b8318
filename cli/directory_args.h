#pragma once
// What the commands that read a directory share: the folder argument's checks and the load with its
// messages. Street lines are compared in search/street_lines.h, a load's messages worded in
// output/find_query.h.

#include "directory/directory_store.h"
#include "output/find_query.h"
#include "search/street_lines.h"

#include <string>
#include <string_view>
#include <vector>

// True when dir is empty (the current directory) or names a folder; else says so on stderr.
bool CheckDirArgument(const std::string& dir);

// Loads the directory of dir; every error goes to stderr naming the path as opened. True when all
// three files loaded; what loaded stays usable either way.
bool LoadDirectoryShowingErrors(TDirectoryStore& store, const std::string& dir);
