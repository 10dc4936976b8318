#include "directory/win1251.h"

#include <gtest/gtest.h>

TEST(Win1251, DecodesEveryByteAndMarksTheUnassignedOne) {
    EXPECT_EQ(Win1251ToUtf8("\xC0\xDF\xE0\xFF\xA8\xB8"), "АЯаяЁё");
    EXPECT_EQ(Win1251ToUtf8("\xB9 \x88"), "№ €");
    EXPECT_EQ(Win1251ToUnicode(0x98), u'\uFFFD');
    EXPECT_EQ(Win1251ToUtf16("A\x98"), u"A\uFFFD");
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) continue;
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf16ToWin1251(Win1251ToUtf16(one)), one) << b;  // every assigned byte round-trips
    }
}

TEST(Win1251, EncodingRefusesWhatTheEncodingCannotHold) {
    EXPECT_EQ(Utf8ToWin1251("ИВАНОВ"), std::optional<std::string>("\xC8\xC2\xC0\xCD\xCE\xC2"));
    EXPECT_EQ(Utf8ToWin1251("Ǆ"), std::nullopt);
    EXPECT_EQ(Utf8ToWin1251("日本"), std::nullopt);
    EXPECT_EQ(Utf8ToWin1251("\uFFFD"), std::nullopt);  // never stands for the unassigned byte
    EXPECT_EQ(Utf8ToWin1251("A\xFF"), std::nullopt);   // invalid UTF-8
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
