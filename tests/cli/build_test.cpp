// build: the file order by phone number, the alphabetical street list, the names in order of first
// use, the round trip through export, the CSV's other dialects, and the five files replaced whole.
#include "directory/directory_store.h"
#include "directory/win1251.h"
#include "output/record_text.h"
#include "producer/csv_directory.h"
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kFiles[] = {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"};
const std::string kHeader = "phone,name,street,house,kvart,index\n";

// The five files as a folder's names show them; a missing one is "<missing>".
std::vector<std::string> FiveFiles(const fs::path& dir) {
    std::vector<std::string> bytes;
    for (const char* f : kFiles)
        bytes.push_back(fs::exists(dir / f) ? ReadBytes(dir / f) : "<missing>");
    return bytes;
}

TRun Build(const fs::path& out, const std::string& csv, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"build", "--out", out.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-");
    return Cli(args, {}, csv);
}

// Quoted fields, Cyrillic, repeated phones, names and streets, streets in mixed case and with Ё.
const std::string kCity = kHeader + "33-33-33,\"Иванов, Иван И.\",Ленина ул.,33-а,5,14\n"
                                    "11-11-11,\"Ёжиков \"\"младший\"\"\",\"Мира, пр-т\",2,,\n"
                                    "22-22-22,Ежов А.А.,ленина ул.,10,3,-14\n"
                                    "11-11-11,Ежов А.А.,Ёлочная ул.,1,1,1\n"
                                    "44-44-44,\"Иванов, Иван И.\",Елочная ул.,7,,\n"
                                    "11-11-11,Абрамов\tБ.,Ленина ул.,33,2,14\n"
                                    "20-00-00,Петров П.,Ёлочная ул.,1-Б,4,2\n";

TEST(BuildOrderTest, FileOrderByPhoneStreetsAlphabeticalNamesInOrderOfFirstUse) {
    TTempDir dir;
    TRun r = Build(dir / "out", kCity);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // Equal phones keep the CSV's order.
    r = Cli({"find", "--dir", (dir / "out").string(), "--phone", "0"});
    EXPECT_EQ(r.Out,
              "111111\tЁЖИКОВ \"МЛАДШИЙ\"\tМира, пр-т\t2\t0\t0\n"
              "111111\tЕЖОВ А.А.\tЁлочная ул.\t1\t1\t1\n"
              "111111\tАБРАМОВ Б.\tЛенина ул.\t33\t2\t14\n"  // a control character is stored as a space
              "200000\tПЕТРОВ П.\tЁлочная ул.\t1-Б\t4\t2\n"
              "222222\tЕЖОВ А.А.\tленина ул.\t10\t3\t-14\n"
              "333333\tИВАНОВ, ИВАН И.\tЛенина ул.\t33-А\t5\t14\n"
              "444444\tИВАНОВ, ИВАН И.\tЕлочная ул.\t7\t0\t0\n");
    // Case ignored and Ё beside Е; lines equal under that by their bytes (Ё 0xA8 before Е 0xC5, Л 0xCB
    // before л 0xEB), whatever the CSV's order.
    EXPECT_EQ(ReadBytes(dir / "out" / "Address.dbs"),
              Cp1251("Ёлочная ул.\r\nЕлочная ул.\r\nЛенина ул.\r\nленина ул.\r\nМира, пр-т\r\n"));
    std::string names;
    for (const char* name : {"ЁЖИКОВ \"МЛАДШИЙ\"", "ЕЖОВ А.А.", "АБРАМОВ Б.", "ПЕТРОВ П.", "ИВАНОВ, ИВАН И."})
        names += Cp1251(name) + '\0';
    EXPECT_EQ(ReadBytes(dir / "out" / "Address.dbn"), names);

    // The order of the CSV's lines changes nothing but the order of equal phones.
    std::vector<std::string> lines = Lines(kCity);
    std::string reversed = lines[0] + "\n";
    for (std::size_t i = lines.size() - 1; i > 0; --i)
        reversed += lines[i] + "\n";
    ASSERT_EQ(Build(dir / "reversed", reversed).Exit, 0);
    EXPECT_EQ(ReadBytes(dir / "reversed" / "Address.dbs"), ReadBytes(dir / "out" / "Address.dbs"));
    r = Cli({"find", "--dir", (dir / "reversed").string(), "--phone", "0"});
    EXPECT_EQ(Phones(r.Out), (std::vector<std::string>{"111111", "111111", "111111", "200000", "222222",
                                                       "333333", "444444"}));
    EXPECT_EQ(Lines(r.Out)[0], "111111\tАБРАМОВ Б.\tЛенина ул.\t33\t2\t14");

    // sample numbers its streets in the same order.
    ASSERT_EQ(Cli({"sample", "--out", (dir / "demo").string(), "--records", "100"}).Exit, 0);
    TDirectoryStore demo;
    demo.LoadDirectory(dir / "demo");
    ASSERT_GT(demo.Streets().Count(), 100);
    std::string csv = kHeader;
    for (int i = 0; i < demo.Streets().Count(); ++i) {
        std::string street = Win1251ToUtf8(demo.Streets()[i]);
        for (std::size_t q = street.find('"'); q != std::string::npos; q = street.find('"', q + 2))
            street.insert(q, 1, '"');
        csv += "1,A,\"" + street + "\",1,1,1\n";
    }
    TTempDir again;
    ASSERT_EQ(Build(again.Path(), csv).Exit, 0);
    EXPECT_EQ(ReadBytes(again / "Address.dbs"), ReadBytes(dir / "demo" / "Address.dbs"));
}

// A name, street or house the CSV writes in other letters' case or with a control character is
// still one text once stored: one name, one street, as if written alike every time.
TEST(BuildOrderTest, TextsWrittenDifferentlyButStoredAlikeAreStoredOnce) {
    TTempDir dir;
    ASSERT_EQ(Build(dir / "mixed", kHeader + "3,петров п.,Мира\tул.,2а,1,1\n1,ПЕТРОВ П.,Мира ул.,2А,1,1\n"
                                             "2,Петров\tП.,Мира\tул.,2а,1,1\n")
                  .Exit,
              0);
    ASSERT_EQ(Build(dir / "alike", kHeader + "3,ПЕТРОВ П.,Мира ул.,2А,1,1\n1,ПЕТРОВ П.,Мира ул.,2А,1,1\n"
                                             "2,ПЕТРОВ П.,Мира ул.,2А,1,1\n")
                  .Exit,
              0);
    EXPECT_EQ(FiveFiles(dir / "mixed"), FiveFiles(dir / "alike"));
    EXPECT_EQ(ReadBytes(dir / "mixed" / "Address.dbn"), Cp1251("ПЕТРОВ П.") + '\0');
    EXPECT_EQ(ReadBytes(dir / "mixed" / "Address.dbs"), Cp1251("Мира ул.\r\n"));
}

TEST(BuildRoundTripTest, ExportThenBuildGivesTheSameFiveFiles) {
    TTempDir dir;
    ASSERT_EQ(Build(dir / "a", kCity).Exit, 0);
    TRun exported = Cli({"export", "--dir", (dir / "a").string()});
    ASSERT_EQ(exported.Exit, 0) << exported.Err;
    ASSERT_EQ(Build(dir / "b", exported.Out).Exit, 0);
    EXPECT_EQ(FiveFiles(dir / "b"), FiveFiles(dir / "a"));

    // A larger city, made by sample and built again from its export, round-trips too.
    ASSERT_EQ(Cli({"sample", "--out", (dir / "demo").string(), "--records", "3000"}).Exit, 0);
    exported = Cli({"export", "--dir", (dir / "demo").string()});
    ASSERT_EQ(Build(dir / "c", exported.Out).Exit, 0);
    exported = Cli({"export", "--dir", (dir / "c").string()});
    ASSERT_EQ(Build(dir / "d", exported.Out).Exit, 0);
    EXPECT_EQ(FiveFiles(dir / "d"), FiveFiles(dir / "c"));
}

TEST(BuildDialectTest, SemicolonsWindows1251AndStandardInput) {
    TTempDir dir;
    ASSERT_EQ(Build(dir / "utf8", kCity).Exit, 0);
    // The same city as a spreadsheet in a Russian locale saves it: ";" between fields, Windows-1251.
    std::string semicolons = kCity;
    bool quoted = false;
    for (char& c : semicolons) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            c = ';';
    }
    TRun r = Build(dir / "cp1251", Cp1251(semicolons), {"--delimiter", ";", "--encoding", "cp1251"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(FiveFiles(dir / "cp1251"), FiveFiles(dir / "utf8"));
    // A UTF-8 byte-order mark is skipped; Windows-1251 has none to skip.
    ASSERT_EQ(Build(dir / "bom", "\xEF\xBB\xBF" + kCity).Exit, 0);
    EXPECT_EQ(FiveFiles(dir / "bom"), FiveFiles(dir / "utf8"));

    struct Case {
        std::vector<std::string> extra;
        std::string input;
        int exit;
        std::string err;
    };
    const Case cases[] = {
        {{"--delimiter", ";;"}, kCity, 2, "--delimiter"},
        {{"--delimiter", "\""}, kCity, 2, "--delimiter"},
        {{"--encoding", "koi8-r"}, kCity, 2, "--encoding"},
        // cp1251 read as UTF-8
        {{"--encoding", "utf-8"}, Cp1251(kCity), 1, "(standard input):2: the name is not valid UTF-8"},
        {{"--delimiter", ";"}, kCity, 1, "(standard input):1: the header line names no column"},
    };
    for (const Case& c : cases) {
        r = Build(dir / "refused", c.input, c.extra);
        SCOPED_TRACE(testing::PrintToString(c.extra));
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
        EXPECT_FALSE(fs::exists(dir / "refused"));
    }
}

// Three records as the plain CSV writes them, and as spreadsheets save them: each builds with no
// option to the same five files, and build says what it found.
TEST(BuildSpreadsheetTest, TheFilesPeopleHaveBuildWithNoOption) {
    TTempDir dir;
    const std::string plain = kHeader + "371-23-45,Иванов И.И.,Ленина ул.,33-а,5,6240\n"
                                        "22-22-22,\"ООО \"\"Ромашка\"\"\",Мира пр-т,1,,\n"
                                        "11-11-11,Ёжиков,Ленина ул.,2,1,6241\n";
    ASSERT_EQ(Build(dir / "plain", plain).Exit, 0);
    // A phone of seven digits asks more of the browser's phone field.
    auto kSevenDigits = [](const std::string& name) {
        return name + ": phones of up to 7 digits; the browser's phone field takes 7 (000-00-00) for this "
                      "directory\n";
    };
    struct Case {
        std::string name, csv, said;
        bool piped;  // standard input from a pipe, which cannot be read twice
    } cases[] = {
        {"cp1251.csv",
         Cp1251("№ телефона;Имя, организация;Улица;Дом;Кварт;Индекс\r\n"
                "371 23 45;Иванов И.И.;Ленина ул.;33-а;5;6240\r\n"
                "22-22-22;\"ООО \"\"Ромашка\"\"\";Мира пр-т;1;;\r\n"
                "11-11-11;Ёжиков;Ленина ул.;2;1;6241\r\n"),
         "cp1251.csv: read as Windows-1251, separated by ';'\n" + std::string(kSevenDigits("cp1251.csv")),
         false},
        {"-",
         Cp1251("Телефон;ФИО;Улица;Дом;Квартира;Индекс\r\n"
                "3712345;Иванов И.И.;Ленина ул.;33-а;5;6240\r\n"
                "222222;\"ООО \"\"Ромашка\"\"\";Мира пр-т;1;;\r\n"
                "(11) 11-11;Ёжиков;Ленина ул.;2;1;6241\r\n"),
         "(standard input): read as Windows-1251, separated by ';'\n" + kSevenDigits("(standard input)"),
         true},
        {"tab.csv",
         "\xEF\xBB\xBFPhone\tName\tStreet\tHouse\tKvart\tIndex\n"
         "371-23-45\tИванов И.И.\tЛенина ул.\t33-а\t5\t6240\n"
         "22-22-22\t\"ООО \"\"Ромашка\"\"\"\tМира пр-т\t1\t\t\n"
         "11-11-11\tЁжиков\tЛенина ул.\t2\t1\t6241\n",
         "tab.csv: read as UTF-8, separated by TAB\n" + kSevenDigits("tab.csv"), false},
        {"reordered.csv",
         "street,e-mail,index,phone,house,name,kvart\n"
         "Ленина ул.,ivanov@example.ru,6240,371-23-45,33-а,Иванов И.И.,5\n"
         "Мира пр-т,,,22-22-22,1,\"ООО \"\"Ромашка\"\"\",\n"
         "Ленина ул.,,6241,11-11-11,2,Ёжиков,1\n",
         "reordered.csv: a column of no known name ignored: \"e-mail\"\n" + kSevenDigits("reordered.csv"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / ("out-" + c.name);
        TRun r;
        if (c.piped) {
            WriteBytes(dir / "piped.csv", c.csv);
            r = RunProgram("/bin/sh", {"-c", "cat \"$1\" | \"$2\" build --out \"$3\" -", "sh",
                                       (dir / "piped.csv").string(), PHONEBOOK_CLI, out.string()});
        } else {
            WriteBytes(dir / c.name, c.csv);
            r = Cli({"build", "--out", out.string(), c.name}, dir.Path());
        }
        ASSERT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Err, c.said);
        EXPECT_EQ(FiveFiles(out), FiveFiles(dir / "plain"));
        TRun found = Cli({"find", "--dir", out.string(), "--name", "РОМАШКА"});
        EXPECT_EQ(found.Out, "222222\tООО \"РОМАШКА\"\tМира пр-т\t1\t0\t0\n");
    }
}

// A file is read a megabyte at a time. Characters that the ends of the first three blocks cut (Ё
// after its first byte, № after its first and after its second) are UTF-8 all the same; a file
// that is UTF-8 for its first megabytes and not at its end is read again, whole, as Windows-1251:
// from a file by reading it again, from a pipe from what was kept of it.
TEST(BuildSpreadsheetTest, AByteThatIsNotUtf8LateInTheFileReadsItAllAsWindows1251) {
    TTempDir dir;
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    std::string csv = kHeader;
    int phone = 100000;
    const struct {
        std::size_t blockEnd;
        std::string character;
        std::size_t bytesBefore;  // of the character, before the block's end
    } cuts[] = {{kMegabyte, "Ё", 1}, {2 * kMegabyte, "№", 1}, {3 * kMegabyte, "№", 2}};
    for (const auto& cut : cuts) {
        while (csv.size() + 100 < cut.blockEnd)
            csv += std::to_string(phone++) + ",Petrov,Lenina,1,1,1\n";
        const std::string head = std::to_string(phone++) + ",";
        csv += head + std::string(cut.blockEnd - cut.bytesBefore - csv.size() - head.size(), 'P') +
               cut.character + ",Lenina,1,1,1\n";
        ASSERT_EQ(csv.substr(cut.blockEnd - cut.bytesBefore, cut.character.size()), cut.character);
    }
    WriteBytes(dir / "utf8.csv", csv);
    TRun utf8 = Cli({"build", "--out", (dir / "utf8").string(), "utf8.csv"}, dir.Path());
    ASSERT_EQ(utf8.Exit, 0) << utf8.Err;
    EXPECT_EQ(utf8.Err, "");  // UTF-8 and commas: nothing to say
    EXPECT_EQ(Cli({"find", "--dir", (dir / "utf8").string(), "--name", "P№", "--count"}).Out, "2\n");

    csv += Cp1251("999999,Ёжиков,Ленина ул.,1,1,1\n");
    WriteBytes(dir / "late.csv", csv);
    ASSERT_EQ(
        Cli({"build", "--out", (dir / "forced").string(), "--encoding", "cp1251", "late.csv"}, dir.Path())
            .Exit,
        0);
    TRun file = Cli({"build", "--out", (dir / "file").string(), "late.csv"}, dir.Path());
    ASSERT_EQ(file.Exit, 0) << file.Err;
    EXPECT_EQ(file.Err, "late.csv: read as Windows-1251, separated by ','\n");
    TRun pipe = RunProgram("/bin/sh", {"-c", "cat \"$1\" | \"$2\" build --out \"$3\" -", "sh",
                                       (dir / "late.csv").string(), PHONEBOOK_CLI, (dir / "pipe").string()});
    ASSERT_EQ(pipe.Exit, 0) << pipe.Err;
    EXPECT_EQ(FiveFiles(dir / "file"), FiveFiles(dir / "forced"));
    EXPECT_EQ(FiveFiles(dir / "pipe"), FiveFiles(dir / "forced"));
    EXPECT_EQ(Cli({"find", "--dir", (dir / "file").string(), "--phone", "999999"}).Out,
              "999999\tЁЖИКОВ\tЛенина ул.\t1\t1\t1\n");
    // A character cut by the file's end is no UTF-8 either.
    WriteBytes(dir / "cut.csv", kHeader + "1,A,S,1,1,1\n2,\xD0");
    TRun cut = Cli({"build", "--out", (dir / "cut").string(), "cut.csv"}, dir.Path());
    EXPECT_EQ(cut.Exit, 1);
    EXPECT_EQ(cut.Err, "cut.csv: read as Windows-1251, separated by ','\n"
                       "cut.csv:3: 6 fields expected, as in the header line, 2 found; a field that holds "
                       "the delimiter is quoted whole, or --delimiter names the one the file uses\n"
                       "1 line(s) cannot be stored; nothing was written.\n");
}

// Each refusal names the file, the line, the field and the limit, with the option that stores
// it where there is one; nothing is written, and a folder's earlier set stays.
TEST(BuildSpreadsheetTest, EachRefusalNamesTheFileLineAndLimitAndWritesNothing) {
    TTempDir dir;
    ASSERT_EQ(Build(dir / "kept", kCity).Exit, 0);
    const std::vector<std::string> before = FiveFiles(dir / "kept");
    std::string streets = kHeader;
    for (int i = 0; i <= 32767; ++i)
        streets += "1,A,S" + std::to_string(i) + ",1,1,1\n";
    struct Case {
        std::string csv;
        std::vector<std::string> extra;
        std::string err;
    } cases[] = {
        {kHeader + "1,A,S,1,1,620014\n",
         {},
         "people.csv:2: the index \"620014\" is not a number from -32768 to 32767, the range the file format "
         "holds; --index-digits 4 keeps the last 4 digits of a longer one\n"},
        {kHeader + "1,A,S,1,1,1\n+7 343 3712345,A,S,1,1,1\n",
         {},
         "people.csv:3: the phone \"+7 343 3712345\" begins with \"+\", a country code: the file format "
         "holds "
         "a phone as a number up to 2147483647; --phone-digits N keeps the last N digits (5 to 10), such as "
         "7 "
         "for a city number; this one's last 9 fit\n"},
        {kHeader + "83433712345,A,S,1,1,1\n",
         {},
         "people.csv:2: the phone \"83433712345\" is larger than 2147483647, the largest phone the file "
         "format holds; --phone-digits N keeps the last N digits (5 to 10), such as 7 for a city number; "
         "this "
         "one's last 9 fit\n"},
        {kHeader + "1,A,S,корпус 12а,1,1\n",
         {},
         "people.csv:2: the house \"корпус 12а\" is longer than 9 bytes, the most the file format holds\n"},
        {"phone;name;house\n1;A;1\n",
         {},
         "people.csv: read as UTF-8, separated by ';'\n"
         "people.csv:1: the header line names no street column: head it street or \"Улица\" (or "
         "\"ул.\"...)\n"},
        {streets,
         {},
         "people.csv:32769: the street \"S32767\" is beyond the 32767 streets the file format holds\n"},
        {kHeader + Cp1251("1,Ёжиков,Mira,1,1,1\n2,Ёжиков,Mira,2,1,1\n"),
         {"--encoding", "utf-8"},
         "people.csv: 2 lines have a name that is not valid UTF-8 (such as "
         "\"\\xA8\\xE6\\xE8\\xEA\\xEE\\xE2\" at "
         "line 2): a Windows-1251 file is read with --encoding cp1251, or with no --encoding\n"
         "people.csv:2: the name is not valid UTF-8\npeople.csv:3: the name is not valid UTF-8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        WriteBytes(dir / "people.csv", c.csv);
        for (const fs::path& out : {dir / "new", dir / "kept"}) {
            std::vector<std::string> args{"build", "--out", out.string()};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            args.push_back("people.csv");
            TRun r = Cli(args, dir.Path());
            EXPECT_EQ(r.Exit, 1);
            EXPECT_EQ(r.Err.substr(0, r.Err.find("line(s) cannot be stored") - 2), c.err);
        }
        EXPECT_FALSE(fs::exists(dir / "new"));
        EXPECT_EQ(FiveFiles(dir / "kept"), before);
    }
    // The way out the index's refusal names.
    WriteBytes(dir / "people.csv", kHeader + "1,A,S,1,1,620014\n2,B,S,1,1,6240\n3,C,S,1,1,\n");
    TRun r = Cli({"build", "--out", (dir / "new").string(), "--index-digits", "4", "people.csv"}, dir.Path());
    ASSERT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "people.csv: 1 index(es) shortened to their last 4 digit(s)\n");
    EXPECT_EQ(Cli({"find", "--dir", (dir / "new").string(), "--phone", "1"}).Out, "1\tA\tS\t1\t1\t14\n");
    for (const char* digits : {"0", "5", "x"}) {
        r = Cli({"build", "--out", (dir / "other").string(), "--index-digits", digits, "people.csv"},
                dir.Path());
        EXPECT_EQ(r.Exit, 2) << digits;
        EXPECT_NE(r.Err.find("--index-digits"), std::string::npos) << r.Err;
    }
    EXPECT_FALSE(fs::exists(dir / "other"));
}

// A CSV read piece by piece, cut anywhere, reads as the whole text does.
TEST(BuildDialectTest, PiecesCutAnywhereReadAsTheWhole) {
    const std::string text =
        "\xEF\xBB\xBF" + kCity + "1,\"broken\"x,S,1,1,1\n12,\"two\nlines\",S,1,1,1\r\n7,A,S,1,1,1";
    const TCsvDirectory whole = ParseDirectoryCsv(text);
    ASSERT_EQ(whole.Errors.size(), 1u);
    EXPECT_EQ(whole.Errors[0].Line, 9);
    std::mt19937 random(5);
    for (int round = 0; round < 50; ++round) {
        TCsvDirectoryParser parser;
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t n = std::min<std::size_t>(text.size() - pos, random() % 7);
            parser.Feed(std::string_view(text).substr(pos, n));
            pos += n;
        }
        TCsvDirectory pieces = parser.Finish();
        ASSERT_EQ(pieces.Entries.size(), whole.Entries.size());
        for (std::size_t i = 0; i < whole.Entries.size(); ++i) {
            EXPECT_EQ(pieces.Entries[i].Line, whole.Entries[i].Line);
            EXPECT_EQ(pieces.Entries[i].Name, whole.Entries[i].Name);
        }
        ASSERT_EQ(pieces.Errors.size(), 1u);
        EXPECT_EQ(pieces.Errors[0].Line, 9);
    }
}

// A city of lines lines, different for each seed.
std::string BigCity(int lines, unsigned seed) {
    std::mt19937 random(seed);
    std::string csv = kHeader;
    for (int i = 0; i < lines; ++i)
        csv += std::to_string(100000 + random() % 900000) + ",ИВАНОВ " + std::to_string(random() % 5000) +
               ",Улица " + std::to_string(random() % 700) + "," + std::to_string(random() % 90) + "," +
               std::to_string(random() % 300) + ",24" + std::to_string(random() % 100) + "\n";
    return csv;
}

// Everything a folder holds, but the sets folder of the build.
std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename() != ".phonebook")
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the sets folder of a build holds beside the mark that says a build made it.
std::size_t SetsFolderEntries(const fs::path& out) {
    EXPECT_TRUE(fs::is_regular_file(out / ".phonebook" / "made-by-phonebook-cli"));
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(out / ".phonebook"))
        entries += e.path().filename() != "made-by-phonebook-cli";
    return entries;
}

// The old set as plain files (a folder written by hand or an older build), or as a build leaves it.
void OldSet(const fs::path& folder, const fs::path& from, bool plain) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteBytes(folder / "notes.txt", "the user's own file");
    if (plain) {
        for (const char* f : kFiles)
            WriteBytes(folder / f, ReadBytes(from / f));
    } else {
        ASSERT_EQ(Cli({"build", "--out", folder.string(), (from / ".." / "old.csv").string()}).Exit, 0);
    }
}

TEST(BuildCommitTest, OtherFilesStayAndPlainFilesGiveWayToTheNewSet) {
    TTempDir dir;
    WriteBytes(dir / "old.csv", kCity);
    ASSERT_EQ(Build(dir / "old", kCity).Exit, 0);
    const std::string newCity = kHeader + "55-55-55,Новиков Н.,Садовая ул.,1,1,1\n";
    ASSERT_EQ(Build(dir / "new", newCity).Exit, 0);
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "plain files" : "a built set");
        const fs::path out = dir / "out";
        OldSet(out, dir / "old", plain);
        EXPECT_EQ(FiveFiles(out), FiveFiles(dir / "old"));
        TRun r = Build(out, newCity);
        ASSERT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Err, "");  // no progress when stderr is not a terminal
        EXPECT_EQ(FiveFiles(out), FiveFiles(dir / "new"));
        EXPECT_EQ(ReadBytes(out / "notes.txt"), "the user's own file");
        EXPECT_EQ(Entries(out), (std::vector<std::string>{"Address.dbd", "Address.dbn", "Address.dbs",
                                                          "Address.iad", "Address.ina", "notes.txt"}));
        // The browser opens the bare names in its current folder: they load the new set.
        TRun found = Cli({"find", "--count", "--phone", "55-55-55"}, out);
        EXPECT_EQ(found.Exit, 0) << found.Err;
        EXPECT_EQ(found.Out, "1\n");
        // One set is kept, and "current" that points at it.
        EXPECT_EQ(SetsFolderEntries(out), 2u);
    }
}

TEST(BuildCommitTest, AKillAtAnyMomentLeavesTheOldSetOrTheNewOneWhole) {
    TTempDir dir;
    WriteBytes(dir / "old.csv", BigCity(2000, 1));
    WriteBytes(dir / "new.csv", BigCity(300000, 2));
    ASSERT_EQ(Cli({"build", "--out", (dir / "old").string(), (dir / "old.csv").string()}).Exit, 0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Cli({"build", "--out", (dir / "new").string(), (dir / "new.csv").string()}).Exit, 0);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const std::vector<std::string> oldSet = FiveFiles(dir / "old"), newSet = FiveFiles(dir / "new");

    int sawOld = 0, sawNew = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const fs::path out = dir / "out";
        OldSet(out, dir / "old", seed % 2 == 1);
        std::mt19937 random(seed);
        const auto delay =
            std::chrono::microseconds(random() % static_cast<std::uint64_t>(took.count() * 13 / 10 + 1));

        const std::string outArg = out.string(), csvArg = (dir / "new.csv").string();
        std::vector<char*> argv{const_cast<char*>(PHONEBOOK_CLI),  const_cast<char*>("build"),
                                const_cast<char*>("--out"),        const_cast<char*>(outArg.c_str()),
                                const_cast<char*>(csvArg.c_str()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, PHONEBOOK_CLI, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);

        const std::vector<std::string> now = FiveFiles(out);
        EXPECT_TRUE(now == oldSet || now == newSet) << "a mix after a kill at " << delay.count() << " us";
        sawOld += now == oldSet;
        sawNew += now == newSet;
        EXPECT_EQ(ReadBytes(out / "notes.txt"), "the user's own file");
        for (const std::string& name : Entries(out))
            EXPECT_TRUE(name == "notes.txt" || name.starts_with("Address.")) << name;

        // The next build finishes the work and clears what the killed one left.
        ASSERT_EQ(Cli({"build", "--out", outArg, csvArg}).Exit, 0);
        EXPECT_EQ(FiveFiles(out), newSet);
        EXPECT_EQ(SetsFolderEntries(out), 2u);
    }
    std::printf("kills: %d left the old set, %d the new one (a build took %lld us)\n", sawOld, sawNew,
                static_cast<long long>(took.count()));
}

// Two builds into one folder would clear each other's set as a leftover: the second one waits for
// nothing and refuses, leaving the folder as the first one makes it.
TEST(BuildCommitTest, ASecondBuildIntoTheSameFolderIsRefused) {
    TTempDir dir;
    ASSERT_EQ(Build(dir / "out", kCity).Exit, 0);
    const std::vector<std::string> before = FiveFiles(dir / "out");
    const int held = ::open((dir / "out" / ".phonebook").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    TRun r = Build(dir / "out", kHeader + "1,A,S,1,1,1\n");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "Another build is writing " + (dir / "out").string() + ".\n");
    EXPECT_EQ(FiveFiles(dir / "out"), before);
    ::close(held);
    EXPECT_EQ(Build(dir / "out", kHeader + "1,A,S,1,1,1\n").Exit, 0);
}

// Every entry under root, not following links: its kind and its bytes or its link's target.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string key = e.path().string().substr(root.string().size());
        if (e.is_symlink())
            tree[key] = "link " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            tree[key] = "folder";
        else
            tree[key] = "file " + ReadBytes(e.path());
    }
    return tree;
}

// A .phonebook or a "current" that build did not make is never followed nor emptied: the build
// refuses, exit 2, and nothing in the folder or outside it changes.
TEST(BuildRefusalTest, PlantedLinksAndAFolderOfTheUsersAreRefusedTouchingNothing) {
    TTempDir dir;
    const fs::path out = dir / "out", outside = dir / "outside", sets = out / ".phonebook";
    const std::string csv = kHeader + "1,A,S,1,1,1\n";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string why;
    };
    const Case cases[] = {
        {".phonebook links to another folder", [&] { fs::create_directory_symlink(outside, sets); },
         "/.phonebook is a symbolic link, not a folder that phonebook-cli made"},
        {".phonebook is the user's own folder",
         [&] { fs::create_directory(sets), WriteBytes(sets / "contacts", "the user's contacts"); },
         "/.phonebook holds files that phonebook-cli did not make"},
        {".phonebook is a file", [&] { WriteBytes(sets, "a file"); },
         "/.phonebook is not a folder that phonebook-cli made"},
        {"current links out of the folder",
         [&] {
             ASSERT_EQ(Build(out, csv).Exit, 0);
             fs::remove(sets / "current"), fs::create_directory_symlink(outside, sets / "current");
         },
         "/.phonebook/current is not a link that phonebook-cli made"},
        {"current links up and out",
         [&] {
             ASSERT_EQ(Build(out, csv).Exit, 0);
             fs::remove(sets / "current"), fs::create_directory_symlink("../../outside", sets / "current");
         },
         "/.phonebook/current is not a link that phonebook-cli made"},
        {"current is a folder",
         [&] {
             ASSERT_EQ(Build(out, csv).Exit, 0);
             fs::remove(sets / "current"), fs::create_directory(sets / "current");
         },
         "/.phonebook/current is not a link that phonebook-cli made"},
        {"current links to a set that links out",
         [&] {
             ASSERT_EQ(Build(out, csv).Exit, 0);
             fs::create_directory_symlink(outside, sets / "set.planted");
             fs::remove(sets / "current"), fs::create_directory_symlink("set.planted", sets / "current");
         },
         "/.phonebook/current links to set.planted, which is not a set phonebook-cli made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::create_directories(out);
        WriteBytes(outside / "Address.dbd", "someone else's");
        WriteBytes(outside / "keep", "someone else's too");
        WriteBytes(out / "notes.txt", "the user's own file");
        c.plant();
        const auto outBefore = Tree(out), outsideBefore = Tree(outside);
        TRun r = Build(out, kHeader + "2,B,S,1,1,1\n");
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "Refused: " + out.string() + c.why +
                             "; nothing was written. Move it away, or build into another folder.\n");
        EXPECT_EQ(Tree(out), outBefore);
        EXPECT_EQ(Tree(outside), outsideBefore);
        // sample writes through the same switch.
        EXPECT_EQ(Cli({"sample", "--out", out.string(), "--records", "3"}).Exit, 2);
        EXPECT_EQ(Tree(out), outBefore);
    }
}

// What a build finds in its own sets folder is removed by name alone: a leftover of its naming that
// links elsewhere goes as a link, an entry of the user's stays, and an earlier version's unmarked
// folder is taken on.
TEST(BuildRefusalTest, OnlyEntriesOfItsOwnNamingAreRemovedAndNeverFollowed) {
    TTempDir dir;
    const fs::path out = dir / "out", outside = dir / "outside", sets = out / ".phonebook";
    fs::create_directories(outside / "set");
    WriteBytes(outside / "set" / "Address.dbd", "someone else's");
    WriteBytes(outside / "keep", "someone else's too");
    const std::string csv = kHeader + "1,A,S,1,1,1\n";
    ASSERT_EQ(Build(out, csv).Exit, 0);
    fs::create_directory_symlink(outside / "set", sets / "set.planted");
    fs::create_symlink(outside / "keep", sets / "link.Address.dbd");
    fs::create_directory_symlink(outside / "set", sets / "current.set.planted");
    WriteBytes(sets / "mine", "the user's entry");
    const auto outsideBefore = Tree(outside);
    ASSERT_EQ(Build(out, csv).Exit, 0);
    EXPECT_EQ(Tree(outside), outsideBefore);
    for (const char* gone : {"set.planted", "link.Address.dbd", "current.set.planted"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(sets / gone))) << gone;
    EXPECT_EQ(ReadBytes(sets / "mine"), "the user's entry");

    // An earlier version left no mark: its folder holds nothing but a build's entries.
    fs::remove(sets / "mine");
    fs::remove(sets / "made-by-phonebook-cli");
    TRun r = Build(out, kHeader + "2,B,S,1,1,1\n");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(fs::is_regular_file(sets / "made-by-phonebook-cli"));
    EXPECT_EQ(Cli({"find", "--dir", out.string(), "--count", "--phone", "2"}).Out, "1\n");
}

// The order that makes a switch durable: every file of the new set synced, then "current" renamed
// onto it, then the sets folder synced, so that after a power cut the names show a whole set.
TEST(BuildCommitTest, EveryFileSyncedThenCurrentRenamedThenTheFolderSynced) {
    const std::string strace = "/usr/bin/strace";
    if (!fs::exists(strace))
        GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh test)";
    TTempDir dir;
    WriteBytes(dir / "new.csv", kCity);
    const fs::path out = dir / "out";
    ASSERT_EQ(Build(out, kCity).Exit, 0);  // a set to switch from
    const fs::path log = dir / "calls";
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const std::string tracedOptions = std::string("ASAN_OPTIONS=") +
                                      (asanOptions && *asanOptions ? std::string(asanOptions) + ":" : "") +
                                      "detect_leaks=0";
    TRun r = RunProgram(strace, {"-f", "-qq", "-y", "-o", log.string(), "-E", tracedOptions, "-e",
                                 "trace=fsync,fdatasync,rename,renameat,renameat2", PHONEBOOK_CLI, "build",
                                 "--out", out.string(), (dir / "new.csv").string()});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const std::string set = fs::read_symlink(out / ".phonebook" / "current").string();
    const std::string setPath = (out / ".phonebook" / set).string();
    std::vector<std::string> steps;
    for (const std::string& line : Lines(ReadBytes(log))) {
        if (line.find("fsync(") != std::string::npos) {
            for (const char* f : kFiles)
                if (line.find("<" + setPath + "/" + f + ">") != std::string::npos)
                    steps.push_back(std::string("synced ") + f);
            if (line.find("<" + setPath + ">") != std::string::npos)
                steps.push_back("synced the set");
            if (line.find("<" + (out / ".phonebook").string() + ">") != std::string::npos)
                steps.push_back("synced the sets folder");
        } else if (line.find("\"current\"") != std::string::npos &&
                   line.find("\"current." + set + "\"") != std::string::npos) {
            steps.push_back("renamed current");
        }
    }
    // A folder built before: no mark to write and no plain names to turn into links. The five files
    // are written at once, so they are synced in any order, but all before the set.
    const std::vector<std::string> expected{
        "synced Address.dbd", "synced Address.dbn", "synced Address.dbs", "synced Address.iad",
        "synced Address.ina", "synced the set",     "renamed current",    "synced the sets folder"};
    ASSERT_EQ(steps.size(), expected.size()) << ::testing::PrintToString(steps);
    std::sort(steps.begin(), steps.begin() + 5);
    EXPECT_EQ(steps, expected);
}

// Random kills rarely land in the short steps that turn plain files into links or swap the sets; a
// kill injected by strace at each call of each file-system operation of a build lands in all of them.
TEST(BuildCommitTest, AKillAtEachFileSystemCallLeavesTheOldSetOrTheNewOneWhole) {
    const std::string strace = "/usr/bin/strace";
    if (!fs::exists(strace))
        GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh test)";
    TTempDir dir;
    WriteBytes(dir / "old.csv", kCity);
    ASSERT_EQ(Build(dir / "old", kCity).Exit, 0);
    const std::string newCity = kHeader + "55-55-55,Новиков Н.,Садовая ул.,1,1,1\n";
    WriteBytes(dir / "new.csv", newCity);
    ASSERT_EQ(Build(dir / "new", newCity).Exit, 0);
    const std::vector<std::string> oldSet = FiveFiles(dir / "old"), newSet = FiveFiles(dir / "new");
    const fs::path out = dir / "out";
    // LeakSanitizer cannot run under a tracer (the other tests look for leaks); the sanitizers' other
    // options stay as they are, a later option overriding an earlier one.
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const std::string tracedOptions = std::string("ASAN_OPTIONS=") +
                                      (asanOptions && *asanOptions ? std::string(asanOptions) + ":" : "") +
                                      "detect_leaks=0";
    int kills = 0;
    for (bool plain : {true, false}) {
        for (const char* call :
             {"openat", "write", "fsync", "mkdir", "mkdirat", "symlink", "symlinkat", "linkat", "rename",
              "renameat", "unlink", "unlinkat", "rmdir", "chmod", "flock"}) {
            for (int n = 1;; ++n) {
                OldSet(out, dir / "old", plain);
                TRun r = RunProgram(
                    strace,
                    {"-f", "-qq", "-o", "/dev/null", "-E", tracedOptions, "-e", std::string("trace=") + call,
                     "-e", std::string("inject=") + call + ":signal=KILL:when=" + std::to_string(n),
                     PHONEBOOK_CLI, "build", "--out", out.string(), (dir / "new.csv").string()});
                const std::vector<std::string> now = FiveFiles(out);
                EXPECT_TRUE(now == oldSet || now == newSet)
                    << "a mix after a kill at " << call << " #" << n << (plain ? " over plain files" : "");
                EXPECT_EQ(ReadBytes(out / "notes.txt"), "the user's own file");
                if (r.Exit == 0)
                    break;  // the build made fewer calls than n
                ASSERT_EQ(r.Exit, 128 + SIGKILL) << r.Err;
                ++kills;
                // What the killed build left, the next one clears.
                ASSERT_EQ(Cli({"build", "--out", out.string(), (dir / "new.csv").string()}).Exit, 0);
                EXPECT_EQ(FiveFiles(out), newSet);
            }
        }
    }
    EXPECT_GT(kills, 50);
}

// On a terminal a build that runs longer than a second shows how far it got; standard input that
// arrives slowly makes one.
TEST(BuildProgressTest, ShownOnATerminalOnceABuildRunsLong) {
    TTempDir dir;
    int toChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    int terminal = -1;
    // A folder name that would recolour the terminal and ring its bell, were it written raw.
    const std::string outArg = (dir / "out\x1b[31m\x07").string();
    pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::close(toChild[0]);
        ::close(toChild[1]);
        ::execl(PHONEBOOK_CLI, PHONEBOOK_CLI, "build", "--out", outArg.c_str(), "-",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toChild[0]);
    const std::string csv = BigCity(20000, 3);
    const std::size_t half = csv.find('\n', csv.size() / 2) + 1;
    EXPECT_EQ(::write(toChild[1], csv.data(), half), static_cast<ssize_t>(half));
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(::write(toChild[1], csv.data() + half, csv.size() - half),
              static_cast<ssize_t>(csv.size() - half));
    ::close(toChild[1]);
    std::string shown;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;  // EIO once the child has gone
        shown.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_NE(shown.find(" lines read"), std::string::npos) << shown;
    EXPECT_NE(shown.find("20000 records, 700 streets"), std::string::npos) << shown;
    EXPECT_NE(shown.find("out\\x1B[31m\\x07"), std::string::npos) << shown;
    // The display's own sequence (clear to the end of the line) is the only control it writes.
    for (std::size_t at; (at = shown.find("\x1b[K")) != std::string::npos;)
        shown.erase(at, 3);
    EXPECT_EQ(shown.find_first_of("\x1b\x07"), std::string::npos) << shown;
}

}  // namespace

// The first round of build: what it writes is what the store loads and find searches, and a
// refusal names its line and writes nothing.
namespace {

TEST(BuildTest, WritesWhatTheStoreLoadsAndFindSearches) {
    TTempDir dir;
    WriteBytes(dir / "city.csv", "phone,name,street,house,kvart,index\n"
                                 "12-34-56,\"Иванов, Иван И.\",Ленина ул.,33-а,5,14\n"
                                 "654321,\"Ёжиков \"\"младший\"\"\",\"Мира пр-т\",2,,\n"
                                 "\n"
                                 "22-22-22,Ежов А.А.,Ленина ул.,10,3,-14\n"
                                 "33-33-33,\"Иванов, Иван И.\",\"Ленина ул.\",33,1,14\n"
                                 "44-44-44,Евдокимова Е.,Ленина ул.,2,3,14\n");
    TRun r = Cli({"build", "--out", (dir / "out").string(), (dir / "city.csv").string()});
    ASSERT_EQ(r.Exit, 0) << r.Err;

    TDirectoryStore store;
    store.LoadDirectory(dir / "out");
    ASSERT_EQ(store.RecordCount(), 5);
    ASSERT_EQ(store.Streets().Count(), 2);  // in alphabetical order
    EXPECT_EQ(store.Streets()[0], Cp1251("Ленина ул."));
    EXPECT_EQ(store.Streets()[1], Cp1251("Мира пр-т"));
    // The file order is the order by phone number: 123456, 222222, 333333, 444444, 654321.
    const TAddressRecord& first = store.Records()[0];
    EXPECT_EQ(RecordCellText(store, first, 0), "123456");
    EXPECT_EQ(RecordCellText(store, first, 1), Cp1251("ИВАНОВ, ИВАН И."));
    EXPECT_EQ(RecordCellText(store, first, 3), Cp1251("33-А"));
    EXPECT_EQ(store.Records()[4].Kvart, 0);
    EXPECT_EQ(store.NameOf(store.Records()[4]), Cp1251("ЁЖИКОВ \"МЛАДШИЙ\""));
    EXPECT_EQ(store.Records()[1].PostIndex, -14);
    EXPECT_EQ(store.Records()[2].NameOffset, first.NameOffset);  // one name, one offset

    r = Cli({"find", "--dir", (dir / "out").string(), "--street", "Ленина ул.", "--house", "33-а"});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "123456\tИВАНОВ, ИВАН И.\tЛенина ул.\t33-А\t5\t14\n");
    // Ё weighs as Е (ЁЖИКОВ between ЕВДОКИМОВА and ЕЖОВ, not before А); equal names by record number.
    r = Cli({"find", "--dir", (dir / "out").string(), "--order", "name", "--phone", "0"});
    EXPECT_EQ(Phones(r.Out), (std::vector<std::string>{"444444", "654321", "222222", "123456", "333333"}));
    // Streets by name, then houses in natural order: 2, 10, 33, 33-А.
    r = Cli({"find", "--dir", (dir / "out").string(), "--order", "address", "--phone", "0"});
    EXPECT_EQ(Phones(r.Out), (std::vector<std::string>{"444444", "222222", "333333", "123456", "654321"}));
    EXPECT_EQ(Cli({"check", (dir / "out").string()}).Exit, 0);
}

TEST(BuildTest, RefusesWithLineNumbersAndWritesNothing) {
    TTempDir dir;
    const std::string csv = (dir / "bad.csv").string();
    WriteBytes(csv,
               "phone,name,street,house,kvart,index\n"
               "12-34-56,Иванов И.И.,Ленина ул.,1,1,1\r\n"
               "12-3x-56,Петров П.П.,Ленина ул.,1,1,1\r\n"        // 3: not a number
               "\"654321\",\"Сидоров\n С.С.\",Мира пр-т,1,1,1\n"  // 4-5: a good line across two
               "111111,日本,Ленина ул.,1,1,1\n"                   // 6: not Windows-1251
               "111111,А,Ленина ул.,1234567890,1,1\n"             // 7: house over 9 bytes
               "111111,А,Ленина ул.,1,32768,1\n"                  // 8: apartment outside 16 bits
               "111111,А,Ленина ул.,1,1,-32769\n"                 // 9: index outside 16 bits
               "111111,А,Ленина ул.,1,1\n"                        // 10: five fields
               "111111,А,\"Лен\"ина,1,1,1\n");                    // 11: broken quoting
    // An earlier directory in the folder stays exactly as it was.
    fs::create_directories(dir / "out");
    WriteDirectory(dir / "out", {{1, "A", 1, "1", 1, 1}}, {"S"}, std::vector<std::int32_t>{0},
                   std::vector<std::int32_t>{0});
    const std::string before = ReadBytes(dir / "out" / "Address.dbd");

    TRun r = Cli({"build", "--out", (dir / "out").string(), csv});
    EXPECT_EQ(r.Exit, 1);
    for (int line : {3, 6, 7, 8, 9, 10, 11})
        EXPECT_NE(r.Err.find(csv + ":" + std::to_string(line) + ":"), std::string::npos) << line << "\n"
                                                                                         << r.Err;
    for (int line : {2, 4, 5})
        EXPECT_EQ(r.Err.find(csv + ":" + std::to_string(line) + ":"), std::string::npos) << line;
    EXPECT_EQ(ReadBytes(dir / "out" / "Address.dbd"), before);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "out"))
        ++files;
    EXPECT_EQ(files, 5u);  // no temporary file left behind

    r = Cli({"build", "--out", (dir / "new").string(), csv});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

}  // namespace
