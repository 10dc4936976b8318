// The search decides records in bulk (the name search over the whole names image, the other kinds
// a word of the match map at a time); these tests hold every such answer to the rule of one record,
// RecordMatches, walked in the current order.

#include "search/name_scan.h"
#include "search/search.h"
#include "support/directory_fixture.h"
#include "support/name_criteria.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

bool RuleHolds(const std::string& names, const std::string& text, std::int32_t offset) {
    TAddressRecord r = MakeRecord(1, offset, "", 0, 0, 1);
    return RecordMatches(NameCriteria(text), r, names);
}

// Every offset around and inside names, and the far ones.
std::vector<std::int32_t> OffsetsFor(const std::string& names) {
    std::vector<std::int32_t> offsets = {INT32_MIN, -1000, INT32_MAX, INT32_MAX - 1};
    for (std::int32_t o = -3; o <= static_cast<std::int32_t>(names.size()) + 3; ++o)
        offsets.push_back(o);
    return offsets;
}

void ExpectSameAsRule(const std::string& names, const std::string& text, const std::string& what) {
    const TSearchCriteria criteria = NameCriteria(text);
    const TNameHits hits(names, TNameTest(criteria));
    for (std::int32_t o : OffsetsFor(names))
        ASSERT_EQ(hits.Holds(o), RuleHolds(names, text, o))
            << what << " text \"" << text << "\" offset " << o;
}

TEST(NameHits, TrickyNamesAgreeWithTheRule) {
    const std::string shared("ABC\0\0ABCABC\0C", 13);  // the last name has no NUL
    struct Case {
        const char* what;
        std::string names;
        std::vector<std::string> texts;
    } cases[] = {
        {"names sharing offsets, offsets into a name, no final NUL",
         shared,
         {"A", "ABC", "BCA", "CAB", "C", "CC", "ABCABC", "ABCABCA", std::string("C\0C", 3), "\0"}},
        {"text at both ends of the names", "XYZ...XYZ", {"XYZ", "X", "Z", "XYZ...XYZ", "XYZ...XYZ!"}},
        {"overlapping places", std::string("AAAA\0AAB\0", 9), {"AA", "AAA", "AAAA", "AAAAA", "AB"}},
        {"text longer than every name", std::string("AB\0CD\0", 6), {"ABCD", "ABXCD", "ABCDEFGH"}},
        {"NULs only", std::string(5, '\0'), {"A", std::string(1, '\0')}},
        {"empty names", "", {"A"}},
        {"one long name over many blocks", std::string(5000, 'Q') + "END", {"QEND", "Q", "QQQQ", "ENDX"}},
    };
    for (const Case& c : cases)
        for (const std::string& t : c.texts)
            ExpectSameAsRule(c.names, t, c.what);
}

TEST(NameHits, RandomNamesAgreeWithTheRule) {
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        // Short runs with many NULs, and long runs that cross the lookup's blocks.
        const bool longRuns = round % 3 == 0;
        const std::size_t size = std::uniform_int_distribution<std::size_t>(0, longRuns ? 6000 : 300)(rng);
        const int nulOneIn = longRuns ? 900 : 4;
        std::string names(size, 'A');
        for (char& ch : names) {
            const int pick = std::uniform_int_distribution<int>(0, nulOneIn)(rng);
            ch = pick == 0 ? '\0' : (pick % 2 ? 'A' : 'B');
        }
        for (int t = 0; t < 4; ++t) {
            std::string text(std::uniform_int_distribution<std::size_t>(1, longRuns ? 40 : 6)(rng), 'A');
            for (char& ch : text)
                ch = std::uniform_int_distribution<int>(0, 1)(rng) ? 'A' : 'B';
            // Take a text straight from the names now and then, so the long ones occur too.
            if (t == 0 && size > 0) {
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, size - 1)(rng);
                text = names.substr(at, std::min(text.size(), size - at));
            }
            ExpectSameAsRule(names, text, "round " + std::to_string(round));
        }
    }
}

// A directory of random records whose fields take few values, so every rule both matches and fails.
class FastSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 rng(11);
        names = std::string("ANNA\0ANTON\0BORIS\0\0ANNABEL\0NO END ANN", 36);
        std::vector<TAddressRecord> records;
        const char* houses[] = {"1", "2", "12", "1-A", "123456789", "0123456789"};
        for (int i = 0; i < 5000; ++i) {
            const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
            const std::int32_t offset = pick(10) == 0 ? pick(100) - 50 : pick(static_cast<int>(names.size()));
            records.push_back(MakeRecord(100 + pick(5), offset, houses[pick(6)],
                                         static_cast<std::int16_t>(pick(4) - 1), 0,
                                         static_cast<std::int16_t>(pick(4) - 1)));
        }
        // A phone that only a few records, close together, have: the walk of an order then turns
        // most positions away on the summary of the match map.
        for (int i : {3, 4, 9, 4000, 4001})
            records[static_cast<std::size_t>(i)].Phone = 777;
        // The name order lists some records twice and leaves others out, as a short index file does.
        std::vector<std::int32_t> byName(records.size());
        for (std::size_t i = 0; i < byName.size(); ++i)
            byName[i] = static_cast<std::int32_t>((i * 7919) % 600);
        std::vector<std::int32_t> byAddress(records.size());
        for (std::size_t i = 0; i < byAddress.size(); ++i)
            byAddress[i] = static_cast<std::int32_t>(byAddress.size() - 1 - i);
        WriteBytes(dir / "Address.dbd", RecordBytes(records));
        WriteBytes(dir / "Address.dbn", names);
        WriteBytes(dir / "Address.dbs", "ONE\nTWO\n");
        WriteBytes(dir / "Address.ina", IndexBytes(byName));
        WriteBytes(dir / "Address.iad", IndexBytes(byAddress));
        store.LoadDirectory(dir.Path());
    }

    std::vector<std::int32_t> ByRule(const TSearchCriteria& c) const {
        std::vector<std::int32_t> out;
        for (std::int32_t i = 0; i < store.RecordCount(); ++i)
            if (RecordMatches(c, store.OrderedRecords(i), store.Names()))
                out.push_back(store.Order()[static_cast<std::size_t>(i)]);
        return out;
    }

    // Each of the criteria searched by the fast walk in every order gives the records, in the order's
    // sequence, that the one-record rule gives; returns what was found, order by order.
    std::vector<std::vector<std::int32_t>>
    ExpectTheRuleInEveryOrder(const std::vector<TSearchCriteria>& all) {
        std::vector<std::vector<std::int32_t>> found;
        TChoice choice;
        for (TSearchKind order : {skPhone, skName, skAddress}) {
            store.SetOrder(order);
            for (std::size_t k = 0; k < all.size(); ++k) {
                SearchDirectory(store, all[k], choice);
                found.emplace_back(choice.Items().begin(), choice.Items().end());
                EXPECT_EQ(found.back(), ByRule(all[k])) << "order " << order << " criteria " << k;
                EXPECT_EQ(static_cast<std::size_t>(CountMatches(store, all[k])), found.back().size())
                    << "order " << order << " criteria " << k;
            }
        }
        return found;
    }

    TTempDir dir;
    std::string names;
    TDirectoryStore store;
};

TEST_F(FastSearchTest, EveryKindGivesTheRecordsAndOrderOfTheRule) {
    std::vector<TSearchCriteria> all;
    for (const char* text : {"ANN", "ANNA", "N", "NO END ANN", "NO END ANNA", "BORIS", "X", ""})
        all.push_back(NameCriteria(text));
    for (std::int32_t phone : {0, -5, 101, 104, 777, 999}) {
        TSearchCriteria c;
        c.Kind = skPhone;
        c.PhoneWanted = phone;
        all.push_back(c);
    }
    for (std::int32_t street : {-1, 0, 1, 2, 65535})
        for (const char* house : {"", "1", "12", "123456789"})
            for (std::int32_t kvart : {0, -1, 1, 65535}) {
                TSearchCriteria c;
                c.Kind = skAddress;
                c.StreetWanted = street;
                std::copy(house, house + std::strlen(house), c.HouseWanted.begin());
                c.KvartWanted = kvart;
                all.push_back(c);
            }
    TSearchCriteria tenBytes;  // a house field without its NUL is a text of all ten bytes
    tenBytes.Kind = skAddress;
    tenBytes.StreetWanted = 1;
    std::copy_n("0123456789", 10, tenBytes.HouseWanted.begin());
    all.push_back(tenBytes);

    ExpectTheRuleInEveryOrder(all);
}

}  // namespace

namespace {

// Criteria that no record can meet are turned away before the walk; the answer must still be the
// rule's, in every order.
TEST_F(FastSearchTest, CriteriaNoRecordCanMeetGiveWhatTheRuleGives) {
    std::vector<TSearchCriteria> all;
    TSearchCriteria c;
    c.Kind = skName;
    c.NameWanted = "ANN";
    c.NameUnmatchable = true;
    all.push_back(c);
    c.NameUnmatchable = false;
    c.NameWanted = std::string("ANNA\0ANTON", 10);  // across a NUL: in no name
    all.push_back(c);
    c = TSearchCriteria();
    c.Kind = skAddress;
    c.StreetWanted = 1;
    c.HouseUnmatchable = true;
    all.push_back(c);
    c.HouseWanted[0] = '1';
    all.push_back(c);
    for (const std::vector<std::int32_t>& found : ExpectTheRuleInEveryOrder(all))
        EXPECT_TRUE(found.empty());
}

}  // namespace
