// build on the shapes a person's own list comes in: each either builds (and find lists what it
// holds) or is refused in a few lines that say the way out, with nothing written.
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace {

struct TShape {
    const char* what;
    std::string csv;
    std::vector<std::string> options;
    int exit;
    std::string err;    // stderr whole
    std::string found;  // find --phone 0 after a build that succeeded
};

TRun BuildShape(const fs::path& out, const TShape& c) {
    std::vector<std::string> args{"build", "--out", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-");
    return Cli(args, {}, c.csv);
}

const std::string kHeader = "phone,name,street,house,kvart,index\n";
const std::string kStdin = "(standard input)";

}  // namespace

TEST(CsvShapesTest, EachShapeBuildsOrIsRefusedInItsOwnWords) {
    const TShape cases[] = {
        {"phones with country and area codes, cut to their last 7 digits",
         kHeader + "+7 (343) 371-23-45,A,S,1,1,1\n8 (343) 371-23-46,B,S,1,1,1\n12-34-56,C,S,1,1,1\n",
         {"--phone-digits", "7"},
         0,
         kStdin + ": 2 phone(s) shortened to their last 7 digits\n" + kStdin +
             ": phones of up to 7 digits; the browser's phone field takes 7 (000-00-00) for this directory\n",
         "123456\tC\tS\t1\t1\t1\n3712345\tA\tS\t1\t1\t1\n3712346\tB\tS\t1\t1\t1\n"},
        {"a country code without --phone-digits",
         kHeader + "+7 (343) 371-23-45,A,S,1,1,1\n",
         {},
         1,
         kStdin + ":2: the phone \"+7 (343) 371-23-45\" begins with \"+\", a country code: the file format "
                  "holds a "
                  "phone as a number up to 2147483647; --phone-digits N keeps the last N digits (5 to 10), "
                  "such as "
                  "7 for a city number; this one's last 9 fit\n"
                  "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"the area code written as the refusal advised, still too long",
         kHeader + "(343) 371-23-45,A,S,1,1,1\n",
         {},
         1,
         kStdin +
             ":2: the phone \"(343) 371-23-45\" is larger than 2147483647, the largest phone the file format "
             "holds; --phone-digits N keeps the last N digits (5 to 10), such as 7 for a city number; this "
             "one's last 9 fit\n"
             "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"cut to ten digits and still too large",
         kHeader + "+7 (343) 371-23-45,A,S,1,1,1\n",
         {"--phone-digits", "10"},
         1,
         kStdin +
             ":2: the phone \"+7 (343) 371-23-45\" is larger than 2147483647 in its last 10 digits, the "
             "largest phone the file format holds; --phone-digits N keeps the last N digits (5 to 10), such "
             "as 7 for a city number; this one's last 9 fit\n"
             "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"extensions, each refused as one",
         kHeader + "371-23-45 доб. 12,A,S,1,1,1\n371-23-45 ext 7,B,S,1,1,1\n371-23-45 #12,C,S,1,1,1\n",
         {},
         1,
         kStdin +
             ": 3 lines have a phone with an extension (such as \"371-23-45 доб. 12\" at line 2): write the "
             "number alone (the name may hold the extension)\n" +
             kStdin +
             ":2: the phone \"371-23-45 доб. 12\" has an extension (\"доб. 12\"): the file format holds a "
             "phone as one number\n" +
             kStdin +
             ":3: the phone \"371-23-45 ext 7\" has an extension (\"ext 7\"): the file format holds a phone "
             "as one number\n" +
             kStdin +
             ":4: the phone \"371-23-45 #12\" has an extension (\"#12\"): the file format holds a phone as "
             "one "
             "number\n"
             "3 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"a word that is no extension stays no number",
         kHeader + "371-23-45 доб,A,S,1,1,1\n",
         {},
         1,
         kStdin +
             ":2: the phone \"371-23-45 доб\" is not a number (digits, with spaces, \"-\", \"(\" and \")\" "
             "among them)\n"
             "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"short titles, the optional columns absent said in one line",
         "тел;ФИО;ул;д\n22-22-22;Петров;Мира пр-т;7\n",
         {},
         0,
         kStdin + ": read as UTF-8, separated by ';'\n" + kStdin +
             ": no kvart column: every apartment is 0; no index column: every index is 0\n",
         "222222\tПЕТРОВ\tМира пр-т\t7\t0\t0\n"},
        {"корп. stays a column of no known name",
         "тел.;имя;ул.;дом;корп.;кв.\n22-22-22;Петров;Мира пр-т;7;2;5\n",
         {},
         0,
         kStdin + ": read as UTF-8, separated by ';'\n" + kStdin +
             ": a column of no known name ignored: \"корп.\"\n" + kStdin +
             ": no index column: every index is 0\n",
         "222222\tПЕТРОВ\tМира пр-т\t7\t5\t0\n"},
        {"a title whose comma split it in two",
         "Телефон,Имя, организация,Улица\n1,A,S\n",
         {},
         1,
         kStdin + ":1: the title \"Имя, организация\" is split by its comma into two columns: put it in "
                  "double quotes, or separate the fields with another character (--delimiter)\n"
                  "1 line(s) cannot be stored; nothing was written.\n",
         ""},
    };
    TTempDir dir;
    for (const TShape& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir / "out";
        TRun r = BuildShape(out, c);
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_EQ(r.Err, c.err);
        if (c.exit == 0) {
            EXPECT_EQ(Cli({"find", "--dir", out.string(), "--phone", "0"}).Out, c.found);
            fs::remove_all(out);
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// A list of a million lines with the same fault, and of every kind of fault at once: stderr stays
// a few lines a kind, the way out first, and under 100 lines in all.
TEST(CsvShapesTest, RefusalsAreSummedUpByKind) {
    std::string csv = kHeader;
    for (int i = 0; i < 100000; ++i)
        csv += std::to_string(100000 + i) + ",A,S,1,1,620014\n";
    TTempDir dir;
    TRun r = Cli({"build", "--out", (dir / "out").string(), "-"}, {}, csv);
    EXPECT_EQ(r.Exit, 1);
    const std::vector<std::string> lines = Lines(r.Err);
    ASSERT_EQ(lines.size(), 13u) << r.Err;
    EXPECT_EQ(lines[0],
              kStdin + ": 100000 lines have an index beyond -32768 to 32767, the range the file format "
                       "holds (such as \"620014\" at line 2): --index-digits 4 keeps the last 4 digits of "
                       "a longer one");
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(
            lines[static_cast<std::size_t>(i)],
            kStdin + ":" + std::to_string(i + 1) +
                ": the index \"620014\" is not a number from -32768 to 32767, the range the file format "
                "holds");
    EXPECT_EQ(lines[11],
              kStdin + ": 99990 more like these, at lines 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, ...");
    EXPECT_EQ(lines[12], "100000 line(s) cannot be stored; nothing was written.");
    EXPECT_FALSE(fs::exists(dir / "out"));

    // Every kind of fault a record can have, many times over: each kind keeps its summary line.
    csv = kHeader;
    const std::string faults[] = {
        "x,A,S,1,1,1",      "+7 1,A,S,1,1,1",  "99999999999,A,S,1,1,1", "1 доб. 2,A,S,1,1,1",
        "1,A\xFF,S,1,1,1",  "1,A,S\xFF,1,1,1", "1,A,S,1\xFF,1,1",       "1,A,S,1234567890,1,1",
        "1,A,S,1,x,1",      "1,A,S,1,99999,1", "1,A,S,1,1,x",           "1,A,S,1,1,-99999",
        "1,A,S,1,1,620014", "1,A,S",           "1,\"A\"x,S,1,1,1",      "1,😀,S,1,1,1",
        "1,A,😀,1,1,1",      "1,A,S,😀,1,1"};
    for (int i = 0; i < 50; ++i)
        for (const std::string& f : faults)
            csv += f + "\n";
    r = Cli({"build", "--out", (dir / "out").string(), "--encoding", "utf-8", "-"}, {}, csv);
    EXPECT_EQ(r.Exit, 1);
    const std::vector<std::string> all = Lines(r.Err);
    EXPECT_LT(all.size(), 100u) << r.Err;
    const std::size_t summaries =
        static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [](const std::string& l) {
            return l.find(" lines have ") != std::string::npos;
        }));
    EXPECT_EQ(summaries, std::size(faults)) << r.Err;
    EXPECT_EQ(all.back(), "900 line(s) cannot be stored; nothing was written.");
    EXPECT_FALSE(fs::exists(dir / "out"));
}
