// The orders of a built set are its index files mapped. Each entry is checked before the order
// takes the file, and again wherever an entry is read: a file written over in place while it is
// mapped can hold anything, and every reader must still stay inside the records.

#include "directory/directory_store.h"
#include "format/directory_image.h"
#include "output/listing.h"
#include "producer/set_switch.h"
#include "search/choice.h"
#include "search/criteria.h"
#include "search/name_runs.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 6;

TDirectoryImage SixRecords(std::optional<std::vector<std::int32_t>> nameIndex) {
    TDirectoryImage image;
    image.Streets = {"S"};
    for (int i = 0; i < kRecords; ++i) {
        const auto offset = static_cast<std::int32_t>(image.Names.size());
        image.Names += "N" + std::to_string(i) + '\0';
        image.Records.push_back(MakeRecord(100000 + i, offset, "1", 1, 1, 1));
    }
    image.NameIndex = std::move(nameIndex);
    return image;
}

std::vector<std::int32_t> OrderOf(const TDirectoryStore& store) {
    return {store.Order().begin(), store.Order().end()};
}

// Whether the process maps the file: the order is its pages, not a copy.
bool Mapped(const fs::path& file) {
    std::ifstream maps("/proc/self/maps");
    const std::string path = fs::canonical(file).string();
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

TSearchCriteria Everything() {
    TSearchCriteria c;
    c.Kind = skPhone;
    return c;
}

TEST(MappedOrder, ASetsIndexFileIsTakenAsAPlainFolderWouldTakeIt) {
    // The file as build writes it is mapped; one with an entry outside the records, or one entry
    // short, is copied with the rule of such files; either way the order is the same as read.
    struct Case {
        std::vector<std::int32_t> entries;
        std::vector<std::int32_t> order;  // from the file order
        bool mapped;
    } cases[] = {
        {{5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}, true},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, true},
        {{5, 4, 3, 2, 1, 0, 7, 7}, {5, 4, 3, 2, 1, 0}, true},  // longer: its first entries
        {{5, 4, 6, 2, 1, 0}, {5, 4, 2, 2, 1, 0}, false},       // outside: the position keeps its own
        {{5, 4, 3, 2, -1, 0}, {5, 4, 3, 2, 4, 0}, false},
        {{4, 3}, {4, 3, 2, 3, 4, 5}, false},  // short: the rest keep theirs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.entries));
        TTempDir dir;
        SaveDirectoryImage(dir.Path(), SixRecords(c.entries));
        TDirectoryStore store;
        store.LoadDirectory(dir.Path());
        store.SetOrder(skName);
        EXPECT_EQ(OrderOf(store), c.order);
        EXPECT_EQ(store.IsFileOrder(), c.order == (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(Mapped(dir / "Address.ina"), c.mapped);
        // Back to the file order and to the name order again, and to the address order between.
        store.SetOrder(skPhone);
        EXPECT_TRUE(store.IsFileOrder());
        EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
        store.SetOrder(skName);
        EXPECT_EQ(OrderOf(store), c.order);
        store.SetOrder(skAddress);
        store.SetOrder(skName);
        EXPECT_EQ(OrderOf(store), c.order);
    }
}

TEST(MappedOrder, AFileWrittenOverWhileMappedIsReadOnlyAsRecords) {
    TTempDir dir;
    SaveDirectoryImage(dir.Path(), SixRecords(std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}));
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    store.SetOrder(skName);
    ASSERT_TRUE(Mapped(dir / "Address.ina"));
    TChoice every;
    SearchDirectory(store, Everything(), every);  // shares the mapped table
    ASSERT_EQ(every.GetCount(), kRecords);
    // The web's name runs, made over the mapped orders while they still held what was checked.
    const std::unique_ptr<const TNameRuns> runs =
        TNameRuns::Make(store, store.OrderTable(), std::optional(store.OrderTable()));
    ASSERT_NE(runs, nullptr);

    // Written over in place, as cp or a careless editor would: entries far outside the records.
    {
        std::FILE* f = std::fopen((dir / "Address.ina").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const std::string bytes = IndexBytes({INT32_MAX, -1, 6, 1 << 30, -(1 << 30), 3});
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    const std::vector<std::int32_t> read = {0, 0, 0, 0, 0, 3};
    EXPECT_EQ(OrderOf(store), read);
    for (std::int32_t i = 0; i < kRecords; ++i) {
        EXPECT_EQ(&store.OrderedRecords(i),
                  &store.Records()[static_cast<std::size_t>(read[static_cast<std::size_t>(i)])]);
        EXPECT_EQ(every.Get(i), read[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(std::vector<std::int32_t>(every.Items().begin(), every.Items().end()), read);

    // The walks over the order: a search, a count, a listing.
    TSearchCriteria name;
    name.Kind = skName;
    name.NameWanted = "N0";
    TChoice found;
    SearchDirectory(store, name, found, TSearchThreads::Several);
    EXPECT_EQ(std::vector<std::int32_t>(found.Items().begin(), found.Items().end()),
              (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(CountMatches(store, name, TSearchThreads::Several), 5);
    for (const TSearchKind kind : {skName, skAddress, skPhone}) {
        SCOPED_TRACE(kind);
        const std::optional<TNamePage> page = runs->Page(store, name, kind, 0, kRecords);
        ASSERT_TRUE(page.has_value());
        for (const std::int32_t r : page->Rows) {
            EXPECT_GE(r, 0);
            EXPECT_LT(r, kRecords);
        }
    }
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(WriteRows(out, store, every.Items(), TListFormat::Tsv, false, TListingThreads::Several));
    std::rewind(out);
    std::string phones;
    for (char line[256]; std::fgets(line, sizeof line, out);)
        phones += std::string(line, 6) + " ";
    std::fclose(out);
    EXPECT_EQ(phones, "100000 100000 100000 100000 100000 100003 ");

    // A sort to the file order and back copies nothing of the written-over file unchecked: the
    // name order now reads the new file, whose entries are outside, as a copy.
    store.SetOrder(skPhone);
    store.SetOrder(skName);
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 3}));
}

TEST(MappedOrder, AFileCutShortWhileMappedReadsAsRecordZeroPastItsEnd) {
    TTempDir dir;
    SaveDirectoryImage(dir.Path(), SixRecords(std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}));
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    store.SetOrder(skName);
    TChoice every;
    SearchDirectory(store, Everything(), every);
    fs::resize_file(dir / "Address.ina", 0);
    EXPECT_EQ(std::vector<std::int32_t>(every.Items().begin(), every.Items().end()),
              (std::vector<std::int32_t>(kRecords, 0)));
    EXPECT_EQ(OrderOf(store), (std::vector<std::int32_t>(kRecords, 0)));
}

}  // namespace
