// The CSV reader called directly: what its messages name, and fields far longer than any real one.

#include "tools/csv_directory.h"

#include <gtest/gtest.h>

#include <string>

TEST(CsvReader, ACharacterWindows1251CannotHoldIsNamedByItsCodePoint) {
    struct Case {
        std::string name, code;
    } cases[] = {
        {"日本", "(U+65E5)"},
        {"A😀", "(U+1F600)"},  // outside the Basic Multilingual Plane: one code point, not half a pair
        {"\xF4\x8F\xBF\xBF", "(U+10FFFF)"},
    };
    for (const Case& c : cases) {
        TCsvDirectory csv =
            ParseDirectoryCsv("phone,name,street,house,kvart,index\n1," + c.name + ",S,1,1,1\n");
        ASSERT_EQ(csv.Errors.size(), 1u) << c.name;
        EXPECT_EQ(csv.Errors[0].Message, "the name holds a character Windows-1251 cannot hold " + c.code);
    }
}

// One field of 10 MB, quoted and across lines, and one unquoted: each read whole, as any other field.
TEST(CsvReader, TenMegabyteFieldsAreReadWhole) {
    const std::string huge(10'000'000, 'A');
    const std::string header = "phone,name,street,house,kvart,index\n";
    const std::string quoted = "1,\"" + huge + "\n" + huge + "\",S,1,1,1\n";
    const std::string plain = "2," + huge + ",S,1,1,1\n";
    TCsvDirectory csv = ParseDirectoryCsv(header + quoted + plain);
    ASSERT_TRUE(csv.Errors.empty()) << csv.Errors[0].Message;
    ASSERT_EQ(csv.Entries.size(), 2u);
    EXPECT_EQ(csv.Entries[0].Name, huge + " " + huge);  // the line break stored as the space listings show
    EXPECT_EQ(csv.Entries[1].Name, huge);
    EXPECT_EQ(csv.Entries[1].Line, 4);
}
