// The walk of a long selection in another order than the file's, its records copied on a thread of
// their own into a ring of slots: every position comes out once and in its turn, in every format,
// and a walk that stops early ends the copying thread.
#include "directory/directory_store.h"
#include "output/listing.h"
#include "output/record_feed.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// More records than the ring holds several times over, the last slot in part.
constexpr std::size_t kEntries = TRecordFeed::kGatheredFrom + 5 * TRecordGatherer::kSlot + 17;

class GatheredWalk : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TTempDir;
        std::vector<TFixtureEntry> entries;
        for (std::size_t i = 0; i < kEntries; ++i)
            entries.push_back({static_cast<std::int32_t>(200000 + i), "NAME" + std::to_string(i % 101), 1,
                               std::to_string(i % 9), static_cast<std::int16_t>(i % 300), 2});
        order_ = new std::vector<std::int32_t>(kEntries);
        for (std::size_t i = 0; i < kEntries; ++i)
            (*order_)[i] = static_cast<std::int32_t>(i);
        std::shuffle(order_->begin(), order_->end(), std::mt19937(11));
        WriteDirectory(dir_->Path(), entries, {"STREET"}, *order_, *order_);
        store_ = new TDirectoryStore;
        store_->LoadDirectory(dir_->Path());
    }
    static void TearDownTestSuite() {
        delete store_;
        delete order_;
        delete dir_;
    }

    static std::string Listed(TRecordNumbers records, TListFormat format, TListingThreads threads) {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* stream = open_memstream(&text, &size);
        EXPECT_TRUE(WriteRows(stream, *store_, records, format, false, threads));
        std::fclose(stream);
        std::string result(text, size);
        std::free(text);
        return result;
    }

    static TTempDir* dir_;
    static std::vector<std::int32_t>* order_;
    static TDirectoryStore* store_;
};

TTempDir* GatheredWalk::dir_ = nullptr;
std::vector<std::int32_t>* GatheredWalk::order_ = nullptr;
TDirectoryStore* GatheredWalk::store_ = nullptr;

TEST_F(GatheredWalk, EveryPositionComesInItsTurn) {
    ASSERT_EQ(store_->RecordCount(), static_cast<std::int32_t>(kEntries));
    const auto* all = store_->Records().data();
    constexpr std::size_t kSlot = TRecordGatherer::kSlot;
    constexpr std::size_t kFrom = TRecordFeed::kGatheredFrom;
    std::vector<std::int32_t> sparse;  // in the file's order, far apart
    for (std::size_t i = 3; i < kEntries; i += 2)
        sparse.push_back(static_cast<std::int32_t>(i));
    std::vector<TRecordNumbers> selections;
    for (const std::size_t count : {kFrom - 1, kFrom, kFrom + 1, kFrom + kSlot - 1, kEntries})
        selections.emplace_back(std::span<const std::int32_t>(*order_).first(count));
    selections.emplace_back(std::span<const std::int32_t>(sparse));
    for (const TRecordNumbers& records : selections) {
        std::vector<TAddressRecord> seen;
        TRecordFeed feed(*store_, records, TListingThreads::Several);
        feed.ForEach([&](const TAddressRecord& record) { seen.push_back(record); });
        ASSERT_EQ(seen.size(), records.size());
        // Each record handed out is its position's, compared byte for byte.
        std::size_t wrong = 0;
        for (std::size_t k = 0; k < records.size(); ++k)
            wrong += std::memcmp(&seen[k], &all[records[k]], sizeof(TAddressRecord)) != 0;
        EXPECT_EQ(wrong, 0u) << records.size() << " positions";
    }
}

TEST_F(GatheredWalk, EveryFormatListsAsOnOneThread) {
    const TRecordNumbers records{std::span<const std::int32_t>(*order_)};
    for (const TListFormat format : {TListFormat::Tsv, TListFormat::Csv, TListFormat::Json}) {
        const std::string several = Listed(records, format, TListingThreads::Several);
        EXPECT_EQ(std::count(several.begin(), several.end(), '\n'), static_cast<std::ptrdiff_t>(kEntries));
        EXPECT_TRUE(several == Listed(records, format, TListingThreads::One)) << static_cast<int>(format);
    }
}

// A line that throws (no memory for a row, say) leaves the walk early: the copying thread is ended
// and joined, whether it is copying or waiting for room in the ring.
TEST_F(GatheredWalk, AWalkLeftEarlyEndsTheCopier) {
    const TRecordNumbers records{std::span<const std::int32_t>(*order_)};
    for (const std::size_t stopAt : {std::size_t{0}, TRecordGatherer::kSlot * 3 + 5, kEntries - 1}) {
        std::size_t put = 0;
        TRecordFeed feed(*store_, records, TListingThreads::Several);
        EXPECT_THROW(feed.ForEach([&](const TAddressRecord&) {
            if (put++ == stopAt)
                throw std::runtime_error("stop");
        }),
                     std::runtime_error);
        EXPECT_EQ(put, stopAt + 1);
    }
}

}  // namespace
