#include "search/street_lines.h"

#include "directory/typed_text.h"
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

std::vector<int> StreetsHoldingTyped(const TStringList& streets, const std::optional<std::string>& typed) {
    std::vector<int> items;
    if (!typed) {
        for (int i = 0; i < streets.Count(); ++i)
            items.push_back(i);
    } else if (std::optional<std::string> bytes = EncodeTyped(*typed, TLetters::AsTyped)) {
        items = StreetItems(streets, *bytes, TStreetMatch::Inside, TStreetItems::All);
    }
    return items;
}
