// An edition's load reads every file once, a window at a time, and lets each window go: what it
// finds (the file order by phone, the longest phone, its name, the name search's runs) takes in
// every window, the last one and the edges between them too, and none of the files is left held by
// the process, which then holds only what requests read.

#include "producer/set_switch.h"
#include "support/directory_fixture.h"
#include "support/name_criteria.h"
#include "support/process_memory.h"
#include "web/edition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Two windows of the load's passes and a short third: a pass that stops early, or misses an edge
// between two windows, gets one of these wrong.
constexpr std::size_t kWindowRecords = kOnceWindowBytes / sizeof(TAddressRecord);
constexpr std::size_t kRecords = 2 * kWindowRecords + 5000;
// Names of kNameRecords records each, side by side in the file order.
constexpr std::size_t kNameRecords = 400;

TDirectoryImage City(const std::function<void(TDirectoryImage&)>& change = {}) {
    TDirectoryImage image;
    image.Streets = {"STREET"};
    std::vector<std::int32_t> offsets;
    for (std::size_t k = 0; k <= kRecords / kNameRecords; ++k) {
        offsets.push_back(static_cast<std::int32_t>(image.Names.size()));
        image.Names += "NAME" + std::to_string(k) + '#' + '\0';
    }
    image.Records.reserve(kRecords);
    for (std::size_t i = 0; i < kRecords; ++i)
        image.Records.push_back(
            MakeRecord(100000 + static_cast<std::int32_t>(i), offsets[i / kNameRecords], "1", 1, 1, 1));
    if (change)
        change(image);
    return image;
}

std::int32_t CountOf(const TEdition& edition, const std::string& name) {
    TMatches matches;
    edition.Search(NameCriteria(name), skPhone, 0, 100, matches);
    return matches.GetCount();
}

}  // namespace

TEST(EditionLoad, WhatTheLoadFindsTakesInEveryWindowOfTheFiles) {
    TTempDir base;
    SaveDirectoryImage(base.Path(), City());
    const TEdition asWritten(base.Path(), "");
    ASSERT_EQ(asWritten.Store().RecordCount(), static_cast<std::int32_t>(kRecords));
    EXPECT_TRUE(asWritten.PhoneSorted());
    EXPECT_EQ(asWritten.PhoneDigits(), 6);
    ASSERT_GT(asWritten.NameRunsBytes(), 0u);
    EXPECT_EQ(CountOf(asWritten, "NAME0#"), static_cast<std::int32_t>(kNameRecords));
    EXPECT_EQ(asWritten.Id(), TEdition(base.Path(), "").Id());

    const std::size_t last = kRecords - 1;
    const std::string lastName = "NAME" + std::to_string(last / kNameRecords) + '#';
    struct Case {
        const char* what;
        std::function<void(TDirectoryImage&)> change;
        bool phoneSorted;
        int phoneDigits;
        std::string name;  // a name whose count the change makes count
        std::int32_t count;
    } cases[] = {
        {"a phone out of order at the edge of two windows",
         [](TDirectoryImage& c) {
             c.Records[kWindowRecords].Phone = c.Records[kWindowRecords - 1].Phone - 1;
         },
         false, 6, "NAME0#", static_cast<std::int32_t>(kNameRecords)},
        {"the longest phone last", [](TDirectoryImage& c) { c.Records.back().Phone = 1234567890; }, true, 10,
         lastName, static_cast<std::int32_t>(kRecords % kNameRecords)},
        {"a negative phone last", [](TDirectoryImage& c) { c.Records.back().Phone = -12345678; }, false, 8,
         lastName, static_cast<std::int32_t>(kRecords % kNameRecords)},
        {"the last record named as the first", [](TDirectoryImage& c) { c.Records.back().NameOffset = 0; },
         true, 6, "NAME0#", static_cast<std::int32_t>(kNameRecords + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        SaveDirectoryImage(dir.Path(), City(c.change));
        const TEdition edition(dir.Path(), "");
        EXPECT_EQ(edition.PhoneSorted(), c.phoneSorted);
        EXPECT_EQ(edition.PhoneDigits(), c.phoneDigits);
        EXPECT_EQ(CountOf(edition, c.name), c.count);
        EXPECT_NE(edition.Id(), asWritten.Id());
    }
}

TEST(EditionLoad, LeavesNoneOfTheFilesHeldAndANameSearchReadsOnlyItsOwn) {
    TTempDir dir;
    SaveDirectoryImage(dir.Path(), City());
    const TEdition edition(dir.Path(), "");
    ASSERT_GT(edition.NameRunsBytes(), 0u);
    ASSERT_NE(edition.Order(skName).Table, nullptr);  // the orders are their files' pages
    for (const char* file : {kRecordsFile, kNamesFile, kAddressIndexFile, kNameIndexFile})
        EXPECT_EQ(FileResidentBytes(dir / file), 0u) << file;

    // A name's first page reads the names and the page's records, not all the records.
    const std::string name = "NAME" + std::to_string(kRecords / kNameRecords / 2) + '#';
    for (const TSearchKind kind : {skPhone, skName}) {
        TMatches matches;
        edition.Search(NameCriteria(name), kind, 0, 100, matches);
        EXPECT_EQ(matches.GetCount(), static_cast<std::int32_t>(kNameRecords));
    }
    EXPECT_LT(FileResidentBytes(dir / kRecordsFile), kRecords * sizeof(TAddressRecord) / 4);
    EXPECT_LT(FileResidentBytes(dir / kNameIndexFile), kRecords * sizeof(std::int32_t) / 4);
    EXPECT_EQ(FileResidentBytes(dir / kAddressIndexFile), 0u);
}

TEST(EditionLoad, FilesCutShortAfterTheLoadReadAsZeroBytesWhereTheirPagesWereLetGo) {
    TTempDir dir;
    SaveDirectoryImage(dir.Path(), City());
    const TEdition edition(dir.Path(), "");
    ASSERT_TRUE(edition.PhoneSorted());
    ASSERT_NE(edition.Order(skName).Table, nullptr);
    // One record left of the records, nothing of the order by name: its entries read as record 0.
    std::filesystem::resize_file(dir / kRecordsFile, sizeof(TAddressRecord));
    std::filesystem::resize_file(dir / kNameIndexFile, 0);
    TSearchCriteria phone;
    phone.Kind = skPhone;
    phone.PhoneWanted = 100000 + static_cast<std::int32_t>(kRecords / 2);
    // A name of few records, a text in every name (the runs' map of a bit a record), a phone.
    for (const TSearchCriteria& criteria : {NameCriteria("NAME1#"), NameCriteria("NAME"), phone}) {
        for (const TSearchKind kind : {skPhone, skName, skAddress}) {
            SCOPED_TRACE(criteria.NameWanted + " in order " + std::to_string(kind));
            TMatches matches;
            edition.Search(criteria, kind, 0, 100, matches);
            for (const std::int32_t r : matches.Items())
                ASSERT_TRUE(r >= 0 && r < static_cast<std::int32_t>(kRecords)) << r;
            if (kind == skName && criteria.Kind == skName) {
                for (const std::int32_t r : matches.Items())
                    EXPECT_EQ(r, 0);
            }
        }
    }
    // The names cut too: no name holds the text any more.
    std::filesystem::resize_file(dir / kNamesFile, 0);
    EXPECT_EQ(CountOf(edition, "NAME1#"), 0);
}
