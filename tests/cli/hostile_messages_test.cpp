// Messages that quote input: escaped and cut, whichever command gives them.
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Input that a message quotes reaches the terminal with its control characters escaped and a long
// quote cut: an escape sequence in a CSV field or an argument never acts on the terminal, and one
// 10 MB field never gives a 10 MB message.
TEST(HostileMessages, QuotedInputIsEscapedAndCut) {
    TTempDir dir;
    const std::string esc = "\x1b]0;owned\x07\x1b[2J";
    const std::string escShown = "\\x1B]0;owned\\x07\\x1B[2J";
    const std::string huge(10'000'000, '7');
    const std::string cut = std::string(60, '7') + "…";
    const std::string csv = (dir / "hostile.csv").string();
    WriteBytes(csv, "phone,name,street,house,kvart,index\n"
                    "1" +
                        esc +
                        ",А,Ленина ул.,1,1,1\n"
                        "1,А,Ленина ул.," +
                        huge +
                        ",1,1\n"
                        "1,А,Ленина ул.,1,1," +
                        huge.substr(0, 100'000) + "x\n");
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}}, {"S"});
    const std::string build[] = {"build", "--out", (dir / "out").string(), csv};
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{std::begin(build), std::end(build)}, ":2: the phone \"1" + escShown + "\" is not a number"},
        {{std::begin(build), std::end(build)}, ":3: the house \"" + cut + "\" is longer than 9 bytes"},
        {{std::begin(build), std::end(build)}, ":4: the index \"" + cut + "\" is not a number"},
        {{"find", "--dir", dir.Path().string(), "--street", esc}, "Unknown street: " + escShown + "\n"},
        {{"find", "--dir", dir.Path().string(), "--phone", "1" + esc},
         "'1" + escShown + "' is not a valid integer value.\n"},
        {{"find", "--dir", dir.Path().string(), "--street-number", "1", "--kvart", huge.substr(0, 100'000)},
         "'" + cut + "' is not a valid integer value.\n"},
        {{"find", "--dir", dir.Path().string(), "--phone", "1", esc}, escShown},
        {{"find", "--dir", dir.Path().string(), "--phone", "1", huge.substr(0, 100'000)}, cut},
        {{"find", "--dir", dir.Path().string() + esc, "--phone", "1"},
         "No such folder: " + dir.Path().string() + escShown},
        {{"streets", "--dir", dir.Path().string(), esc}, "No street contains: " + escShown},
        {{"fnd" + esc}, escShown},
        {{"find", "--phone", "1", "--" + esc}, escShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TRun r = Cli(c.args);
        EXPECT_NE(r.Exit, 0);
        EXPECT_NE(r.Err.find(c.shown), std::string::npos) << r.Err.substr(0, 1000);
        EXPECT_EQ(r.Err.find_first_of("\x1b\x07"), std::string::npos);
        EXPECT_LT(r.Err.size(), 1000u);
    }
}

}  // namespace
