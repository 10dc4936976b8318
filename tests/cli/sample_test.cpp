// sample: the demo city it writes.
#include "directory/directory_store.h"
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace {

TEST(SampleTest, SameRecordsAndSeedGiveTheSameBytes) {
    TTempDir dir;
    const char* files[] = {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"};
    for (const char* out : {"a", "b", "c"})
        ASSERT_EQ(Cli({"sample", "--out", (dir / out).string(), "--records", "3000", "--seed",
                       std::string(out) == "c" ? "8" : "7"})
                      .Exit,
                  0);
    for (const char* f : files)
        EXPECT_EQ(ReadBytes(dir / "a" / f), ReadBytes(dir / "b" / f)) << f;
    EXPECT_NE(ReadBytes(dir / "a" / "Address.dbd"), ReadBytes(dir / "c" / "Address.dbd"));

    TRun r = Cli({"check", (dir / "a").string()});
    EXPECT_EQ(r.Exit, 0) << r.Out;
    EXPECT_NE(r.Out.find("3000 records, 1000 streets"), std::string::npos) << r.Out;

    // Names repeat, and a repeated name is stored once.
    TDirectoryStore store;
    store.LoadDirectory(dir / "a");
    std::map<std::string_view, std::int32_t> offsets;
    for (const TAddressRecord& rec : store.Records()) {
        auto [at, added] = offsets.emplace(store.NameOf(rec), rec.NameOffset);
        EXPECT_EQ(at->second, rec.NameOffset) << "a name stored twice";
    }
    EXPECT_LT(offsets.size(), 3000u);
}

}  // namespace
