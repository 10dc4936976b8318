#include "format/directory_order.h"
#include "support/directory_fixture.h"
#include "support/without_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// The name order, sorted in parts on threads with the texts' starts compared first, is the order
// of CompareCollated itself: texts of letters that differ only in case or Ё, of equal starts longer
// and shorter than the part compared first, of every byte.
TEST(OrderTest, NameOrderIsCompareCollatedsOrderForAnyTexts) {
    const std::string alphabet = Cp1251("ЕеЁёАаZz1 .") + std::string("\x98\xFF\x01", 3);
    std::mt19937 random(7);
    std::string names;
    std::vector<TAddressRecord> records;
    for (int i = 0; i < 100000; ++i) {
        std::string name(static_cast<std::size_t>(random() % 3) * 7, 'E');  // shared starts of 0, 7, 14
        for (std::size_t n = random() % 20; n > 0; --n)
            name += alphabet[random() % alphabet.size()];
        TAddressRecord r{};
        r.NameOffset = static_cast<std::int32_t>(names.size());
        names += name;
        names += '\0';
        records.push_back(r);
    }
    std::vector<std::int32_t> expected(records.size());
    std::iota(expected.begin(), expected.end(), 0);
    auto nameOf = [&](std::int32_t i) {
        return std::string_view(names.data() + records[static_cast<std::size_t>(i)].NameOffset);
    };
    std::stable_sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
        return CompareCollated(nameOf(a), nameOf(b)) < 0;
    });
    EXPECT_EQ(NameOrder(records, std::span<const char>(names.data(), names.size())), expected);
}

// A process that may start no thread (its user at the limit of processes) still gets the order of
// a long list of names, sorted on its one thread, instead of ending on the refused thread.
TEST(OrderTest, NameOrderWithoutThreadsToBeHad) {
    std::string names;
    std::vector<TAddressRecord> records;
    for (int i = 0; i < 70000; ++i) {
        TAddressRecord r{};
        r.NameOffset = static_cast<std::int32_t>(names.size());
        names += std::to_string((i * 7919) % 70000);
        names += '\0';
        records.push_back(r);
    }
    const TRunWithoutThreads run = RunWithoutThreads([&] {
        const std::vector<std::int32_t> order =
            NameOrder(records, std::span<const char>(names.data(), names.size()));
        return order.size() == records.size() &&
               std::is_sorted(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
                   return CompareCollated(names.data() + records[static_cast<std::size_t>(a)].NameOffset,
                                          names.data() + records[static_cast<std::size_t>(b)].NameOffset) < 0;
               });
    });
    if (run.Skipped)
        GTEST_SKIP() << run.Why;
    EXPECT_TRUE(run.Passed) << run.Why;
}

TEST(OrderTest, RussianAlphabeticalAndNaturalHouseOrder) {
    struct Pair {
        const char* before;
        const char* after;
    };
    const Pair names[] = {
        {"АБРАМОВ", "ЁЛКИН"},  // Ё is not before А
        {"ЁЛКИН", "ЖУКОВ"},    // but beside Е
        {"ЁЖИКОВ", "ЕЖОВ"},    // weighing as Е
        {"ЕЖ", "ЁЖ"},          // and after Е only between otherwise equal texts
        {"ИВАНОВ И.И.", "ИВАНОВА А.А."},
        {"ЯКОВЛЕВ", "ЯКОВЛЕВА"},
        {"1-Я ЛИНИЯ", "АВТОМИР"},  // signs and digits first
        {"ZETA", "АЛЬФА"},         // Latin before Cyrillic
        {"ааа", "ББ"},             // case counts only between otherwise equal texts
        {"ББ", "бб"},
    };
    for (const Pair& p : names) {
        std::string a = Cp1251(p.before), b = Cp1251(p.after);
        EXPECT_LT(CompareCollated(a, b), 0) << p.before << " < " << p.after;
        EXPECT_GT(CompareCollated(b, a), 0) << p.after << " > " << p.before;
    }
    EXPECT_EQ(CompareCollated(Cp1251("ЁЖ"), Cp1251("ЁЖ")), 0);

    const Pair houses[] = {
        {"2", "10"},    {"9", "33-А"}, {"33", "33-А"}, {"33-А", "33-Б"},
        {"10-А", "11"}, {"", "1"},     {"02", "2"},  // equal value: told apart by their bytes, so the order
                                                     // is total
    };
    for (const Pair& p : houses) {
        std::string a = Cp1251(p.before), b = Cp1251(p.after);
        EXPECT_LT(CompareHouses(a, b), 0) << p.before << " < " << p.after;
        EXPECT_GT(CompareHouses(b, a), 0) << p.after << " > " << p.before;
    }
}

TEST(OrderTest, TiesGoByApartmentThenRecordNumber) {
    const std::vector<std::string> streets = {Cp1251("Мира"), Cp1251("Ленина")};
    const std::vector<TAddressRecord> records = {
        MakeRecord(0, 2, "5", 5, 0, 2),   // 0
        MakeRecord(0, 0, "5", -1, 0, 2),  // 1
        MakeRecord(0, 0, "5", 5, 0, 2),   // 2
        MakeRecord(0, 0, "5", 1, 0, 1),   // 3: Мира comes after Ленина
        MakeRecord(0, 9, "5", 1, 0, 9),   // 4: no line, an empty street name; a name outside the file
    };
    EXPECT_EQ(AddressOrder(records, streets), (std::vector<std::int32_t>{4, 1, 0, 2, 3}));
    const std::string names("B\0A\0", 4);
    // Offsets 0 and 2 hold B and A; record 4's offset lies outside and counts as an empty name.
    EXPECT_EQ(NameOrder(records, names), (std::vector<std::int32_t>{4, 0, 1, 2, 3}));
}

}  // namespace
