// The CSV reader called directly: the header, what its messages name, and fields far longer than any
// real one.

#include "producer/csv_directory.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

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

// Names longer than a small block of the table's texts, between short ones: each kept whole.
TEST(CsvReader, NamesOfAnyLengthAreKeptWhole) {
    const std::size_t lengths[] = {3, 5000, 7, 20'000, 70'000, 1, 131'072, 2};
    std::string text = "phone,name,street,house,kvart,index\n";
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        text +=
            std::to_string(i + 1) + "," + std::string(lengths[i], static_cast<char>('A' + i)) + ",S,1,1,1\n";
    TCsvDirectory csv = ParseDirectoryCsv(text);
    ASSERT_TRUE(csv.Errors.empty()) << csv.Errors[0].Message;
    ASSERT_EQ(csv.Entries.size(), std::size(lengths));
    for (std::size_t i = 0; i < std::size(lengths); ++i)
        EXPECT_EQ(csv.Entries[i].Name, std::string(lengths[i], static_cast<char>('A' + i))) << lengths[i];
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

// The header names the columns in any order, by English names or Russian titles, case and blanks
// ignored; a column of no known name is ignored, and the delimiter is the one that splits the header.
TEST(CsvReader, HeaderNamesTheColumnsAndChoosesTheDelimiter) {
    constexpr int n = kNoColumn;
    struct Case {
        std::string text;
        char delimiter;  // as found
        std::array<int, kColumnCount> columns;
        std::vector<std::string> ignored;
        std::string record;  // phone|name|street|house|kvart|index of the one line
    } cases[] = {
        {"phone,name,street,house,kvart,index\n1,a,S,2,3,4\n", ',', {0, 1, 2, 3, 4, 5}, {}, "1|A|S|2|3|4"},
        {"№ телефона;Имя, организация;Улица;Дом;Кварт;Индекс\r\n1;a;S;2;3;4\r\n",
         ';',
         {0, 1, 2, 3, 4, 5},
         {},
         "1|A|S|2|3|4"},
        {"Phone\tNAME\tStreet\tHouse\tKvart\tIndex\n1\ta\tS\t2\t3\t4\n",
         '\t',
         {0, 1, 2, 3, 4, 5},
         {},
         "1|A|S|2|3|4"},
        {"street,e-mail,phone,name\nS,a@b,1,a\n", ',', {2, 3, 0, n, n, n}, {"e-mail"}, "1|A|S||0|0"},
        {"  ТЕЛЕФОН ; фио;  ул. ;кв.;почтовый   индекс;заметка\n1;a;S;3;4;x\n",
         ';',
         {0, 1, 2, n, 3, 4},
         {"заметка"},
         "1|A|S||3|4"},
        {"Телефон,Фамилия,Улица,Номер дома,Квартира,\n1,a,S,2,3,\n",
         ',',
         {0, 1, 2, 3, 4, n},
         {""},
         "1|A|S|2|3|0"},
        {"\"телефон\";\"Имя, организация\";\"Улица\"\n1;a;S\n", ';', {0, 1, 2, n, n, n}, {}, "1|A|S||0|0"},
        {"\xEF\xBB\xBFphone\tname\tstreet\n1\ta\tS\n", '\t', {0, 1, 2, n, n, n}, {}, "1|A|S||0|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TCsvDirectory csv = ParseDirectoryCsv(c.text);
        ASSERT_TRUE(csv.Errors.empty()) << csv.Errors[0].Message;
        EXPECT_EQ(csv.Header.Delimiter, c.delimiter);
        EXPECT_EQ(csv.Header.Columns, c.columns);
        EXPECT_EQ(csv.Header.Ignored, c.ignored);
        ASSERT_EQ(csv.Entries.size(), 1u);
        const TCsvEntry& e = csv.Entries[0];
        EXPECT_EQ(std::to_string(e.Phone) + "|" + e.Name + "|" + e.Street + "|" + e.House + "|" +
                      std::to_string(e.Kvart) + "|" + std::to_string(e.PostIndex),
                  c.record);
    }
}

// Every refusal names its line, the field, why, and the limit of the file format or the way out.
TEST(CsvReader, RefusalsNameTheLineTheLimitAndTheWayOut) {
    const std::string header = "phone,name,street,house,kvart,index\n";
    struct Case {
        std::string text;
        TCsvOptions options;
        std::int64_t line;
        std::string message;
    } cases[] = {
        {"name,street\nA,S\n",
         {},
         1,
         "the header line names no phone column: head it phone or \"№ телефона\" (or \"телефон\"...)"},
        {"телефон;имя\n1;A\n",
         {},
         1,
         "the header line names no street column: head it street or \"Улица\" (or \"ул.\"...)"},
        {header,
         {.Delimiter = ';'},
         1,
         "the header line names no column: head them phone,name,street,house,kvart,index (phone, name and "
         "street at least), or \"№ телефона\", \"Имя, организация\", \"Улица\"...; the header is one field: "
         "are "
         "the fields separated by ','? (--delimiter, or leave it out)"},
        {"1,A,S,1,1,1\n", {}, 1, "the header line names no column: head them"},
        {"phone|name|street\n1|A|S\n",
         {},
         1,
         "the header line names no column: head them phone,name,street,house,kvart,index (phone, name and "
         "street at least), or \"№ телефона\", \"Имя, организация\", \"Улица\"...; the header is one field: "
         "give the character between fields with --delimiter"},
        {"phone,name,street,телефон\n1,A,S,2\n",
         {},
         1,
         "the columns \"phone\" and \"телефон\" both head the phone column; keep one of them"},
        {"", {}, 1, "the header line is missing: the first line names the columns, such as " + HeaderLine()},
        {header + "1,A,S,1,1\n", {}, 2, "6 fields expected, as in the header line, 5 found"},
        {header + "12-3x,A,S,1,1,1\n",
         {},
         2,
         "the phone \"12-3x\" is not a number (digits, with spaces, \"-\", \"(\" and \")\" among them)"},
        {header + "+7 (343) 371-23-45,A,S,1,1,1\n",
         {},
         2,
         "the phone \"+7 (343) 371-23-45\" begins with \"+\", a country code: the file format holds a phone "
         "as a number up to 2147483647"},
        {header + "8 (343) 371-23-45,A,S,1,1,1\n",
         {},
         2,
         "the phone \"8 (343) 371-23-45\" is larger than 2147483647, the largest phone the file format "
         "holds"},
        {header + "1,A,S,1234567890,1,1\n",
         {},
         2,
         "the house \"1234567890\" is longer than 9 bytes, the most the file format holds"},
        {header + "1,A,S,1,32768,1\n",
         {},
         2,
         "the apartment \"32768\" is not a number from -32768 to 32767, the range the file format holds"},
        {header + "1,A,S,1,1,620014\n",
         {},
         2,
         "the index \"620014\" is not a number from -32768 to 32767, the range the file format holds"},
        {header + "1,A,S,1,1,-620014\n",
         {.IndexDigits = 3},
         2,
         "the index \"-620014\" is not a number from -32768 to 32767, the range the file format holds"},
        {header + "1,\xD0,S,1,1,1\n", {}, 2, "the name is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TCsvDirectory csv = ParseDirectoryCsv(c.text, c.options);
        ASSERT_EQ(csv.Errors.size(), 1u);
        EXPECT_EQ(csv.Errors[0].Line, c.line);
        EXPECT_EQ(csv.Errors[0].Message.substr(0, c.message.size()), c.message);
        EXPECT_TRUE(csv.Entries.empty());
    }
}

// Phones as people write them, and indexes cut to their last digits only when asked.
TEST(CsvReader, PhonesWithBlanksAndBracketsAndIndexesCutWhenAsked) {
    struct Case {
        std::string phone, index;
        int indexDigits;
        std::int32_t storedPhone;
        std::int16_t storedIndex;
        std::int64_t shortened;
    } cases[] = {
        {"371 23 45", "620014", 4, 3712345, 14, 1},
        {"(343) 71-23-45", "620075", 3, 343712345, 75, 1},
        {"12-34-56", "6240", 4, 123456, 6240, 0},
        {" 2147483647 ", "-32768", 0, 2147483647, -32768, 0},
        {"0", "32767", 2, 0, 67, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone + " " + c.index);
        TCsvDirectory csv = ParseDirectoryCsv(
            "phone,name,street,index\n" + c.phone + ",A,S," + c.index + "\n", {.IndexDigits = c.indexDigits});
        ASSERT_TRUE(csv.Errors.empty()) << csv.Errors[0].Message;
        ASSERT_EQ(csv.Entries.size(), 1u);
        EXPECT_EQ(csv.Entries[0].Phone, c.storedPhone);
        EXPECT_EQ(csv.Entries[0].PostIndex, c.storedIndex);
        EXPECT_EQ(csv.ShortenedIndexes, c.shortened);
    }
}
