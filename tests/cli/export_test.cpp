// export: the whole directory as CSV.
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An export of a directory without records is its header line alone, and a success.
TEST(ExportTest, NoRecordsIsTheHeaderAlone) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {}, {"S"}, std::vector<std::int32_t>{}, std::vector<std::int32_t>{});
    const TRun r = Cli({"export", "--dir", dir.Path().string()});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "phone,name,street,house,kvart,index\n");
    EXPECT_EQ(r.Err, "");
}
