// Data files cut short by another program while the directory is loaded: the records and names are
// the files' own pages, and a touch of a page past a file's new end must read as zero bytes, as a
// read of the cut file would give, never end the program with SIGBUS.

#include "directory/directory_store.h"
#include "output/listing.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Far more than a page of records and of names, so the cut leaves some pages and takes others.
constexpr int kEntries = 3000;

std::vector<TFixtureEntry> Entries() {
    std::vector<TFixtureEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back({100000 + i, "NAME" + std::to_string(i), 1, "1", 1, 1});
    return entries;
}

bool IsZero(const TAddressRecord& r) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    for (std::size_t k = 0; k < sizeof r; ++k)
        if (bytes[k] != 0)
            return false;
    return true;
}

std::size_t ListedBytes(const TDirectoryStore& store, const TChoice& choice) {
    std::FILE* sink = std::tmpfile();
    EXPECT_TRUE(WriteRows(sink, store, choice.Items(), TListFormat::Tsv, false));
    const long size = std::ftell(sink);
    std::fclose(sink);
    return static_cast<std::size_t>(size);
}

}  // namespace

TEST(ShrunkFiles, PagesPastTheNewEndReadAsZeroBytes) {
    TTempDir dir;
    WriteDirectory(dir.Path(), Entries(), {"STREET"});
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    ASSERT_EQ(store.RecordCount(), kEntries);
    const TAddressRecord first = store.Records()[0];

    // One record left of the records, nothing of the names.
    std::filesystem::resize_file(dir / kRecordsFile, sizeof(TAddressRecord));
    std::filesystem::resize_file(dir / kNamesFile, 0);

    ASSERT_EQ(store.RecordCount(), kEntries);
    EXPECT_EQ(store.Records()[0].Phone, first.Phone);  // the first page is still the file's
    EXPECT_TRUE(IsZero(store.Records()[kEntries - 1]));
    EXPECT_EQ(store.NameOf(store.Records()[0]), "");

    TSearchCriteria name;
    name.Kind = skName;
    name.NameWanted = "NAME";
    TChoice choice;
    SearchDirectory(store, name, choice);
    EXPECT_EQ(choice.GetCount(), 0);

    TSearchCriteria all;
    all.Kind = skPhone;
    SearchDirectory(store, all, choice);
    EXPECT_EQ(choice.GetCount(), kEntries);
    EXPECT_GT(ListedBytes(store, choice), std::size_t{0});

    // Loaded again, the cut files are what they now hold.
    store.LoadDirectory(dir.Path());
    EXPECT_EQ(store.RecordCount(), 1);
    EXPECT_EQ(store.Names().size(), 0u);
}

// The guard answers for the mapped files alone: any other SIGBUS still ends the program.
TEST(ShrunkFilesDeathTest, AnotherBusErrorStillEndsTheProgram) {
    TTempDir dir;
    WriteDirectory(dir.Path(), Entries(), {"STREET"});
    EXPECT_DEATH(
        {
            TDirectoryStore store;
            store.LoadDirectory(dir.Path());
            std::raise(SIGBUS);
        },
        "");
}
