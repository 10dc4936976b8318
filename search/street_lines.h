#pragma once
// Street lines compared as the search dialog's street box compares them: letter case ignored, one
// Windows-1251 character to one.

#include "directory/string_list.h"

#include <string>
#include <string_view>
#include <vector>

// The street lines that equal name ignoring case (all of them, or only the first); numbers of the
// dialog's list, 0-based.
std::vector<int> StreetItems(const TStringList& streets, std::string_view name, bool whole, bool firstOnly);

// Windows-1251 bytes with every letter as its capital, one character to one, as the street box
// compares them.
std::string FoldCase(std::string_view bytes);
