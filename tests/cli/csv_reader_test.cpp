// The CSV reader called directly: what its messages name, and fields far longer than any real one.

#include "producer/csv_directory.h"

#include <gtest/gtest.h>

#include <random>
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

// A whole line without quotes is split by the reader itself, any other by libcsv; a text fed one
// byte at a time goes to libcsv nearly whole. Both read random lines of quotes, CRs, delimiters,
// NULs, blanks, repeated and misspelled texts alike: the same records, lines and messages.
TEST(CsvReader, LinesSplitWithoutLibcsvReadAsLibcsvReadsThem) {
    const std::string fields[] = {"",
                                  "1",
                                  "12-34",
                                  "x1",
                                  "иванов",
                                  "ИВАНОВ",
                                  "Ёж",
                                  " ",
                                  "\"q\"",
                                  "\"a,b\"",
                                  "\"x\ny\"",
                                  "\"a\nb,c\nd\"",
                                  "x\"y",
                                  "\"\"",
                                  "a\tb",
                                  "33-а",
                                  "1234567890",
                                  "-5",
                                  ";",
                                  "\xD0",
                                  std::string("\0z", 2),
                                  "\xF0\x9F\x98\x80"};
    const std::string ends[] = {"\n", "\n", "\n", "\r\n", "\r", "\r\r\n", ",\n", "\n\n"};
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        const char delimiter = round % 3 == 0 ? ';' : ',';
        std::string text = round % 17 == 0 ? "" : std::string("phone,name,street,house,kvart,index\n");
        if (delimiter == ';')
            std::replace(text.begin(), text.end(), ',', ';');
        for (int line = 0, lines = 1 + static_cast<int>(random() % 12); line < lines; ++line) {
            const int count = random() % 4 == 0 ? static_cast<int>(random() % 8) : 6;
            for (int f = 0; f < count; ++f) {
                if (f > 0)
                    text += delimiter;
                text += f == 0 && random() % 2 ? std::to_string(random() % 1000)
                                               : fields[random() % std::size(fields)];
            }
            if (line + 1 < lines || random() % 2)
                text += ends[random() % std::size(ends)];
        }
        SCOPED_TRACE(testing::PrintToString(text));
        const TCsvDirectory whole = ParseDirectoryCsv(text, {.Delimiter = delimiter});
        TCsvDirectoryParser parser({.Delimiter = delimiter});
        for (char c : text)
            parser.Feed(std::string_view(&c, 1));
        const TCsvDirectory bytes = parser.Finish();
        ASSERT_EQ(whole.Entries.size(), bytes.Entries.size());
        for (std::size_t i = 0; i < whole.Entries.size(); ++i) {
            const TCsvEntry &a = whole.Entries[i], &b = bytes.Entries[i];
            EXPECT_EQ(std::tie(a.Line, a.Phone, a.Name, a.Street, a.House, a.Kvart, a.PostIndex),
                      std::tie(b.Line, b.Phone, b.Name, b.Street, b.House, b.Kvart, b.PostIndex));
        }
        ASSERT_EQ(whole.Errors.size(), bytes.Errors.size());
        for (std::size_t i = 0; i < whole.Errors.size(); ++i)
            EXPECT_EQ(std::tie(whole.Errors[i].Line, whole.Errors[i].Message),
                      std::tie(bytes.Errors[i].Line, bytes.Errors[i].Message));
    }
}
