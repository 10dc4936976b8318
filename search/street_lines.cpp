#include "search/street_lines.h"

#include "directory/win1251.h"

#include <string>

std::vector<int> StreetItems(const TStringList& streets, std::string_view name, TStreetMatch match,
                             TStreetItems items) {
    std::vector<int> found;
    const std::string wanted = FoldCase(name);
    for (int i = 0; i < streets.Count(); ++i) {
        const std::string line = FoldCase(streets[i]);
        if (match == TStreetMatch::Whole ? line == wanted : line.find(wanted) != std::string::npos) {
            found.push_back(i);
            if (items == TStreetItems::First)
                break;
        }
    }
    return found;
}
