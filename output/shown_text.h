#pragma once
// The one rule of how a record's text is shown, wherever it is shown: the grid, the clipboard, the
// command line's listings, a comparison of two editions and the texts build stores. A control byte
// (below 32: a TAB or a line break in a name) is shown as a space, so that a record always stays
// one line of six cells. Texts stay Windows-1251 bytes; decoding is the caller's.

#include <string>
#include <string_view>

constexpr char ShownByte(char c) { return static_cast<unsigned char>(c) < 32 ? ' ' : c; }

// bytes as shown.
inline std::string ShownText(std::string_view bytes) {
    std::string shown(bytes);
    for (char& c : shown)
        c = ShownByte(c);
    return shown;
}

// Whether two texts show alike.
inline bool SameShown(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ShownByte(a[i]) != ShownByte(b[i]))
            return false;
    return true;
}
