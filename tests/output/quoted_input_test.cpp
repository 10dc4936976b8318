#include "output/quoted_input.h"

#include <gtest/gtest.h>

#include <string>

TEST(QuotedInput, EscapesWhatCouldActOnATerminalAndCutsLongText) {
    const std::string sixty(60, 'x');
    const std::string cyrillic60 = [] {
        std::string s;
        for (int i = 0; i < 60; ++i)
            s += "Я";
        return s;
    }();
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Ленина ул. 33-А", "Ленина ул. 33-А"},
        {"a\tb\nc\rd\\e", "a\\tb\\nc\\rd\\\\e"},
        {"\x1b[2J\x07\x7f", "\\x1B[2J\\x07\\x7F"},
        {std::string("\0z", 2), "\\x00z"},
        {"\xc2\x9b[31m", "\\u009B[31m"},     // C1 CSI, as UTF-8
        {"\x9b[31m\xff", "\\x9B[31m\\xFF"},  // bytes outside UTF-8
        {"\xc0\x80 \xed\xa0\x80 \xe2\x82",
         "\\xC0\\x80 \\xED\\xA0\\x80 \\xE2\\x82"},  // overlong, surrogate, cut
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},   // outside the BMP, valid
        {sixty, sixty},
        {sixty + "y", sixty + "…"},
        {cyrillic60 + "Я", cyrillic60 + "…"},  // characters, not bytes
        {std::string(59, 'x') + "\x1b\x1b", std::string(59, 'x') + "\\x1B…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuotedInput(c.in), c.out) << c.in;
    EXPECT_EQ(EscapedText(sixty + "y\x1b"), sixty + "y\\x1B");
    EXPECT_EQ(TerminalSafe("line one\nC:\\dir \x1b[2J"), "line one\nC:\\dir \\x1B[2J");
}

TEST(QuotedInput, UsageMessagesShowEachArgumentQuoted) {
    const std::string longArg(200, 'n');
    EXPECT_EQ(ShownUsageMessage("The following argument was not expected: \x1b[2Jx\nRun with --help\n",
                                {"find", "\x1b[2Jx"}),
              "The following argument was not expected: \\x1B[2Jx\nRun with --help\n");
    EXPECT_EQ(ShownUsageMessage("--kvart: " + longArg + " is not an integer\n", {"--kvart=" + longArg}),
              "--kvart: " + std::string(60, 'n') + "… is not an integer\n");
}
