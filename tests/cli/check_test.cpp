// check: a sound directory and each kind of break, and what cannot be checked.
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(CheckTest, SoundAndEachKindOfBreak) {
    TTempDir dir;
    auto write = [&](std::string_view name, std::string_view bytes) { WriteBytes(dir / name, bytes); };
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}, {2, "B", 2, "2", 2, 2}, {3, "A", 1, "3", 3, 3}},
                   {"S", "T"}, std::vector<std::int32_t>{0, 2, 1}, std::vector<std::int32_t>{0, 2, 1});
    TRun r = Cli({"check", dir.Path().string()});
    EXPECT_EQ(r.Exit, 0) << r.Out;
    EXPECT_NE(r.Out.find("sound"), std::string::npos);

    const std::string records = ReadBytes(dir / "Address.dbd");
    struct Break {
        const char* file;
        std::string bytes;
        const char* report;
    };
    std::string noNul = records;
    std::memset(noNul.data() + 24 + 8, 'X', 10);  // record 1's house
    const Break breaks[] = {
        {"Address.dbd", records + "xy", "not a multiple of 24"},
        {"Address.dbd",
         RecordBytes({MakeRecord(1, 0, "1", 1, 1, 1), MakeRecord(2, 99, "1", 1, 1, 1),
                      MakeRecord(3, -1, "1", 1, 1, 1)}),
         "name offsets outside Address.dbn: 2 (records 1 (offset 99), 2 (offset -1))"},
        {"Address.dbn", std::string("A\0B", 3),
         "names without a NUL before the end of Address.dbn: 1 (records 1"},
        {"Address.dbd", noNul, "houses without a NUL in their 10 bytes: 1 (records 1)"},
        {"Address.dbs", "S\r\n", "street numbers without a line in Address.dbs: 1 (records 1 (street 2))"},
        {"Address.iad", IndexBytes({0, 2}), "Address.iad: 8 bytes, 12 expected"},
        {"Address.ina", IndexBytes({0, 3, -1}),
         "Address.ina: entries outside 0 to 2: 2 (positions 1 (entry 3), 2 (entry -1))"},
        {"Address.ina", IndexBytes({0, 0, 1}), "Address.ina: records repeated in the order: 1 (records 0)"},
        {"Address.iad", IndexBytes({2, 2, 2}),
         "Address.iad: records missing from the order: 2 (records 0, 1)"},
    };
    for (const Break& b : breaks) {
        const std::string good = ReadBytes(dir / b.file);
        write(b.file, b.bytes);
        r = Cli({"check", dir.Path().string()});
        EXPECT_EQ(r.Exit, 1) << b.report;
        EXPECT_NE(r.Out.find(b.report), std::string::npos) << r.Out;
        write(b.file, good);
    }
}

// What cannot be checked is an error, not a broken directory: a folder that is not there and each
// data file that cannot be opened get one line on stderr naming it as opened, and exit 2.
TEST(CheckTest, AFolderOrFileThatCannotBeOpenedIsAnError) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}}, {"S"}, std::vector<std::int32_t>{0},
                   std::vector<std::int32_t>{0});
    TRun r = Cli({"check", "part"}, dir.Path());
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "No such folder: part\n");

    fs::create_directory(dir / "part");
    for (const char* file : {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"})
        fs::copy_file(dir / file, dir / "part" / file);
    for (const char* file : {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"}) {
        const std::string good = ReadBytes(dir / "part" / file);
        fs::remove(dir / "part" / file);
        r = Cli({"check", "part"}, dir.Path());
        EXPECT_EQ(r.Exit, 2) << file;
        EXPECT_EQ(r.Out, "") << file;
        EXPECT_EQ(r.Err, std::string("Cannot open file part/") + file + ".\n");
        WriteBytes(dir / "part" / file, good);
    }
    r = Cli({"check", "part"}, dir.Path());
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
}

// An order that names one record more often than a small counter holds: record 0 occurs 256 times,
// which must neither count as missing nor hide that records 2 to 256 are.
TEST(CheckTest, ARecordNamedManyTimesIsRepeatedNotMissing) {
    TTempDir dir;
    std::vector<TFixtureEntry> entries(257, {1, "A", 1, "1", 1, 1});
    std::vector<std::int32_t> byName(257, 0), byAddress(257);
    byName[256] = 1;
    for (std::int32_t i = 0; i < 257; ++i)
        byAddress[static_cast<std::size_t>(i)] = i;
    WriteDirectory(dir.Path(), entries, {"S"}, byAddress, byName);
    TRun r = Cli({"check", dir.Path().string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Out.find("Address.ina: records repeated in the order: 1 (records 0)\n"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("Address.ina: records missing from the order: 255 (records 2, 3, 4, 5, 6, ...)\n"),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Out.find("Address.iad:"), std::string::npos) << r.Out;
}

// A file whose end cannot be found (a link to a procfs file) is reported as unreadable, never with
// a size of -1; a records file beyond the record numbers is reported by its count.
TEST(CheckTest, FilesWithoutAFindableEndAndTooManyRecords) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}}, {"S"}, std::vector<std::int32_t>{0},
                   std::vector<std::int32_t>{0});
    for (const char* file : {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"}) {
        const std::string good = ReadBytes(dir / file);
        fs::remove(dir / file);
        fs::create_symlink("/proc/version", dir / file);
        TRun r = Cli({"check", dir.Path().string()});
        EXPECT_EQ(r.Exit, 1) << file;
        EXPECT_NE(r.Out.find(std::string(file) + ": cannot be read: its end cannot be found"),
                  std::string::npos)
            << r.Out;
        EXPECT_EQ(r.Out.find("-1"), std::string::npos) << r.Out;
        // Reported once, under its own name: the files read are not blamed for the one that was not.
        EXPECT_EQ(Lines(r.Out).size(), 2u) << r.Out;
        EXPECT_NE(r.Out.find("; 1 kind(s) of problem"), std::string::npos) << r.Out;
        fs::remove(dir / file);
        WriteBytes(dir / file, good);
    }
    fs::resize_file(dir / "Address.dbd", std::uintmax_t{52} * 1000 * 1000 * 1000);
    TRun r = Cli({"check", dir.Path().string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out.find("Address.iad"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Address.dbd holds more records than the directory can address"), std::string::npos)
        << r.Out << r.Err;
}

}  // namespace
