// The delimiter a header chooses when no delimiter splits it better than another: the first of
// comma, semicolon and TAB. Only a message shows which one was taken, so a tie given to another
// would pass every test that reads the records.

#include "producer/csv_directory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CsvDelimiter, ATieGoesToTheFirstOfCommaSemicolonAndTab) {
    struct Case {
        std::string text;
        char delimiter;
    } cases[] = {
        {"phone\n1\n", ','},                    // one known name, no delimiter in it
        {"заметка\nx\n", ','},                  // one field of no known name
        {"\"phone;name\tstreet\"\n1\n", ','},   // every delimiter inside one quoted field
        {"phone;name\tstreet\n1;a\tS\n", ';'},  // semicolon and TAB each split off one known name
        {"phone\tname;street\n1\ta;S\n", ';'},  // the same, the other way round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(ParseDirectoryCsv(c.text).Header.Delimiter, c.delimiter);
    }
}

}  // namespace
