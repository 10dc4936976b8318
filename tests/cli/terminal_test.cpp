// The one terminal writer: names from outside in the commands' reports.
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// A folder's name reaches the terminal quoted, as the errors quote it: sample's and build's reports
// are one line each, and no byte of the name acts on the terminal.
TEST(TerminalTest, FolderNamesInReportsAreQuoted) {
    TTempDir dir;
    const std::string odd = "a\x1b[2J\nb";
    const std::string csv = "phone,name,street,house,kvart,index\n1,A,S,1,1,1\n";
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> input;
    } cases[] = {
        {{"sample", "--out", odd, "--records", "3"}, std::nullopt},
        {{"build", "--out", odd + "2", "-"}, csv},
    };
    for (const auto& c : cases) {
        const TRun r = Cli(c.args, dir.Path(), c.input);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(Lines(r.Out).size(), 1u) << r.Out;
        EXPECT_NE(r.Out.find("a\\x1B[2J\\nb"), std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << r.Out;
    }
    // A CSV that cannot be opened, by such a name: one line, the name quoted.
    const TRun r = Cli({"build", "--out", "x", odd + ".csv"}, dir.Path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "a\\x1B[2J\\nb.csv: cannot open: No such file or directory.\n");
}
