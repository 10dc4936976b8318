// Files no producer of the directory would write: hundreds of megabytes of random records, names
// without a single NUL, index files of noise, a street file that is one 10-megabyte line. The
// program loads them and searches them; in the sanitizer build any read outside what was loaded
// stops the test.

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "hostile_support.h"
#include "output/record_text.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kRandomRecords = 12'500'000;  // 300 MB of Address.dbd

// The matches of a rule found the plain way: each record tested once, in file order, then every
// position of the current order taken in turn.
std::vector<std::int32_t> PlainSearch(const TDirectoryStore& store, const TDialogFields& fields) {
    TSearchCriteria c = ReadCriteria(fields);
    std::vector<char> matches;
    matches.reserve(store.Records().size());
    for (const TAddressRecord& r : store.Records())
        matches.push_back(RecordMatches(c, r, store.Names()));
    std::vector<std::int32_t> found;
    for (std::int32_t r : store.Order())
        if (matches[static_cast<std::size_t>(r)])
            found.push_back(r);
    return found;
}

// 0 to n - 1 in a random order.
std::vector<std::int32_t> Shuffled(std::size_t n, std::uint64_t seed) {
    std::vector<std::int32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::int32_t>(i);
    const std::string noise = RandomBytes(8 * n, seed);
    for (std::size_t i = n - 1; i > 0; --i) {
        std::uint64_t pick;
        std::memcpy(&pick, noise.data() + 8 * i, 8);
        std::swap(order[i], order[pick % (i + 1)]);
    }
    return order;
}

void ExpectOrderInside(const TDirectoryStore& store) {
    for (std::int32_t r : store.Order())
        ASSERT_TRUE(r >= 0 && r < store.RecordCount()) << r;
}

TEST(LargeHostileFiles, HundredsOfMegabytesOfRandomRecordsLoadAndSearch) {
    TTempDir dir;
    const std::string records = RandomBytes(kRandomRecords * sizeof(TAddressRecord) + 7, 1);
    WriteBytes(dir / kRecordsFile, records);
    // Random names with a NUL here and there; most random offsets fall outside them.
    std::string names = RandomBytes(1 << 20, 2);
    WriteBytes(dir / kNamesFile, names);
    WriteBytes(dir / kStreetsFile, RandomBytes(1 << 16, 3));
    // The order by address from a short file of noise; the order by name a true permutation, so
    // that the search collects its matches through an order that moves every record.
    WriteBytes(dir / kAddressIndexFile, RandomBytes(kRandomRecords * 2, 4));
    WriteBytes(dir / kNameIndexFile, IndexBytes(Shuffled(kRandomRecords, 5)));

    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    ASSERT_EQ(store.RecordCount(), static_cast<std::int32_t>(kRandomRecords));
    ASSERT_EQ(std::memcmp(store.Records().data(), records.data(), kRandomRecords * sizeof(TAddressRecord)),
              0);

    const TAddressRecord& some = store.Records()[kRandomRecords / 3];
    TDialogFields byAddress = Fields(skAddress);
    byAddress.StreetIndex = some.Street - 1;
    TDialogFields byName = Fields(skName);
    byName.Name = names.substr(1000, 1);
    TDialogFields byLongerName = Fields(skName);
    byLongerName.Name = names.substr(2000, 2);
    TDialogFields byPhone = Fields(skPhone);
    byPhone.PhoneText = std::to_string(some.Phone);

    for (TSearchKind kind : {skPhone, skAddress, skName}) {
        store.SetOrder(kind);
        ExpectOrderInside(store);
        EXPECT_EQ(Search(store, Fields(skPhone)).size(), kRandomRecords);  // 00-00-00: every record
        for (const TDialogFields& f : {byAddress, byName, byLongerName, byPhone}) {
            std::vector<std::int32_t> found = Search(store, f);
            if (kind == skName) {  // the order that moves every record
                EXPECT_EQ(found, PlainSearch(store, f)) << "search " << f.Kind;
            }
            for (std::int32_t r : found)
                ASSERT_TRUE(r >= 0 && r < store.RecordCount());
            if (!found.empty())
                for (int column = 0; column < kColumnCount; ++column)
                    (void)RecordCellText(store, store.Records()[static_cast<std::size_t>(found.back())],
                                         column);
        }
    }
    // Every record drawn, as a grid scrolled from top to bottom draws them.
    std::size_t textBytes = 0;
    for (const TAddressRecord& r : store.Records())
        textBytes += store.NameOf(r).size() + store.StreetOf(r).size() + HouseText(r).size();
    EXPECT_GT(textBytes, 0u);
}

TEST(LargeHostileFiles, NamesWithoutAnyNulEndAtTheEndOfTheFile) {
    TTempDir dir;
    const std::string names(1 << 20, 'A');
    const std::int32_t last = static_cast<std::int32_t>(names.size());
    std::vector<TAddressRecord> records = {MakeRecord(1, last - 3, "1", 0, 0, 1),
                                           MakeRecord(2, 0, "2", 0, 0, 1), MakeRecord(3, last, "3", 0, 0, 1),
                                           MakeRecord(4, -1, "4", 0, 0, 1)};
    WriteBytes(dir / kRecordsFile, RecordBytes(records));
    WriteBytes(dir / kNamesFile, names);
    WriteBytes(dir / kStreetsFile, "STREET");
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());

    EXPECT_EQ(store.NameOf(store.Records()[0]), "AAA");
    EXPECT_EQ(store.NameOf(store.Records()[1]).size(), names.size());
    EXPECT_EQ(RecordCellText(store, store.Records()[2], 1), "");  // an offset just past the end
    EXPECT_EQ(RecordCellText(store, store.Records()[3], 1), "");

    TDialogFields f = Fields(skName);
    f.Name = "AAA";
    EXPECT_EQ(Search(store, f), (std::vector<std::int32_t>{0, 1}));
    f.Name = "AAAA";  // would need a byte past the end of the names
    EXPECT_EQ(Search(store, f), (std::vector<std::int32_t>{1}));
    f.Name = names + "A";
    EXPECT_TRUE(Search(store, f).empty());
}

TEST(LargeHostileFiles, IndexFilesOfRandomBytesKeepEveryPositionInside) {
    TTempDir dir;
    constexpr std::size_t n = 1000;
    std::vector<TFixtureEntry> entries(n);
    WriteDirectory(dir.Path(), entries, {"S"});
    const std::string noise = RandomBytes(4 * n, 6);
    WriteBytes(dir / kNameIndexFile, noise);
    // Half of the entries in range, the rest noise: those in range take their positions.
    std::vector<std::int32_t> half(n);
    std::memcpy(half.data(), noise.data(), 4 * n);
    for (std::size_t i = 0; i < n; i += 2)
        half[i] = static_cast<std::int32_t>(n - 1 - i);
    WriteBytes(dir / kAddressIndexFile, IndexBytes(half));

    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    store.SetOrder(skName);
    ExpectOrderInside(store);
    store.SetOrder(skAddress);
    ExpectOrderInside(store);
    for (std::size_t i = 0; i < n; ++i) {
        const bool inside = half[i] >= 0 && half[i] < static_cast<std::int32_t>(n);
        if (i % 2 == 0 || inside) {
            EXPECT_EQ(store.Order()[i], half[i]) << i;
        }
        EXPECT_EQ(&store.OrderedRecords(static_cast<std::int32_t>(i)),
                  &store.Records()[static_cast<std::size_t>(store.Order()[i])]);
    }
    EXPECT_EQ(Search(store, Fields(skPhone)).size(), n);
}

TEST(LargeHostileFiles, AStreetFileOfOneTenMegabyteLine) {
    TTempDir dir;
    const std::string line(10 << 20, '\xC0');  // "А" ten million times
    WriteDirectory(dir.Path(), {{123, "NAME", 1, "", 0, 0}, {456, "NAME", 2, "", 0, 0}}, {});
    for (const std::string& text : {line, line + "\r", line + "\r\n", line + std::string(1, '\0') + "\nB"}) {
        WriteBytes(dir / kStreetsFile, text);
        TDirectoryStore store;
        store.LoadDirectory(dir.Path());
        ASSERT_EQ(store.Streets().Count(), 1);
        EXPECT_EQ(store.Streets()[0].size(), line.size());
        EXPECT_EQ(RecordCellText(store, store.Records()[0], 2).size(), line.size());
        EXPECT_EQ(RecordCellText(store, store.Records()[1], 2), "");  // street 2 has no line
        TDialogFields f = Fields(skAddress);
        f.StreetIndex = 0;
        EXPECT_EQ(Search(store, f), (std::vector<std::int32_t>{0}));
    }
}

TEST(LargeHostileFiles, MoreRecordsThanARecordNumberCanCountAreRefused) {
    // From 2^31 - 1 records on (the grid counts one row more than the records), up to a 52 GB file:
    // more than a signed 32-bit count reaches. The files are sparse, so they cost no disk, and the
    // store must refuse them by their count before it asks for any memory.
    TTempDir dir;
    WriteDirectory(dir.Path(), {{1, "NAME", 1, "", 0, 0}}, {"STREET"});
    for (std::uintmax_t records :
         {std::uintmax_t{INT32_MAX}, std::uintmax_t{1} << 31, std::uintmax_t{52'000'000'000} / 24}) {
        std::filesystem::resize_file(dir / kRecordsFile, records * sizeof(TAddressRecord));
        TDirectoryStore store;
        try {
            store.LoadDirectory(dir.Path());
            ADD_FAILURE() << "loaded " << store.RecordCount() << " records";
        } catch (const Exception& e) {
            EXPECT_EQ(ExceptionDisplayText(e.Message()),
                      "Address.dbd holds more records than the directory can address.");
        }
        EXPECT_EQ(store.RecordCount(), 0);
        EXPECT_TRUE(store.Records().empty() && store.Names().empty());
        EXPECT_EQ(store.Streets().Count(), 0);
    }
}

}  // namespace
