// A directory big enough that index files pass through many pieces of the read buffer, the
// selection walks take their fast paths and the records are tested in parts on several threads:
// every byte and every position must come out as the rule of one record, position by position,
// gives it, also where a short index file ends inside an entry.

#include "directory/directory_store.h"
#include "directory/file_io.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

TEST(BigDirectory, LoadsOrdersAndSelectsAsTheRuleGivesIt) {
    constexpr std::int32_t n = 2300000;
    std::vector<TAddressRecord> list(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        list[static_cast<std::size_t>(i)] =
            MakeRecord(i % 100000 == 17 ? 3
                       : i % 3 == 0     ? 1
                                        : 2,
                       i % 5, std::to_string(i % 100), static_cast<std::int16_t>(i), 0,
                       static_cast<std::int16_t>(i % 7));
    const std::string records = RecordBytes(list);
    TTempDir dir;
    WriteBytes(dir / "Address.dbd", records + "tail");  // a trailing partial record
    WriteBytes(dir / "Address.dbn", std::string("NAME\0", 5));
    WriteBytes(dir / "Address.dbs", "S");
    // A short name order that ends inside an entry, many pieces in, with entries outside
    // the records here and there.
    const std::size_t entries = 1500001;
    std::vector<std::int32_t> ina(entries);
    for (std::size_t i = 0; i < entries; ++i)
        ina[i] = i % 1000 == 7 ? -1 : static_cast<std::int32_t>(n - 1 - static_cast<std::int32_t>(i));
    WriteBytes(dir / "Address.ina", IndexBytes(ina) + std::string("\x01\x02", 2));
    // An order that comes back to the file order.
    std::vector<std::int32_t> iad(static_cast<std::size_t>(n));
    std::iota(iad.begin(), iad.end(), 0);
    WriteBytes(dir / "Address.iad", IndexBytes(iad));

    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    ASSERT_EQ(store.RecordCount(), n);
    EXPECT_EQ(std::memcmp(store.Records().data(), records.data(), records.size()), 0);
    store.SetOrder(skName);
    EXPECT_FALSE(store.IsFileOrder());
    const TRecordNumbers order = store.Order();
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const std::int32_t expected = i < entries && ina[i] >= 0 ? ina[i] : static_cast<std::int32_t>(i);
        ASSERT_EQ(order[i], expected) << i;
    }
    // A few records far apart, a third of the records, and all of them, in this order (which lists
    // some records twice) and in the file order, on one thread and in parts on several.
    auto expectRule = [&store](std::int32_t phone) {
        TSearchCriteria c;
        c.Kind = skPhone;
        c.PhoneWanted = phone;
        std::vector<std::int32_t> rule;
        for (std::int32_t i = 0; i < store.RecordCount(); ++i)
            if (RecordMatches(c, store.OrderedRecords(i), store.Names()))
                rule.push_back(store.Order()[static_cast<std::size_t>(i)]);
        for (const TSearchThreads threads : {TSearchThreads::One, TSearchThreads::Several}) {
            TChoice choice;
            SearchDirectory(store, c, choice, threads);
            EXPECT_TRUE(std::equal(rule.begin(), rule.end(), choice.Items().begin(), choice.Items().end()))
                << "phone " << phone << " in file order " << store.IsFileOrder() << " threads "
                << static_cast<int>(threads);
            EXPECT_EQ(CountMatches(store, c, threads), static_cast<std::int32_t>(rule.size()))
                << "phone " << phone << " threads " << static_cast<int>(threads);
        }
    };
    for (const std::int32_t phone : {3, 1, 0})
        expectRule(phone);
    store.SetOrder(skAddress);
    EXPECT_TRUE(store.IsFileOrder());
    for (const std::int32_t phone : {3, 1, 0})
        expectRule(phone);
    store.SetOrder(skName);
    store.SetOrder(skPhone);
    EXPECT_TRUE(store.IsFileOrder());
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        ASSERT_EQ(order[i], static_cast<std::int32_t>(i)) << i;
}

}  // namespace
