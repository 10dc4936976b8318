#include "directory/win1251.h"

#include <array>
#include <cstdint>

namespace {

// Characters of the bytes 0x80 to 0xFF, eight bytes a row.
// clang-format off
constexpr std::array<char16_t, 128> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};
// clang-format on

// The byte of every character the encoding holds, found by a walk of kHigh; built once.
struct TEncodeTable {
    std::array<unsigned char, 0x500> CyrillicAndLatin{};  // U+0000..U+04FF; 0 = none (except U+0000)
    unsigned char Find(char16_t c) const;
    TEncodeTable() {
        for (int b = 0; b < 0x80; ++b)
            CyrillicAndLatin[static_cast<std::size_t>(b)] = static_cast<unsigned char>(b);
        for (int i = 0; i < 128; ++i) {
            char16_t c = kHigh[static_cast<std::size_t>(i)];
            if (c < 0x500)
                CyrillicAndLatin[c] = static_cast<unsigned char>(0x80 + i);
        }
    }
};

unsigned char TEncodeTable::Find(char16_t c) const {
    if (c < 0x500)
        return CyrillicAndLatin[c];
    if (c == 0xFFFD)
        return 0;
    for (int i = 0; i < 128; ++i)
        if (kHigh[static_cast<std::size_t>(i)] == c)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

const TEncodeTable& Encoder() {
    static const TEncodeTable table;
    return table;
}

// One UTF-8 character at text[at]: its code point and length. A length of 0 where the bytes there
// are no character (a stray continuation, an overlong form, a surrogate, beyond U+10FFFF), kCut
// where the text ends inside one.
struct TDecoded {
    char32_t Code;
    std::size_t Length;
};
constexpr std::size_t kCut = ~std::size_t{0};

TDecoded DecodeAt(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    char32_t c;
    std::size_t len;
    if (b < 0x80)
        return {b, 1};
    if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        len = 2;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        len = 3;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        len = 4;
    } else {
        return {0, 0};
    }
    if (at + len > text.size())
        return {0, kCut};
    for (std::size_t k = 1; k < len; ++k) {
        const auto cb = static_cast<unsigned char>(text[at + k]);
        if ((cb & 0xC0) != 0x80)
            return {0, 0};
        c = (c << 6) | (cb & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0};
    return {c, len};
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char16_t Win1251ToUnicode(unsigned char byte) {
    return byte < 0x80 ? static_cast<char16_t>(byte) : kHigh[byte - 0x80u];
}

std::u16string Win1251ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out += Win1251ToUnicode(static_cast<unsigned char>(b));
    return out;
}

std::string Win1251ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes)
        AppendUtf8(out, Win1251ToUnicode(static_cast<unsigned char>(b)));
    return out;
}

std::optional<std::string> Utf16ToWin1251(std::u16string_view text) {
    const TEncodeTable& table = Encoder();
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        unsigned char b = table.Find(c);
        if (b == 0 && c != 0)
            return std::nullopt;
        out += static_cast<char>(b);
    }
    return out;
}

std::optional<std::string> Utf8ToWin1251(std::string_view text, TLetters letters) {
    const bool capitals = letters == TLetters::Capitals;
    // Straight from UTF-8, a character at a time: a CSV of millions of lines is encoded here.
    // No room is reserved by the UTF-8 length: a short name then keeps its bytes inside the string.
    const TEncodeTable& table = Encoder();
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(capitals && b >= 'a' && b <= 'z' ? b - 0x20 : b);
            ++i;
            continue;
        }
        const TDecoded d = DecodeAt(text, i);
        if (d.Length == 0 || d.Length == kCut || d.Code > 0xFFFF)
            return std::nullopt;  // invalid, or beyond the characters the encoding holds
        const auto c = static_cast<char16_t>(d.Code);
        const unsigned char e = table.Find(capitals ? UpperChar(c) : c);
        if (e == 0)
            return std::nullopt;
        out += static_cast<char>(e);
        i += d.Length;
    }
    return out;
}

char16_t UpperChar(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x0430 && c <= 0x044F)  // а..я
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x0450 && c <= 0x045F)  // ѐ..џ, ё among them
        return static_cast<char16_t>(c - 0x50);
    if (c == 0x0491)  // ґ
        return 0x0490;
    // Letters outside the encoding whose capital is inside it.
    if (c == 0x0131)  // dotless i
        return u'I';
    if (c == 0x017F)  // long s
        return u'S';
    return c;
}

std::u16string UpperText(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = UpperChar(c);
    return out;
}

bool IsUtf8Prefix(std::string_view text, std::size_t& cut) {
    cut = 0;
    for (std::size_t i = 0; i < text.size();) {
        // ASCII and the two-byte characters (Cyrillic among them) without a call: a build checks
        // every byte of its CSV.
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        const TDecoded d = DecodeAt(text, i);
        if (d.Length == kCut) {
            cut = text.size() - i;
            return true;
        }
        if (d.Length == 0)
            return false;
        i += d.Length;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view text, bool* valid) {
    std::u16string out;
    out.reserve(text.size());
    bool ok = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const TDecoded d = DecodeAt(text, i);
        if (d.Length == kCut) {
            ok = false;
            out += u'\uFFFD';
            break;
        }
        if (d.Length == 0) {
            ok = false;
            out += u'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = d.Code;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += d.Length;
    }
    if (valid)
        *valid = ok;
    return out;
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
