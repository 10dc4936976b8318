// A name search answered a page at a time from the runs of the order by name must give the count
// and rows the walk over every record gives (SearchDirectory), in each order and at any page; and
// where an order does not list every record once it must say it cannot answer, not answer wrong.

#include "search/name_runs.h"
#include "search/search.h"
#include "support/directory_fixture.h"
#include "support/name_criteria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

class NameRunsTest : public ::testing::Test {
protected:
    // Writes the files and loads them, keeping each order's table as the web's edition keeps it.
    void Load(const std::vector<TAddressRecord>& records, const std::string& names,
              const std::vector<std::int32_t>& byName, const std::vector<std::int32_t>& byAddress) {
        WriteBytes(dir / "Address.dbd", RecordBytes(records));
        WriteBytes(dir / "Address.dbn", names);
        WriteBytes(dir / "Address.dbs", "ONE\nTWO\n");
        WriteBytes(dir / "Address.ina", IndexBytes(byName));
        WriteBytes(dir / "Address.iad", IndexBytes(byAddress));
        store.LoadDirectory(dir.Path());
        // Each read as a sort from the file order reads it.
        for (TSearchKind kind : {skName, skAddress}) {
            store.SetOrder(kind);
            (kind == skName ? nameTable : addressTable) = store.IsFileOrder() ? nullptr : store.OrderTable();
            store.SetOrder(skPhone);
        }
    }

    TNameRuns::TTable TableOf(TSearchKind kind) const {
        return kind == skName ? nameTable : kind == skAddress ? addressTable : nullptr;
    }

    std::vector<std::int32_t> Walked(const TSearchCriteria& c, TSearchKind kind) const {
        TChoice choice;
        SearchDirectory(store, TableOf(kind), c, choice);
        return {choice.Items().begin(), choice.Items().end()};
    }

    // Every page size and start, from a page of one to the whole answer and past its end, gives
    // the walk's count and the walk's rows of that page.
    void ExpectTheWalk(const TNameRuns& runs, const std::string& text, TSearchKind kind) {
        const TSearchCriteria c = NameCriteria(text);
        const std::vector<std::int32_t> all = Walked(c, kind);
        const std::size_t n = all.size();
        for (std::size_t limit : {std::size_t{1}, std::size_t{3}, std::size_t{100}, SIZE_MAX}) {
            for (std::size_t from = 0; from <= n + 1; from += limit == 1 ? 1 : 2) {
                const std::optional<TNamePage> page = runs.Page(store, c, kind, from, limit);
                ASSERT_TRUE(page) << "order " << kind;
                ASSERT_EQ(static_cast<std::size_t>(page->Count), n)
                    << "text \"" << text << "\" order " << kind;
                const auto first = all.begin() + static_cast<std::ptrdiff_t>(std::min(from, n));
                const auto last =
                    all.begin() + static_cast<std::ptrdiff_t>(std::min(n, from + std::min(limit, n)));
                ASSERT_EQ(page->Rows, std::vector<std::int32_t>(first, last))
                    << "text \"" << text << "\" order " << kind << " from " << from << " limit " << limit;
                if (from >= n)
                    break;
            }
        }
    }

    TTempDir dir;
    TDirectoryStore store;
    TNameRuns::TTable nameTable, addressTable;
};

// Names that share offsets, offsets into the middle of a name, outside the names and on a NUL,
// a last name without its NUL, and runs of one offset split apart (a name order not by text):
// a table of texts over them, and many such directories drawn at random.
TEST_F(NameRunsTest, EveryPageOfEveryOrderIsTheWalks) {
    const std::string names("ANNA\0ANTON\0BORIS\0\0ANNABEL\0NO END ANN", 36);
    std::mt19937 rng(7);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int round = 0; round < 12; ++round) {
        // One record: its orders are the file order, which has no table.
        const int count = round == 0 ? 1 : 50 + pick(400);
        std::vector<TAddressRecord> records;
        for (int i = 0; i < count; ++i) {
            const std::int32_t offset = pick(8) == 0 ? pick(80) - 40 : pick(static_cast<int>(names.size()));
            records.push_back(MakeRecord(100 + i, offset, "1", 0, 0, 1));
        }
        std::vector<std::int32_t> byName(records.size()), byAddress(records.size());
        std::iota(byName.begin(), byName.end(), 0);
        std::iota(byAddress.begin(), byAddress.end(), 0);
        std::shuffle(byAddress.begin(), byAddress.end(), rng);
        if (round % 2) {
            std::shuffle(byName.begin(), byName.end(), rng);  // runs of one offset far apart
        } else {
            std::stable_sort(byName.begin(), byName.end(), [&](std::int32_t a, std::int32_t b) {
                return records[static_cast<std::size_t>(a)].NameOffset <
                       records[static_cast<std::size_t>(b)].NameOffset;
            });
        }
        Load(records, names, byName, byAddress);
        const std::unique_ptr<const TNameRuns> runs = TNameRuns::Make(store, nameTable, addressTable);
        ASSERT_TRUE(runs) << "round " << round;
        for (const char* text : {"ANN", "ANNA", "N", "A", "NO END ANN", "NO END ANNA", "BORIS", "X", ""})
            for (TSearchKind kind : {skPhone, skName, skAddress})
                ExpectTheWalk(*runs, text, kind);
        store.Release();
    }
}

// Enough matches that the file order is picked from a map of the records rather than from the
// gathered record numbers: both give the walk's pages.
TEST_F(NameRunsTest, ManyMatchesGiveTheWalksPages) {
    const std::string names("AB\0BA\0B\0", 8);
    std::vector<TAddressRecord> records;
    for (int i = 0; i < 3000; ++i)
        records.push_back(MakeRecord(i, (i * 7) % 8, "1", 0, 0, 1));
    std::vector<std::int32_t> byName(records.size()), byAddress(records.size());
    std::iota(byName.begin(), byName.end(), 0);
    std::stable_sort(byName.begin(), byName.end(), [&](std::int32_t a, std::int32_t b) {
        return records[static_cast<std::size_t>(a)].NameOffset <
               records[static_cast<std::size_t>(b)].NameOffset;
    });
    for (std::size_t i = 0; i < byAddress.size(); ++i)
        byAddress[i] = static_cast<std::int32_t>(byAddress.size() - 1 - i);
    Load(records, names, byName, byAddress);
    const std::unique_ptr<const TNameRuns> runs = TNameRuns::Make(store, nameTable, addressTable);
    ASSERT_TRUE(runs);
    for (const char* text : {"A", "B", "BA"})
        for (TSearchKind kind : {skPhone, skName, skAddress}) {
            const TSearchCriteria c = NameCriteria(text);
            const std::vector<std::int32_t> all = Walked(c, kind);
            ASSERT_GT(all.size(), records.size() / 32) << text;
            for (std::size_t from :
                 {std::size_t{0}, std::size_t{1}, std::size_t{63}, all.size() / 2, all.size() - 1}) {
                const std::optional<TNamePage> page = runs->Page(store, c, kind, from, 100);
                ASSERT_TRUE(page);
                EXPECT_EQ(static_cast<std::size_t>(page->Count), all.size());
                const auto first = all.begin() + static_cast<std::ptrdiff_t>(from);
                EXPECT_EQ(page->Rows, std::vector<std::int32_t>(
                                          first, first + std::min<std::ptrdiff_t>(100, all.end() - first)))
                    << text << " order " << kind << " from " << from;
            }
        }
}

// An order that lists a record twice or leaves one out (a short or broken index file) cannot be
// answered from the runs: the name order gives no runs at all, the address order no page.
TEST_F(NameRunsTest, AnOrderNotListingEachRecordOnceIsLeftToTheWalk) {
    const std::string names("ANNA\0BORIS\0", 11);
    std::vector<TAddressRecord> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(MakeRecord(i, i % 2 ? 5 : 0, "1", 0, 0, 1));
    const std::vector<std::int32_t> once = {0, 2, 4, 1, 3, 5};
    const std::vector<std::int32_t> twice = {0, 2, 2, 1, 3, 5};
    // An entry outside the records keeps its position's record of the file order: 5 again.
    const std::vector<std::int32_t> outside = {5, 2, 4, 1, 3, 6};

    Load(records, names, twice, once);
    EXPECT_FALSE(TNameRuns::Make(store, nameTable, addressTable));
    EXPECT_FALSE(TNameRuns::Make(store, std::nullopt, addressTable));  // no order by name to be read
    store.Release();

    for (const auto& byAddress : {twice, outside}) {
        Load(records, names, once, byAddress);
        const std::unique_ptr<const TNameRuns> runs = TNameRuns::Make(store, nameTable, addressTable);
        ASSERT_TRUE(runs);
        EXPECT_FALSE(runs->Page(store, NameCriteria("ANNA"), skAddress, 0, 100));
        ExpectTheWalk(*runs, "ANNA", skPhone);
        ExpectTheWalk(*runs, "ANNA", skName);
        store.Release();
    }
    // No address order at all: the same.
    Load(records, names, once, once);
    const std::unique_ptr<const TNameRuns> runs = TNameRuns::Make(store, nameTable, std::nullopt);
    ASSERT_TRUE(runs);
    EXPECT_FALSE(runs->Page(store, NameCriteria("ANNA"), skAddress, 0, 100));
}

// An order's table may be its file's pages, written over after the load: an entry that names no
// record is taken as record 0, never read or written past the records.
TEST_F(NameRunsTest, AnOrderWrittenOverAfterTheLoadNamesOnlyRecords) {
    const std::string names("ANNA\0BORIS\0", 11);
    std::vector<TAddressRecord> records;
    for (int i = 0; i < 200; ++i)
        records.push_back(MakeRecord(i, i % 3 ? 5 : 0, "1", 0, 0, 1));
    std::vector<std::int32_t> once(records.size());
    std::iota(once.begin(), once.end(), 0);
    std::reverse(once.begin(), once.end());
    Load(records, names, once, once);
    auto table = [](const std::vector<std::int32_t>& entries) {
        auto t = std::make_shared<TBigArray<std::int32_t>>(entries.size());
        std::copy(entries.begin(), entries.end(), t->Data());
        return t;
    };
    const auto byName = table(once), byAddress = table(once);
    const std::unique_ptr<const TNameRuns> runs =
        TNameRuns::Make(store, TNameRuns::TTable(byName), TNameRuns::TTable(byAddress));
    ASSERT_TRUE(runs);
    for (const auto& t : {byName, byAddress}) {
        (*t)[3] = 200;
        (*t)[7] = -1;
        (*t)[11] = INT32_MAX;
    }
    for (const char* text : {"ANNA", "BORIS", "A"})
        for (TSearchKind kind : {skPhone, skName, skAddress}) {
            const std::optional<TNamePage> page = runs->Page(store, NameCriteria(text), kind, 0, SIZE_MAX);
            ASSERT_TRUE(page);
            for (const std::int32_t r : page->Rows)
                ASSERT_TRUE(r >= 0 && r < 200) << r;
        }
}

TEST(ListsEachRecordOnce, TellsAPermutationFromTheRest) {
    struct Case {
        std::vector<std::int32_t> order;
        std::size_t count;
        bool once;
    } cases[] = {
        {{}, 0, true},      {{0}, 1, true},           {{2, 0, 1}, 3, true},   {{0, 0, 1}, 3, false},
        {{0, 1}, 3, false}, {{0, 1, 2, 3}, 3, false}, {{0, -1, 2}, 3, false}, {{0, 3, 2}, 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListsEachRecordOnce(c.order, c.count), c.once) << ::testing::PrintToString(c.order);

    // An order read a window at a time: a record named again in a later window than the first.
    const std::size_t window = kOnceWindowBytes / sizeof(std::int32_t);
    std::vector<std::int32_t> order(window + 10);
    std::iota(order.begin(), order.end(), 0);
    EXPECT_TRUE(ListsEachRecordOnce(order, order.size()));
    order[window] = 7;
    EXPECT_FALSE(ListsEachRecordOnce(order, order.size()));
}

}  // namespace
