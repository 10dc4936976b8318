// The table of commands: usage errors, each command's help and the version.
#include "phonebook_version.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CliTest, UsageErrorsNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"fnd"}, "Unknown subcommand fnd"},
        {{"--frobnicate"}, "Unknown option --frobnicate"},
        {{"find", "--frobnicate", "--phone", "0"}, "Unknown option --frobnicate for find"},
        {{"find", "--frobnicate"}, "Unknown option --frobnicate for find"},  // before the missing query
        {{"find", "--phone", "0", "extra"}, "Unexpected argument extra for find"},
        {{"find", "--format", "xml", "--phone", "0"}, "--format"},
        {{"find", "--format", "json", "--header", "--phone", "0"}, "--header"},
        {{"streets", "a", "b"}, "Unexpected argument b for streets"},
        {{}, "A subcommand is required"},
    };
    for (const Case& c : cases) {
        TRun r = Cli(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
    }
    for (const char* flag : {"-V", "--version"}) {
        TRun r = Cli({flag});
        EXPECT_EQ(r.Exit, 0);
        EXPECT_EQ(r.Out, std::string("phonebook-cli ") + kPhonebookVersion + "\n");
    }
}

TEST(CliTest, HelpForEachSubcommandAndVersion) {
    for (const char* sub : {"find", "streets", "export", "diff", "sample", "build", "check"}) {
        TRun r = Cli({sub, "--help"});
        EXPECT_EQ(r.Exit, 0) << sub;
        EXPECT_NE(r.Out.find(std::string("phonebook-cli ") + sub), std::string::npos) << r.Out;
    }
    TRun r = Cli({"--version"});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, std::string("phonebook-cli ") + kPhonebookVersion + "\n");
}

}  // namespace
