#pragma once
// Street lines compared as the search dialog's street box compares them: letter case ignored
// (FoldCase), one Windows-1251 character to one.

#include "directory/string_list.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a street line must equal the name or only hold it, ignoring case (FoldCase).
enum class TStreetMatch { Whole, Inside };
// Whether every street line that matches is wanted, or only the first.
enum class TStreetItems { All, First };
// The street lines that match name; numbers of the dialog's list, 0-based.
std::vector<int> StreetItems(const TStringList& streets, std::string_view name, TStreetMatch match,
                             TStreetItems items);
// The street lines that hold a typed text (UTF-8), ignoring case, as the street lists of the
// command line and the web offer them; every line when no text is given, none when Windows-1251
// cannot hold the text (no line can then hold it).
std::vector<int> StreetsHoldingTyped(const TStringList& streets, const std::optional<std::string>& typed);
