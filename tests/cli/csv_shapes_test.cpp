// build on the shapes a person's own list comes in: each either builds (and find lists what it
// holds) or is refused in a few lines that say the way out, with nothing written.
#include "directory/win1251.h"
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

std::vector<std::string> FiveFiles(const fs::path& dir) {
    std::vector<std::string> bytes;
    for (const char* f : {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"})
        bytes.push_back(ReadBytes(dir / f));
    return bytes;
}

TRun BuildShape(const fs::path& out, const TShape& c) {
    std::vector<std::string> args{"build", "--out", out.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-");
    return Cli(args, {}, c.csv);
}

const std::string kHeader = "phone,name,street,house,kvart,index\n";
const std::string kStdin = "(standard input)";

// The UTF-16 (little-endian) of a UTF-8 text of the Basic Multilingual Plane.
std::string Utf16Le(std::string_view utf8) {
    std::string out;
    for (char16_t c : Utf8ToUtf16(utf8)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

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
        {"a title and a date above the header, found and skipped",
         "Справочник \"Ромашки\"\nна 1 января;;\nтел;ФИО;ул\n22-22-22;Петров;Мира пр-т\n",
         {},
         0,
         kStdin + ": read as UTF-8, separated by ';'\n" + kStdin +
             ": the header is line 3; the 2 lines above it skipped\n" + kStdin +
             ": no house column: every house is empty; no kvart column: every apartment is 0; no index "
             "column: every index is 0\n",
         "222222\tПЕТРОВ\tМира пр-т\t\t0\t0\n"},
        {"the header's line given",
         "phone,name\n\nphone,name,street,house,kvart,index\n1,A,S,1,1,1\n",
         {"--header-line", "3"},
         0,
         kStdin + ": the header is line 3; the 2 lines above it skipped\n",
         "1\tA\tS\t1\t1\t1\n"},
        {"rows of nothing but delimiters and blanks, skipped like blank lines",
         kHeader + "1,A,S,1,1,1\n,,,,,\n , ,\t,,,\n\n2,B,S,1,1,1\n,,,\n",
         {},
         0,
         kStdin + ": 3 line(s) of nothing but delimiters and blanks skipped\n",
         "1\tA\tS\t1\t1\t1\n2\tB\tS\t1\t1\t1\n"},
        {"Excel's Unicode text: UTF-16 after its byte-order mark, TAB between fields",
         std::string("\xFF\xFE", 2) + Utf16Le("phone\tname\tstreet\tдом\r\n1\tИванов\tЛенина ул.\t3а\r\n"),
         {},
         0,
         kStdin + ": read as UTF-16, separated by TAB\n" + kStdin +
             ": no kvart column: every apartment is 0; no index column: every index is 0\n",
         "1\tИВАНОВ\tЛенина ул.\t3А\t0\t0\n"},
        {"UTF-8 but for one place, named and not read as Windows-1251",
         kHeader + "1,Иванов,Ленина ул.,1,1,1\n2,Caf\xE9,Мира пр-т,1,1,1\n3,Петров,Мира пр-т,1,1,1\n",
         {},
         1,
         kStdin + ":3: not valid UTF-8 at line 3 (the byte \\xE9), the rest is UTF-8: 1 such place(s) in "
                  "all; mend "
                  "those places (or a Windows-1251 file is read with --encoding cp1251)\n"
                  "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"UTF-8 cut inside its last character",
         kHeader + "1,Иванов,Ленина ул.,1,1,1\n2,Петров,Ми\xD1",
         {},
         1,
         kStdin + ":3: the file ends inside a UTF-8 character: it was cut short; write the file again whole\n"
                  "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"cut inside a quoted field",
         kHeader + "1,A,S,1,1,1\n2,\"Петр",
         {},
         1,
         kStdin + ":3: a quoted field is never closed: the file ends inside it; close the quote, or double a "
                  "quote "
                  "inside the field; a file cut short is written again whole\n"
                  "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"CR-only line ends: each fault at its own line",
         "phone,name,street\r1,A,S\r2,B,S\rx,C,S\r4,D,S\r",
         {},
         1,
         kStdin +
             ":4: the phone \"x\" is not a number (digits, with spaces, \"-\", \"(\" and \")\" among them)\n"
             "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"an empty street stored last, said",
         "phone,name,street\n1,A,\n2,B,Абрикосовая ул.\n3,C,\n",
         {},
         0,
         kStdin +
             ": no house column: every house is empty; no kvart column: every apartment is 0; no index "
             "column: every index is 0\n" +
             kStdin + ": 2 record(s) with no street, under the empty last line of the street list\n",
         "1\tA\t\t\t0\t0\n2\tB\tАбрикосовая ул.\t\t0\t0\n3\tC\t\t\t0\t0\n"},
        {"one address column, split in its common forms, the street type after the name",
         "Телефон;ФИО;Адрес\n"
         "22-22-21;Иванов;ул. Ленина, д. 33а, кв. 5\n"
         "22-22-22;Петров;Ленина ул., 33а-5\n"
         "22-22-23;Сидоров;пр-т Мира 12/1, кв 45\n"
         "22-22-24;Козлов;620014, г. Екатеринбург, улица Мира, дом 7\n"
         "22-22-25;Орлов;Мира пр-т, 33-а\n",
         {},
         0,
         kStdin + ": read as UTF-8, separated by ';'\n" + kStdin + ": no index column: every index is 0\n" +
             kStdin + ": the address column split into the street, the house and the apartment\n" + kStdin +
             ": 3 street(s) written type first stored with the type after the name, as the directory writes "
             "them (\"Ленина ул.\"); --streets as-written keeps them as written\n",
         "222221\tИВАНОВ\tЛенина ул.\t33А\t5\t0\n222222\tПЕТРОВ\tЛенина ул.\t33А\t5\t0\n"
         "222223\tСИДОРОВ\tМира пр-т\t12/1\t45\t0\n222224\tКОЗЛОВ\tМира ул.\t7\t0\t0\n"
         "222225\tОРЛОВ\tМира пр-т\t33-А\t0\t0\n"},
        {"an address that does not split",
         "phone;name;address\n1;A;где-то там, за рекой, 5, 6\n",
         {},
         1,
         kStdin + ": read as UTF-8, separated by ';'\n" + kStdin +
             ":2: the address \"где-то там, за рекой, 5, 6\" does not split into a street, a house and an "
             "apartment; write it as \"ул. Ленина, д. 33а, кв. 5\", or give the street, the house and the "
             "apartment columns of their own\n"
             "1 line(s) cannot be stored; nothing was written.\n",
         ""},
        {"a street column's types kept as written when asked",
         "phone,name,street\n1,A,ул. Ленина\n2,B,Улан-Удэнская ул.\n",
         {"--streets", "as-written"},
         0,
         kStdin + ": no house column: every house is empty; no kvart column: every apartment is 0; no index "
                  "column: every index is 0\n",
         "1\tA\tул. Ленина\t\t0\t0\n2\tB\tУлан-Удэнская ул.\t\t0\t0\n"},
        {"Windows-1251 asked for a UTF-8 file",
         kHeader + "1,A,Мира,1,1,1\n",
         {"--encoding", "cp1251"},
         0,
         kStdin + ": read as Windows-1251 as asked, though it is UTF-8 throughout: leave out --encoding to "
                  "read it "
                  "as UTF-8\n",
         "1\tA\tРњРёСЂР°\t1\t1\t1\n"},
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
            // Its export builds again to the same five files (streets kept as written stay so only
            // when asked again).
            const TRun exported = Cli({"export", "--dir", out.string()});
            std::vector<std::string> again{"build", "--out", (dir / "again").string(), "-"};
            if (std::find(c.options.begin(), c.options.end(), "as-written") != c.options.end())
                again.insert(again.begin() + 1, {"--streets", "as-written"});
            ASSERT_EQ(Cli(again, {}, exported.Out).Exit, 0);
            EXPECT_EQ(FiveFiles(dir / "again"), FiveFiles(out));
            fs::remove_all(dir / "again");
            fs::remove_all(out);
        } else {
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// No street is the last line of the street list, so that the dialog's first street is a real one.
TEST(CsvShapesTest, AnEmptyStreetIsTheStreetListsLastLine) {
    TTempDir dir;
    ASSERT_EQ(Cli({"build", "--out", (dir / "out").string(), "-"}, {},
                  "phone,name,street\n1,A,\n2,B,Мира\n3,C,Абрикосовая\n")
                  .Exit,
              0);
    EXPECT_EQ(ReadBytes(dir / "out" / "Address.dbs"), Cp1251("Абрикосовая\r\nМира\r\n\r\n"));
    EXPECT_EQ(Cli({"find", "--dir", (dir / "out").string(), "--street", "Абрикосовая"}).Out,
              "3\tC\tАбрикосовая\t\t0\t0\n");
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
