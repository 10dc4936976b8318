// The passes a search makes in parts on several threads, cut into two to seven parts whatever the
// machine's cores: every kind of search, over the file order and over an order that lists some
// records twice, selects and counts what one thread and the rule of one record give. Run under
// ThreadSanitizer too (scripts/test.sh), where a part writing a word of its neighbour's map shows.

#include "directory/directory_store.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class SearchParts : public ::testing::TestWithParam<unsigned> {
protected:
    static void SetUpTestSuite() {
        // A size that leaves the last part uneven; phones, streets, houses and names repeat so that
        // every search finds some records in every part, and some searches few.
        std::mt19937 random(7);
        std::vector<TFixtureEntry> entries;
        for (int i = 0; i < kRecords; ++i) {
            const auto street = static_cast<std::int16_t>(1 + random() % 5);
            entries.push_back({static_cast<std::int32_t>(random() % 900),
                               "NAME" + std::to_string(random() % 40), street, std::to_string(random() % 7),
                               static_cast<std::int16_t>(random() % 4), 0});
        }
        std::vector<std::int32_t> byName(kRecords), byAddress(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            byName[static_cast<std::size_t>(i)] = kRecords - 1 - i;
            byAddress[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(random() % kRecords);
        }
        dir_ = new TTempDir;
        WriteDirectory(dir_->Path(), entries, {"A", "B", "C", "D", "E"}, byAddress, byName);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    void TearDown() override { SetSearchPartsForTest(0); }

    static constexpr int kRecords = 64 * 97 + 13;
    static TTempDir* dir_;
};

TTempDir* SearchParts::dir_ = nullptr;

std::vector<TSearchCriteria> Searches() {
    std::vector<TSearchCriteria> all;
    auto add = [&](TSearchKind kind, auto set) {
        TSearchCriteria c;
        c.Kind = kind;
        set(c);
        all.push_back(c);
    };
    add(skPhone, [](TSearchCriteria& c) { c.PhoneWanted = 0; });     // everything
    add(skPhone, [](TSearchCriteria& c) { c.PhoneWanted = 17; });    // a few
    add(skPhone, [](TSearchCriteria& c) { c.PhoneWanted = 5000; });  // none
    add(skAddress, [](TSearchCriteria& c) { c.StreetWanted = 3; });
    add(skAddress, [](TSearchCriteria& c) {
        c.StreetWanted = 2;
        c.HouseWanted[0] = '4';
        c.KvartWanted = 1;
    });
    add(skName, [](TSearchCriteria& c) { c.NameWanted = "NAME3"; });
    add(skName, [](TSearchCriteria& c) { c.NameWanted = "AME"; });
    return all;
}

std::vector<std::int32_t> ByRule(const TDirectoryStore& store, const TSearchCriteria& c) {
    std::vector<std::int32_t> matches;
    for (std::int32_t i = 0; i < store.RecordCount(); ++i)
        if (RecordMatches(c, store.OrderedRecords(i), store.Names()))
            matches.push_back(store.Order()[static_cast<std::size_t>(i)]);
    return matches;
}

TEST_P(SearchParts, SelectAndCountAsOneThreadAndTheRuleOfOneRecord) {
    SetSearchPartsForTest(GetParam());
    TDirectoryStore store;
    store.LoadDirectory(dir_->Path());
    ASSERT_EQ(store.RecordCount(), kRecords);
    for (const TSearchKind order : {skPhone, skAddress, skName}) {
        store.SetOrder(order);
        for (const TSearchCriteria& c : Searches()) {
            SCOPED_TRACE("order " + std::to_string(order) + ", search " + std::to_string(c.Kind) + " " +
                         std::to_string(c.PhoneWanted) + " " + c.NameWanted);
            const std::vector<std::int32_t> rule = ByRule(store, c);
            TChoice one, several;
            SearchDirectory(store, c, one, TSearchThreads::One);
            SearchDirectory(store, c, several, TSearchThreads::Several);
            EXPECT_EQ(std::vector<std::int32_t>(several.Items().begin(), several.Items().end()), rule);
            EXPECT_EQ(std::vector<std::int32_t>(one.Items().begin(), one.Items().end()), rule);
            EXPECT_EQ(CountMatches(store, c, TSearchThreads::Several),
                      static_cast<std::int32_t>(rule.size()));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, SearchParts, ::testing::Values(2u, 3u, 4u, 7u));

}  // namespace
