#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/file_io.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::int32_t> OrderOf(const TDirectoryStore& s) { return {s.Order().begin(), s.Order().end()}; }

// Five records whose names, streets and phones tell them apart.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TFixtureEntry> entries;
        for (int i = 0; i < 5; ++i)
            entries.push_back({100000 + i, "NAME" + std::to_string(i), static_cast<std::int16_t>(1 + i % 2),
                               std::to_string(i + 1), static_cast<std::int16_t>(i), 0});
        WriteDirectory(dir.Path(), entries, {"FIRST", "SECOND"}, std::vector<std::int32_t>{1, 3, 0, 2, 4},
                       std::vector<std::int32_t>{4, 3, 2, 1, 0});
    }
    std::string Load() {
        try {
            store.LoadDirectory(dir.Path());
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
    void ExpectConsistent() {
        for (std::int32_t i = 0; i < store.RecordCount(); ++i)
            EXPECT_EQ(&store.OrderedRecords(i),
                      &store.Records()[static_cast<std::size_t>(store.Order()[static_cast<std::size_t>(i)])])
                << i;
    }
    TTempDir dir;
    TDirectoryStore store;
};

TEST_F(StoreTest, LoadsEverythingInFileOrder) {
    ASSERT_EQ(Load(), "");
    ASSERT_EQ(store.RecordCount(), 5);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(store.IsFileOrder());
    ExpectConsistent();
    EXPECT_EQ(store.Records()[3].Phone, 100003);
    EXPECT_EQ(store.NameOf(store.Records()[3]), "NAME3");
    EXPECT_EQ(store.StreetOf(store.Records()[0]), "FIRST");
    EXPECT_EQ(store.StreetOf(store.Records()[1]), "SECOND");
    EXPECT_EQ(store.Streets().Count(), 2);
    EXPECT_EQ(store.Names().size(), 30u);
}

TEST_F(StoreTest, SetOrderReadsTheIndexFilesAnewAndComesBackToFileOrder) {
    ASSERT_EQ(Load(), "");
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
    EXPECT_FALSE(store.IsFileOrder());
    ExpectConsistent();
    store.SetOrder(skAddress);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{1, 3, 0, 2, 4}));
    store.SetOrder(skPhone);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(store.IsFileOrder());

    WriteBytes(dir / "Address.ina", IndexBytes({0, 1, 2, 4, 3}));
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 4, 3}));
    ExpectConsistent();
}

TEST_F(StoreTest, IndexFileFailuresKeepWhatTheFileDoesNotReplace) {
    ASSERT_EQ(Load(), "");
    struct Case {
        const char* what;
        std::string ina;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {"short: two entries", IndexBytes({4, 3}), {4, 3, 2, 3, 4}},
        {"partial trailing entry ignored", IndexBytes({4, 3}) + std::string("\x01\x00", 2), {4, 3, 2, 3, 4}},
        {"longer: the first 4N bytes count", IndexBytes({4, 3, 2, 1, 0, 7, 8}), {4, 3, 2, 1, 0}},
        {"entries outside 0..N-1 keep their position",
         IndexBytes({-1, 5, 2, 1, 2147483647}),
         {0, 1, 2, 1, 4}},
        {"empty file", "", {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        store.SetOrder(skPhone);
        WriteBytes(dir / "Address.ina", c.ina);
        store.SetOrder(skName);
        EXPECT_EQ(OrderOf(store), c.expected) << c.what;
        ExpectConsistent();
    }
    // A missing index file leaves the current order exactly as it was, without a message.
    WriteBytes(dir / "Address.ina", IndexBytes({4, 3, 2, 1, 0}));
    std::filesystem::remove(dir / "Address.iad");
    ASSERT_EQ(Load(), "");
    store.SetOrder(skName);
    store.SetOrder(skAddress);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
    ExpectConsistent();
}

TEST_F(StoreTest, TheFirstSortAfterALoadFillsWhatTheFileLeavesWithTheFileOrder) {
    // The file order of a fresh load has no table behind it; the first index file read makes one.
    struct Case {
        std::string ina;
        std::vector<std::int32_t> expected;
        bool fileOrder;
    };
    const Case cases[] = {
        {IndexBytes({4, 3}), {4, 3, 2, 3, 4}, false},
        {IndexBytes({-1, 5, 2, 1, 2147483647}), {0, 1, 2, 1, 4}, false},
        {IndexBytes({0, 1, 2, 3, 4}), {0, 1, 2, 3, 4}, true},
        {std::string("\x01\x00", 2), {0, 1, 2, 3, 4}, true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Load(), "");
        EXPECT_TRUE(store.Order().IsFileOrder());
        WriteBytes(dir / "Address.ina", c.ina);
        store.SetOrder(skName);
        EXPECT_EQ(OrderOf(store), c.expected);
        EXPECT_EQ(store.IsFileOrder(), c.fileOrder);
        ExpectConsistent();
    }
}

TEST_F(StoreTest, RecordsFileSizeGivesWholeRecordsOnly) {
    std::string bytes = ReadBytes(dir / "Address.dbd");
    WriteBytes(dir / "Address.dbd", bytes.substr(0, 50));
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(store.RecordCount(), 2);
    WriteBytes(dir / "Address.dbd", "");
    ASSERT_EQ(Load(), "");
    EXPECT_EQ(store.RecordCount(), 0);
    store.SetOrder(skName);
    store.SetOrder(skAddress);
    EXPECT_TRUE(store.Order().empty());
}

TEST_F(StoreTest, MissingStreetFileRaisesOnceAndKeepsTheRest) {
    std::filesystem::remove(dir / "Address.dbs");
    EXPECT_EQ(Load(), "Cannot open file " + (dir / "Address.dbs").string());
    EXPECT_EQ(store.RecordCount(), 5);
    EXPECT_EQ(store.Streets().Count(), 0);
    EXPECT_EQ(store.NameOf(store.Records()[2]), "NAME2");
    EXPECT_EQ(store.StreetOf(store.Records()[0]), "");
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(StoreTest, MissingRecordsOrNamesFileStopsWithASoundStore) {
    std::filesystem::remove(dir / "Address.dbn");
    EXPECT_EQ(Load(), "Cannot open file " + (dir / "Address.dbn").string());
    EXPECT_EQ(store.RecordCount(), 5);
    EXPECT_EQ(store.NameOf(store.Records()[1]), "");
    EXPECT_TRUE(store.Names().empty());

    std::filesystem::remove(dir / "Address.dbd");
    EXPECT_EQ(Load(), "Cannot open file " + (dir / "Address.dbd").string());
    EXPECT_EQ(store.RecordCount(), 0);
    EXPECT_TRUE(store.Records().empty());
    EXPECT_EQ(store.Streets().Count(), 0);

    TDirectoryStore none;
    try {
        none.LoadDirectory(dir / "no-such-folder");
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + (dir / "no-such-folder" / "Address.dbd").string());
    }
    EXPECT_EQ(none.RecordCount(), 0);
}

// A file whose end cannot be found (procfs answers a seek to the end with an error) is a file
// the store cannot read, not an empty one.
TEST_F(StoreTest, FileWithoutAFindableEndIsAnOpenError) {
    ASSERT_EQ(FileSeek(TFileHandle("/proc/version", fmOpenRead).Get(), 0, soFromEnd), -1);
    struct Case {
        const char* file;
        std::int32_t records;
        std::size_t names;
    } cases[] = {{"Address.dbd", 0, 0},
                 {"Address.dbn", 5, 0},
                 {"Address.dbs", 5, ReadBytes(dir / "Address.dbn").size()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string kept = ReadBytes(dir / c.file);
        std::filesystem::remove(dir / c.file);
        std::filesystem::create_symlink("/proc/version", dir / c.file);
        EXPECT_EQ(Load(), "Cannot open file " + (dir / c.file).string());
        EXPECT_EQ(store.RecordCount(), c.records);
        EXPECT_EQ(store.Names().size(), c.names);
        EXPECT_EQ(store.Streets().Count(), 0);
        std::filesystem::remove(dir / c.file);
        WriteBytes(dir / c.file, kept);
    }
}

TEST_F(StoreTest, ReleaseEmptiesTheStore) {
    ASSERT_EQ(Load(), "");
    store.Release();
    EXPECT_EQ(store.RecordCount(), 0);
    EXPECT_TRUE(store.Records().empty());
    EXPECT_TRUE(store.Names().empty());
    EXPECT_EQ(store.Streets().Count(), 0);
    store.Release();  // twice is harmless
}

// A folder laid out as build lays it out, by hand: two sets, "current" at the first, each name a
// link through it. The store reads the set "current" showed at its load, its sorts too, whatever
// "current" shows later, and holds that set locked shared until it is released.
TEST(StoreSets, ASortReadsTheSetTheLoadReadAndTheSetStaysLockedUntilRelease) {
    TTempDir dir;
    const std::filesystem::path sets = dir / ".phonebook";
    const std::vector<TFixtureEntry> entries = {
        {1, "A", 1, "1", 0, 0}, {2, "B", 1, "2", 0, 0}, {3, "C", 1, "3", 0, 0}};
    std::filesystem::create_directories(sets / "set.first");
    std::filesystem::create_directories(sets / "set.second");
    WriteDirectory(sets / "set.first", entries, {"S"}, std::vector<std::int32_t>{0, 1, 2},
                   std::vector<std::int32_t>{0, 1, 2});
    WriteDirectory(sets / "set.second", entries, {"S"}, std::vector<std::int32_t>{2, 1, 0},
                   std::vector<std::int32_t>{2, 1, 0});
    std::filesystem::create_directory_symlink("set.first", sets / "current");
    for (const char* name : kDataFiles)
        std::filesystem::create_symlink(std::string(".phonebook/current/") + name, dir / name);

    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    // The turn of "current" a build makes: one rename of a new link over it.
    std::filesystem::create_directory_symlink("set.second", sets / "current.new");
    std::filesystem::rename(sets / "current.new", sets / "current");
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2}));
    store.SetOrder(skAddress);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2}));

    const auto lockable = [](const std::filesystem::path& set) {
        const int fd = ::open(set.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return locked;
    };
    EXPECT_FALSE(lockable(sets / "set.first"));
    EXPECT_TRUE(lockable(sets / "set.second"));
    store.Release();
    EXPECT_TRUE(lockable(sets / "set.first"));

    // A new load reads the set "current" shows now.
    store.LoadDirectory(dir.Path());
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{2, 1, 0}));
    EXPECT_FALSE(lockable(sets / "set.second"));

    // A name replaced by hand with a file of its own: the sorts go on reading the file the load
    // opened, and the next load reads the new one by its path.
    std::filesystem::remove(dir / kNameIndexFile);
    WriteBytes(dir / kNameIndexFile, IndexBytes({1, 0, 2}));
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{2, 1, 0}));
    store.LoadDirectory(dir.Path());
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{1, 0, 2}));
}

// A plain folder: each sort reads the index file the load opened, from its start. A file written
// over in place is read anew; a name that now shows another file (a removed and replaced one, or a
// build's link) does not change what the sort reads. A file that was missing at the load is read
// only while the folder still shows the records the load read.
TEST_F(StoreTest, APlainFolderSortsByTheFilesTheLoadOpened) {
    std::filesystem::remove(dir / kAddressIndexFile);
    ASSERT_EQ(Load(), "");
    WriteBytes(dir / kNameIndexFile, IndexBytes({0, 1, 2, 4, 3}));  // the same file, new bytes
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 4, 3}));

    std::filesystem::remove(dir / kNameIndexFile);
    WriteBytes(dir / kNameIndexFile, IndexBytes({3, 3, 3, 3, 3}));
    store.SetOrder(skPhone);
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 4, 3}));

    WriteBytes(dir / kAddressIndexFile, IndexBytes({4, 4, 4, 4, 4}));  // made after the load
    store.SetOrder(skAddress);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{4, 4, 4, 4, 4}));

    const std::string records = ReadBytes(dir / kRecordsFile);
    std::filesystem::remove(dir / kRecordsFile);
    WriteBytes(dir / kRecordsFile, records);  // another edition's records under the name
    std::filesystem::remove(dir / kAddressIndexFile);
    store.SetOrder(skPhone);
    ASSERT_EQ(Load(), "");
    std::filesystem::remove(dir / kRecordsFile);
    WriteBytes(dir / kRecordsFile, records);
    WriteBytes(dir / kAddressIndexFile, IndexBytes({2, 2, 2, 2, 2}));
    store.SetOrder(skAddress);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST(StoreInvariants, BrokenReferencesReadAsEmptyOrStayInsideTheData) {
    TTempDir dir;
    const std::string names("ABC\0DEF", 7);  // the last name has no NUL
    std::vector<TAddressRecord> records = {
        MakeRecord(1, -5, "1", 0, 0, 0),          // offset before the names
        MakeRecord(2, 7, "1", 0, 0, 3),           // offset at the end of the names
        MakeRecord(3, 4, "0123456789", 0, 0, 1),  // name runs to the end; house without NUL
        MakeRecord(4, 3, "", 0, 0, -1),           // offset at a NUL: empty name
        MakeRecord(5, 1, "33-A\0XYZ", 0, 0, 2),   // house stops at its NUL
    };
    WriteBytes(dir / "Address.dbd", RecordBytes(records));
    WriteBytes(dir / "Address.dbn", names);
    WriteBytes(dir / "Address.dbs", "ONE\nTWO");
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    auto r = store.Records();
    EXPECT_EQ(store.NameOf(r[0]), "");
    EXPECT_EQ(store.NameOf(r[1]), "");
    EXPECT_EQ(store.NameOf(r[2]), "DEF");
    EXPECT_EQ(store.NameOf(r[3]), "");
    EXPECT_EQ(store.NameOf(r[4]), "BC");
    EXPECT_EQ(HouseText(r[2]), "0123456789");
    EXPECT_EQ(HouseText(r[4]), "33-A");
    EXPECT_EQ(store.StreetOf(r[0]), "");
    EXPECT_EQ(store.StreetOf(r[1]), "");
    EXPECT_EQ(store.StreetOf(r[3]), "");
    EXPECT_EQ(store.StreetOf(r[2]), "ONE");
}

}  // namespace
