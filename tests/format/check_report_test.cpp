// The report of check: every finding declared is reported where it was declared, without being
// listed again, and only when it occurred.
#include "format/invariants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

TEST(CheckReport, FindingsInTheOrderDeclaredEachOnceAndOnlyWhenTheyOccur) {
    TCheckReport report;
    TCheckReport::TKind& first = report.Kind("first");
    report.Line("a line of its own");
    TCheckReport::TKind& never = report.Kind("never");
    TCheckReport::TKind& positions = report.Kind("at positions", "positions");
    // Declared after others were: the ones before stay where they are.
    TCheckReport::TKind& last = report.Kind("last");
    last.Add(9);
    for (int at = 0; at < 7; ++at)
        first.Add(at, at == 1 ? "detail" : "");
    positions.Add(3);
    (void)never;
    EXPECT_EQ(report.Lines(), (std::vector<std::string>{
                                  "first: 7 (records 0, 1 (detail), 2, 3, 4, ...)",
                                  "a line of its own",
                                  "at positions: 1 (positions 3)",
                                  "last: 1 (records 9)",
                              }));
    EXPECT_TRUE(TCheckReport().Lines().empty());
}

// A kind the records' judgement declares is reported without a list of its own to join.
TEST(CheckReport, EachKindOfTheRecordsAndOfAnIndexIsReported) {
    TAddressRecord bad{};
    bad.NameOffset = 99;
    bad.Street = 5;
    std::memset(bad.House, 'X', sizeof bad.House);
    const std::vector<TAddressRecord> records{bad};
    const char names[] = {'A'};
    TCheckReport report;
    RecordFindings(records, std::span<const char>(names), 1, report);
    const std::int32_t entries[] = {0, 0, 7};
    IndexFindings("Address.ina", 8, entries, 3, report);
    EXPECT_EQ(report.Lines(), (std::vector<std::string>{
                                  "name offsets outside Address.dbn: 1 (records 0 (offset 99))",
                                  "houses without a NUL in their 10 bytes: 1 (records 0)",
                                  "street numbers without a line in Address.dbs: 1 (records 0 (street 5))",
                                  "Address.ina: 8 bytes, 12 expected (4 for each of 3 records)",
                                  "Address.ina: entries outside 0 to 2: 1 (positions 2 (entry 7))",
                                  "Address.ina: records repeated in the order: 1 (records 0)",
                                  "Address.ina: records missing from the order: 2 (records 1, 2)",
                              }));
}

}  // namespace
