#include "search/street_lines.h"

#include "directory/win1251.h"

#include <array>
#include <optional>

std::vector<int> StreetItems(const TStringList& streets, std::string_view name, bool whole, bool firstOnly) {
    std::vector<int> items;
    const std::string wanted = FoldCase(name);
    for (int i = 0; i < streets.Count(); ++i) {
        const std::string line = FoldCase(streets[i]);
        if (whole ? line == wanted : line.find(wanted) != std::string::npos) {
            items.push_back(i);
            if (firstOnly)
                break;
        }
    }
    return items;
}

std::string FoldCase(std::string_view bytes) {
    static const std::array<char, 256> capitals = [] {
        std::array<char, 256> table{};
        for (int b = 0; b < 256; ++b) {
            table[static_cast<std::size_t>(b)] = static_cast<char>(b);
            char16_t upper = UpperChar(Win1251ToUnicode(static_cast<unsigned char>(b)));
            if (std::optional<std::string> byte = Utf16ToWin1251(std::u16string_view(&upper, 1)))
                table[static_cast<std::size_t>(b)] = (*byte)[0];
        }
        return table;
    }();
    std::string folded(bytes);
    for (char& c : folded)
        c = capitals[static_cast<unsigned char>(c)];
    return folded;
}
