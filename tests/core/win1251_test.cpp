#include "directory/win1251.h"

#include <gtest/gtest.h>

TEST(Win1251, DecodesEveryByteAndMarksTheUnassignedOne) {
    EXPECT_EQ(Win1251ToUtf8("\xC0\xDF\xE0\xFF\xA8\xB8"), "АЯаяЁё");
    EXPECT_EQ(Win1251ToUtf8("\xB9 \x88"), "№ €");
    EXPECT_EQ(Win1251ToUnicode(0x98), u'\uFFFD');
    EXPECT_EQ(Win1251ToUtf16("A\x98"), u"A\uFFFD");
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf16ToWin1251(Win1251ToUtf16(one)), one) << b;  // every assigned byte round-trips
    }
}

TEST(Win1251, EncodingRefusesWhatTheEncodingCannotHold) {
    EXPECT_EQ(Utf8ToWin1251("ИВАНОВ"), std::optional<std::string>("\xC8\xC2\xC0\xCD\xCE\xC2"));
    EXPECT_EQ(Utf8ToWin1251("Ǆ"), std::nullopt);
    EXPECT_EQ(Utf8ToWin1251("日本"), std::nullopt);
    EXPECT_EQ(Utf8ToWin1251("\uFFFD"), std::nullopt);    // never stands for the unassigned byte
    EXPECT_EQ(Utf8ToWin1251("A\xFF"), std::nullopt);     // invalid UTF-8
    EXPECT_EQ(Utf8ToWin1251("\xC0\x80"), std::nullopt);  // overlong NUL
    EXPECT_EQ(Utf8ToWin1251(""), std::optional<std::string>(""));
}

TEST(Win1251, CapitalsOneToOneKeepingWhatHasNoCapitalInTheEncoding) {
    EXPECT_EQ(UpperText(u"иванов ё abc-а"), u"ИВАНОВ Ё ABC-А");
    EXPECT_EQ(UpperText(u"ђѓєѕіїјљњћќўџґ"), u"ЂЃЄЅІЇЈЉЊЋЌЎЏҐ");
    EXPECT_EQ(UpperText(u"µß"), u"µß");  // their capitals are not in the encoding
    EXPECT_EQ(UpperText(u"33-а"), u"33-А");
    EXPECT_EQ(UpperText(Utf8ToUtf16("ёлка")), u"ЁЛКА");
}

// The encoder goes straight from UTF-8; it must give what decoding to UTF-16, turning into
// capitals and encoding give, for every kind of character and every kind of broken byte.
TEST(Win1251, DirectEncodingAgreesWithTheWayThroughUtf16) {
    const std::string texts[] = {
        "",
        "abc xyz",
        "иванов ёлка ґ",
        "ИВАНОВ",
        "ı ſ µ ß",
        "№ € ‰",
        std::string("A\0B", 3),
        "\xC0\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF0\x9F\x98\x80",
        "\x80",
        "\xFF",
        "\xD0",
        "А\xD0",
        "\xE2\x82",
        "\xD0\x41",
        "日本",
        "\uFFFD",
        "ǆ",
    };
    for (const std::string& t : texts)
        for (TLetters letters : {TLetters::AsTyped, TLetters::Capitals}) {
            const bool capitals = letters == TLetters::Capitals;
            bool valid = true;
            const std::u16string wide = Utf8ToUtf16(t, &valid);
            const std::optional<std::string> expected =
                valid ? Utf16ToWin1251(capitals ? UpperText(wide) : wide) : std::nullopt;
            EXPECT_EQ(Utf8ToWin1251(t, letters), expected) << t << " capitals " << capitals;
        }
}

// A text that arrives in pieces: valid as Utf8ToUtf16 takes it but for a character its end cuts.
TEST(Win1251, IsUtf8PrefixTellsACutCharacterFromABrokenOne) {
    struct Case {
        std::string text;
        bool valid;
        std::size_t cut;
    } cases[] = {
        {"", true, 0},
        {"abc", true, 0},
        {"Ёж№😀", true, 0},
        {"a\xD0", true, 1},
        {"a\xE2\x84", true, 2},
        {"\xF0\x9F\x98", true, 3},
        {"\xD0\x41", false, 0},          // a lead byte without its continuation
        {"\x80", false, 0},              // a stray continuation
        {"\xC0\x80", false, 0},          // an overlong NUL
        {"\xED\xA0\x80", false, 0},      // a surrogate
        {"\xF4\x90\x80\x80", false, 0},  // beyond U+10FFFF
        {"\xFF", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::size_t cut = 99;
        EXPECT_EQ(IsUtf8Prefix(c.text, cut), c.valid);
        if (c.valid) {
            EXPECT_EQ(cut, c.cut);
            bool whole = false;
            (void)Utf8ToUtf16(c.text, &whole);
            EXPECT_EQ(whole, c.cut == 0);
        }
    }
}
