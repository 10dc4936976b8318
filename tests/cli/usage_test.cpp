// The command line's own rules beyond the parser's: an option left without its value.

#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A separate value that begins with "--" is the next option, not the value: the option before it
// is named as lacking its value. A value that begins with "--" is given after "="; a value that
// begins with one "-" (a negative number) stays a value.
TEST(UsageTest, AnOptionWithoutItsValueIsNamedNotFedTheNextOption) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}}, {"S"});
    const std::string d = dir.Path().string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string named;  // the option named in the message; empty: no usage error
    } cases[] = {
        {{"find", "--dir", d, "--name", "--phone=1"}, 2, "--name"},
        {{"find", "--dir", d, "--name", "--count"}, 2, "--name"},
        {{"find", "--dir", "--phone", "1"}, 2, "--dir"},
        {{"find", "--dir", d, "--street-number", "1", "--kvart", "--house=2"}, 2, "--kvart"},
        {{"find", "--dir", d, "--name", "--"}, 2, "--name"},
        {{"sample", "--out", "--records=5"}, 2, "--out"},
        {{"find", "--dir", d, "--name=--X"}, 1, ""},  // searched for, found nowhere
        {{"find", "--dir", d, "--phone", "-5"}, 1, ""},
        {{"find", "--dir", d, "--street-number", "-5"}, 1, ""},
        {{"find", "--dir", d, "--name", "-A"}, 1, ""},
        {{"find", "--dir", d, "--name", "A"}, 0, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        TRun r = Cli(c.args, dir.Path());
        EXPECT_EQ(r.Exit, c.exit) << r.Err;
        if (!c.named.empty()) {
            EXPECT_EQ(r.Out, "");
            EXPECT_NE(r.Err.find(c.named + " needs a value"), std::string::npos) << r.Err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "--records=5"));
}

// Every integer option reads its value in decimal: a leading zero is no octal and 0x no
// hexadecimal; a value of anything but a sign and digits is refused as the option refuses a word.
TEST(UsageTest, IntegerOptionsAreDecimalOnly) {
    TTempDir dir;
    // Street 8 holds one line, street 10 two: octal 010 would count one.
    std::vector<std::string> streets;
    for (int s = 1; s <= 10; ++s)
        streets.push_back("S" + std::to_string(s));
    WriteDirectory(dir.Path(), {{1, "A", 8, "1", 1, 1}, {2, "B", 10, "1", 1, 1}, {3, "C", 10, "2", 1, 1}},
                   streets);
    const std::string d = dir.Path().string();
    const std::string out = (dir / "city").string();
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;  // the start of standard output, or of standard error after "Cannot" or "--"
    } cases[] = {
        {{"find", "--dir", d, "--street-number", "010", "--count"}, 0, "2\n"},
        {{"find", "--dir", d, "--street-number", "+010", "--count"}, 0, "2\n"},
        {{"find", "--dir", d, "--street-number", "0008", "--count"}, 0, "1\n"},
        {{"find", "--dir", d, "--street-number", "-010", "--count"}, 1, "0\n"},
        {{"find", "--dir", d, "--street-number", "0", "--count"}, 1, "0\n"},
        {{"find", "--dir", d, "--street-number", "0x10", "--count"},
         2,
         "--street-number: Value 0x10 not in range -2147483647 to 2147483647"},
        {{"find", "--dir", d, "--street-number", "1e1", "--count"},
         2,
         "--street-number: Value 1e1 not in range"},
        {{"find", "--dir", d, "--street-number", "-", "--count"}, 2, "--street-number: Value - not in range"},
        {{"sample", "--out", out, "--records", "0x10"},
         2,
         "--records: Value 0x10 not in range 0 to 20000000"},
        {{"sample", "--out", out, "--records", "020000001"}, 2, "--records: Value 20000001 not in range"},
        {{"sample", "--out", out, "--records", "5", "--seed", "0x10"}, 2, "Could not convert: --seed = 0x10"},
        {{"build", "--out", out, "--index-digits", "0x3", "in.csv"},
         2,
         "--index-digits: Value 0x3 not in range"},
        {{"build", "--out", out, "--header-line", "0x10", "in.csv"},
         2,
         "--header-line: Value 0x10 not in range"},
        {{"build", "--out", out, "--phone-digits", "010", "in.csv"}, 1, "Cannot open file in.csv"},
        {{"build", "--out", out, "--phone-digits", "011", "in.csv"},
         2,
         "--phone-digits: Value 11 not in range"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const TRun r = Cli(c.args, dir.Path());
        EXPECT_EQ(r.Exit, c.exit) << r.Err;
        const bool message = c.out.starts_with("--") || c.out.starts_with("C");
        const std::string& text = message ? r.Err : r.Out;
        EXPECT_EQ(text.substr(0, c.out.size()), c.out) << text;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "city"));

    // The seed and the count read as the same decimal numbers give the same city.
    const std::string a = (dir / "a").string(), b = (dir / "b").string();
    ASSERT_EQ(Cli({"sample", "--out", a, "--records", "010", "--seed", "017"}).Exit, 0);
    ASSERT_EQ(Cli({"sample", "--out", b, "--records", "10", "--seed", "17"}).Exit, 0);
    EXPECT_EQ(std::filesystem::file_size(dir / "a" / "Address.dbd"), 10u * 24u);
    const TRun exported = Cli({"export", "--dir", a});
    EXPECT_EQ(exported.Exit, 0);
    EXPECT_EQ(exported.Out, Cli({"export", "--dir", b}).Out);
}
