// A record's six texts as every listing and the grid show them.
#include "directory/directory_store.h"
#include "output/record_text.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(RecordText, ShowsExtremeFieldValuesSignWidened) {
    TTempDir dir;
    TAddressRecord r = MakeRecord(-1, 0, "123456789", -1, static_cast<std::int16_t>(0x8000), 1);
    TAddressRecord zero = MakeRecord(2147483647, 0, "", 0, 32767, 1);
    WriteBytes(dir / "Address.dbd", RecordBytes({r, zero}));
    WriteBytes(dir / "Address.dbn", std::string("X\0", 2));
    WriteBytes(dir / "Address.dbs", "S");
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    const auto& a = store.Records()[0];
    const auto& b = store.Records()[1];
    const std::vector<std::string> expectA = {"-1", "X", "S", "123456789", "-1", "-32768"};
    const std::vector<std::string> expectB = {"2147483647", "X", "S", "", "0", "32767"};
    for (int c = 0; c < kColumnCount; ++c) {
        EXPECT_EQ(RecordCellText(store, a, c), expectA[static_cast<std::size_t>(c)]) << c;
        EXPECT_EQ(RecordCellText(store, b, c), expectB[static_cast<std::size_t>(c)]) << c;
    }
    EXPECT_EQ(RecordCellText(store, a, 6), "");
    EXPECT_EQ(RecordCellText(store, a, -1), "");
}

TEST(RecordText, NumbersAsPrintfGivesThemAtEveryDigitCount) {
    // Every 16-bit value, and 32-bit phones around each power of ten and at the ends.
    std::vector<std::int32_t> phones = {0, INT32_MIN, INT32_MIN + 1, INT32_MAX};
    for (std::int64_t p = 1; p <= 1'000'000'000; p *= 10)
        for (std::int64_t v : {p - 1, p, p + 1, -p + 1, -p, -p - 1})
            phones.push_back(static_cast<std::int32_t>(v));
    TTempDir dir;
    std::vector<TAddressRecord> records;
    for (int v = -32768; v <= 32767; ++v) {
        const std::int32_t phone = phones[static_cast<std::size_t>(v + 32768) % phones.size()];
        records.push_back(
            MakeRecord(phone, 0, "", static_cast<std::int16_t>(v), static_cast<std::int16_t>(-1 - v), 1));
    }
    WriteBytes(dir / "Address.dbd", RecordBytes(records));
    WriteBytes(dir / "Address.dbn", std::string("\0", 1));
    WriteBytes(dir / "Address.dbs", "S");
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    TRecordTexts texts;
    char expected[3][32];
    for (const TAddressRecord& r : store.Records()) {
        texts.Make(store, r);
        std::snprintf(expected[0], sizeof expected[0], "%i", r.Phone);
        std::snprintf(expected[1], sizeof expected[1], "%hd", r.Kvart);
        std::snprintf(expected[2], sizeof expected[2], "%hd", r.PostIndex);
        ASSERT_EQ(texts[0], expected[0]);
        ASSERT_EQ(texts[4], expected[1]);
        ASSERT_EQ(texts[5], expected[2]);
    }
}

}  // namespace
