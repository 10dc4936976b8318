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
