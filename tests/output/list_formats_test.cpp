// The table of listing formats as the command line makes its option of it: each format named is
// listed, a line of the column names heads exactly the formats that have one, with their
// separator, and a name the table does not hold is refused.
#include "output/listing.h"
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

TEST(ListFormats, TheOptionIsTheTable) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 2, 3}}, {"S"});
    const std::string d = dir.Path().string();
    const TRun help = Cli({"find", "--help"});
    std::set<std::string_view> names;
    for (const TListFormatTraits& f : kListFormats) {
        const std::string name(f.Name);
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(f.Name).second) << "a name given twice";
        EXPECT_EQ(ListFormatNamed(f.Name), f.Format);
        EXPECT_EQ(&Traits(f.Format), &f);
        EXPECT_NE(help.Out.find(name + " (" + std::string(f.Help) + ")"), std::string::npos) << help.Out;

        const TRun plain = Cli({"find", "--dir", d, "--phone", "1", "--format", name});
        EXPECT_EQ(plain.Exit, 0) << plain.Err;
        const TRun headed = Cli({"find", "--dir", d, "--phone", "1", "--format", name, "--header"});
        if (f.Header) {
            EXPECT_EQ(headed.Exit, 0) << headed.Err;
            EXPECT_EQ(headed.Out, HeaderLine(f.Separator) + "\n" + plain.Out);
        } else {
            EXPECT_EQ(headed.Exit, 2);
            EXPECT_EQ(headed.Out, "");
            EXPECT_NE(headed.Err.find("--header"), std::string::npos) << headed.Err;
        }
    }
    EXPECT_EQ(kListFormats[0].Format, TListFormat::Tsv) << "the default first";
    for (std::string_view unknown : {"", "TSV", "xml", "tsv "}) {
        EXPECT_EQ(ListFormatNamed(unknown), std::nullopt) << unknown;
        const TRun r = Cli({"find", "--dir", d, "--phone", "1", "--format", std::string(unknown)});
        EXPECT_EQ(r.Exit, 2) << unknown;
        EXPECT_EQ(r.Out, "") << unknown;
    }
}

}  // namespace
