#include "directory/exceptions.h"
#include "search/int_convert.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Case {
    const char* text;
    std::optional<std::int32_t> value;
};

TEST(StrToInt, AcceptsDecimalAndHexadecimalForms) {
    const Case cases[] = {
        {"0", 0},
        {"000000", 0},
        {"123456", 123456},
        {"  42", 42},
        {"+7", 7},
        {"-7", -7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"00000000000000000012", 12},
        {"$10", 16},
        {"x1F", 31},
        {"X1f", 31},
        {"0x10", 16},
        {"0XfF", 255},
        {"  $7FFFFFFF", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$000000001", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TryStrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesEverythingElse) {
    const char* bad[] = {"",  "   ",  "2147483648", "-2147483649", "99999999999", "$100000000", "$",   "0x",
                         "x", "-$10", "+0x10",      "12ab",        "12 ",         " 1 2",       "\t5", "--1",
                         "+", "-",    "1.0",        "١٢",          "12-34",       "0x1G",       "$-1"};
    for (const char* text : bad)
        EXPECT_EQ(TryStrToInt(text), std::nullopt) << text;
}

TEST(StrToInt, RaisesTheConversionErrorQuotingTheTextAsGiven) {
    try {
        StrToInt(" 12ab");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "' 12ab' is not a valid integer value");
        EXPECT_EQ(ExceptionDisplayText(e.Message()), "' 12ab' is not a valid integer value.");
    }
    EXPECT_EQ(StrToInt("$FF"), 255);
}

}  // namespace
