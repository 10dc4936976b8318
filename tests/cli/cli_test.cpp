#include "cli_run.h"
#include "directory/directory_store.h"
#include "directory/win1251.h"
#include "output/record_text.h"
#include "phonebook_version.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kNotFound = "Записей с такими данными не найдено\n";

// Five entries on two streets, with index files that differ from the file order and from each other.
class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteDirectory(dir_.Path(),
                       {
                           {111111, Cp1251("ИВАНОВ И.И."), 1, Cp1251("33-А"), 5, 14},
                           {222222, Cp1251("ПЕТРОВА А.\tС."), 2, "2", -1, 15},
                           {333333, Cp1251("ООО \"ГРАНИТ\""), 1, "2", 0, 14},
                           {444444, Cp1251("ЁЖИКОВ П.П."), 1, Cp1251("33-А"), 7, 14},
                           {555555, Cp1251("ИВАНОВА Е.А."), 1, "10", 3, 14},
                       },
                       {Cp1251("Ленина ул."), Cp1251("Мира пр-т")},
                       std::vector<std::int32_t>{2, 4, 0, 3, 1},   // by address
                       std::vector<std::int32_t>{3, 0, 4, 2, 1});  // by name
    }
    std::string Dir() const { return dir_.Path().string(); }
    TTempDir dir_;
};

TEST_F(FindTest, ExitCodesAndMessages) {
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int exit;
    };
    const Case cases[] = {
        {{"--phone", "22-22-22"},
         "222222\tПЕТРОВА А. С.\tМира пр-т\t2\t-1\t15\n",
         "",
         0},  // a control byte shows as a space
        {{"--phone", "12-34-56"}, "", kNotFound, 1},
        {{"--count", "--name", "ИВАН"}, "2\n", "", 0},
        {{"--count", "--name", "СИДОР"}, "0\n", kNotFound, 1},
        {{"--phone", "12-ab"}, "", "'12ab' is not a valid integer value.\n", 2},
        {{"--street-number", "1", "--kvart", "5x"}, "", "'5x' is not a valid integer value.\n", 2},
        {{"--street", "Невский пр-т"}, "", "Unknown street: Невский пр-т\n", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"find", "--dir", Dir()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        TRun r = Cli(args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(r.Err, c.err);
    }
}

TEST_F(FindTest, BadUsageIsExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"find", "--dir", Dir()},                       // no query
        {"find", "--phone", "0", "--name", "А"},        // two queries
        {"find", "--name", "А", "--house", "2"},        // a house without a street
        {"find", "--phone", "0", "--order", "street"},  // no such order
        {"frobnicate"},
    };
    for (const auto& args : cases) {
        TRun r = Cli(args);
        EXPECT_EQ(r.Exit, 2) << args.back();
        EXPECT_EQ(r.Out, "") << args.back();
        EXPECT_NE(r.Err, "") << args.back();
    }
}

TEST_F(FindTest, LoadErrorsComeFirstAndTheSearchStillRuns) {
    fs::remove(dir_ / "Address.dbs");
    TRun r = Cli({"find", "--dir", Dir(), "--phone", "33-33-33"});
    EXPECT_EQ(r.Exit, 2);  // as grep does for a file it could not read
    EXPECT_EQ(r.Err, "Cannot open file " + Dir() + "/Address.dbs.\n");
    EXPECT_EQ(r.Out, "333333\tООО \"ГРАНИТ\"\t\t2\t0\t14\n");  // the street has no line now

    // Without --dir the directory is the current one, and the name is bare.
    r = Cli({"find", "--phone", "44-44-44"}, dir_.Path());
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Err, "Cannot open file Address.dbs.\n");
    EXPECT_EQ(Phones(r.Out), std::vector<std::string>{"444444"});
}

TEST_F(FindTest, FolderErrorsLoadErrorsAndTheNewRules) {
    fs::create_directories(dir_ / "part");
    for (const char* f : {"Address.dbd", "Address.dbn"})
        fs::copy_file(dir_ / f, dir_ / "part" / f);
    WriteBytes(dir_ / "plain.txt", "x");
    const std::string part = (dir_ / "part").string();
    const std::string header = "phone\tname\tstreet\thouse\tkvart\tindex\n";
    struct Case {
        std::vector<std::string> args;
        std::string out, err;
        int exit;
    };
    const Case cases[] = {
        // A folder that is not there, or not a folder: nothing is loaded, nothing printed.
        {{"find", "--dir", Dir() + "/nowhere", "--phone", "0"},
         "",
         "No such folder: " + Dir() + "/nowhere\n",
         2},
        {{"find", "--dir", Dir() + "/plain.txt", "--count", "--phone", "0"},
         "",
         "Not a folder: " + Dir() + "/plain.txt\n",
         2},
        {{"streets", "--dir", Dir() + "/nowhere"}, "", "No such folder: " + Dir() + "/nowhere\n", 2},
        {{"export", "--dir", Dir() + "/nowhere"}, "", "No such folder: " + Dir() + "/nowhere\n", 2},
        // A load error: the search runs, prints as before, and the exit code is 2.
        {{"find", "--dir", part + "/", "--count", "--phone", "0"},
         "5\n",
         "Cannot open file " + part + "/Address.dbs.\n",
         2},
        {{"find", "--dir", part, "--phone", "12-34-56"},
         "",
         "Cannot open file " + part + "/Address.dbs.\n" + kNotFound,
         2},
        {{"streets", "--dir", part},
         "",
         "Cannot open file " + part + "/Address.dbs.\nNo streets in " + part + "/Address.dbs\n",
         2},
        // Streets ignore case, letters of Windows-1251 one to one.
        {{"find", "--dir", Dir(), "--count", "--street", "ленина УЛ."}, "4\n", "", 0},
        {{"find", "--dir", Dir(), "--count", "--street", "мИРА ПР-Т", "--house", "2"}, "1\n", "", 0},
        {{"find", "--dir", Dir(), "--street", "ени"},
         "",
         "Unknown street: ени\nStreets that contain it: Ленина ул.\n",
         2},
        // --header: also when nothing matches; --count prints only the number in every format.
        {{"find", "--dir", Dir(), "--header", "--phone", "12-34-56"}, header, kNotFound, 1},
        {{"find", "--dir", Dir(), "--header", "--format", "csv", "--phone", "12-34-56"},
         "phone,name,street,house,kvart,index\n",
         kNotFound,
         1},
        {{"find", "--dir", Dir(), "--header", "--phone", "44-44-44"},
         header + "444444\tЁЖИКОВ П.П.\tЛенина ул.\t33-А\t7\t14\n",
         "",
         0},
        {{"find", "--dir", Dir(), "--count", "--header", "--format", "csv", "--name", "ИВАН"}, "2\n", "", 0},
        {{"find", "--dir", Dir(), "--count", "--format", "json", "--name", "ИВАН"}, "2\n", "", 0},
        // The streets command: numbered lines, those containing the text ignoring case, or none.
        {{"streets", "--dir", Dir()}, "1\tЛенина ул.\n2\tМира пр-т\n", "", 0},
        {{"streets", "--dir", Dir(), "ПР-"}, "2\tМира пр-т\n", "", 0},
        {{"streets", "--dir", Dir(), "невский"}, "", "No street contains: невский\n", 1},
        {{"streets", "--dir", Dir(), "日本"}, "", "No street contains: 日本\n", 1},
    };
    for (const Case& c : cases) {
        TRun r = Cli(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_EQ(r.Out, c.out);
        EXPECT_EQ(r.Err, c.err);
    }
}

TEST(CliTest, UsageErrorsNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"fnd"}, "Unknown subcommand fnd"},
        {{"--frobnicate"}, "Unknown option --frobnicate"},
        {{"find", "--frobnicate", "--phone", "0"}, "Unknown option --frobnicate for find"},
        {{"find", "--frobnicate"}, "Unknown option --frobnicate for find"},  // before the missing query
        {{"find", "--phone", "0", "extra"}, "Unexpected argument extra for find"},
        {{"find", "--format", "xml", "--phone", "0"}, "--format"},
        {{"find", "--format", "json", "--header", "--phone", "0"}, "--header"},
        {{"streets", "a", "b"}, "Unexpected argument b for streets"},
        {{}, "A subcommand is required"},
    };
    for (const Case& c : cases) {
        TRun r = Cli(c.args);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
    }
    for (const char* flag : {"-V", "--version"}) {
        TRun r = Cli({flag});
        EXPECT_EQ(r.Exit, 0);
        EXPECT_EQ(r.Out, std::string("phonebook-cli ") + kPhonebookVersion + "\n");
    }
}

// An order from an index file that is missing, not a file or not one entry a record cannot be
// trusted: one line names the file, and the exit code says so. The browser sorts by what it reads.
TEST_F(FindTest, AnOrderWhoseIndexFileCannotBeReadIsExitTwo) {
    const std::string good = ReadBytes(dir_ / "Address.ina");
    struct Case {
        const char* what;
        std::function<void()> damage;
        std::string err;
    };
    const std::string name = Dir() + "/Address.ina";
    const Case cases[] = {
        {"missing", [&] { fs::remove(dir_ / "Address.ina"); }, "Cannot open file " + name + ".\n"},
        {"a folder", [&] { fs::remove(dir_ / "Address.ina"), fs::create_directory(dir_ / "Address.ina"); },
         "Cannot open file " + name + ".\n"},
        {"no end to find",
         [&] { fs::remove(dir_ / "Address.ina"), fs::create_symlink("/proc/version", dir_ / "Address.ina"); },
         "Cannot open file " + name + ".\n"},
        {"short", [&] { WriteBytes(dir_ / "Address.ina", good.substr(0, 8)); },
         name + ": 8 bytes, 20 expected (4 for each of 5 records)\n"},
        {"inside an entry", [&] { WriteBytes(dir_ / "Address.ina", good.substr(0, 19)); },
         name + ": 19 bytes, 20 expected (4 for each of 5 records)\n"},
        {"long", [&] { WriteBytes(dir_ / "Address.ina", good + good.substr(0, 4)); },
         name + ": 24 bytes, 20 expected (4 for each of 5 records)\n"},
    };
    for (const Case& c : cases) {
        c.damage();
        TRun r = Cli({"find", "--dir", Dir(), "--order", "name", "--count", "--phone", "0"});
        EXPECT_EQ(r.Exit, 2) << c.what;
        EXPECT_EQ(r.Err, c.err) << c.what;
        // The other orders do not read it.
        for (const char* order : {"phone", "address"}) {
            r = Cli({"find", "--dir", Dir(), "--order", order, "--count", "--phone", "0"});
            EXPECT_EQ(r.Exit, 0) << c.what << " " << order << r.Err;
        }
        std::error_code ec;
        fs::remove_all(dir_ / "Address.ina", ec);
        WriteBytes(dir_ / "Address.ina", good);
    }
    // The address order's file is held to the same.
    WriteBytes(dir_ / "Address.iad", "");
    TRun r = Cli({"find", "--dir", Dir(), "--order", "address", "--phone", "0"});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Err, Dir() + "/Address.iad: 0 bytes, 20 expected (4 for each of 5 records)\n");
}

TEST_F(FindTest, EachKindInEachOrder) {
    struct Case {
        std::vector<std::string> query;
        std::vector<std::string> phone, name, address;  // the phones listed in each order
    };
    const Case cases[] = {
        {{"--phone", "00-00-00"},
         {"111111", "222222", "333333", "444444", "555555"},
         {"444444", "111111", "555555", "333333", "222222"},
         {"333333", "555555", "111111", "444444", "222222"}},
        {{"--phone", "444444"}, {"444444"}, {"444444"}, {"444444"}},
        {{"--name", "ива"},  // turned into capitals
         {"111111", "555555"},
         {"111111", "555555"},
         {"555555", "111111"}},
        {{"--street", "Ленина ул."},
         {"111111", "333333", "444444", "555555"},
         {"444444", "111111", "555555", "333333"},
         {"333333", "555555", "111111", "444444"}},
        {{"--street-number", "1", "--house", "33-а"},
         {"111111", "444444"},
         {"444444", "111111"},
         {"111111", "444444"}},
        {{"--street-number", "1", "--house", "33-А", "--kvart", "7"}, {"444444"}, {"444444"}, {"444444"}},
    };
    for (const Case& c : cases) {
        for (const auto& [order, expected] :
             {std::pair{"phone", &c.phone}, {"name", &c.name}, {"address", &c.address}}) {
            std::vector<std::string> args{"find", "--dir", Dir(), "--order", order};
            args.insert(args.end(), c.query.begin(), c.query.end());
            TRun r = Cli(args);
            EXPECT_EQ(r.Exit, 0) << c.query[1] << " by " << order;
            EXPECT_EQ(Phones(r.Out), *expected) << c.query[1] << " by " << order;
        }
    }
}

TEST(FindListing, TextsLongerThanTheOutputBufferAndStreetsNotKeptDecoded) {
    // A name of 100,000 letters, a street line of 300 (longer than the lines kept decoded) and a
    // record with no street line, among ordinary ones: each line as the cells decode.
    const std::string longName(100'000, '\xDF');
    const std::string longStreet = std::string(300, '\xE0') + "\x01";
    TTempDir dir;
    WriteDirectory(dir.Path(),
                   {
                       {1, longName, 1, "1", 1, 1},
                       {2, Cp1251("ИВАНОВ"), 2, "2", 2, 2},
                       {3, Cp1251("ПЕТРОВ"), 3, "3", 3, 3},
                       {4, longName, 2, "4", 4, 4},
                   },
                   {Cp1251("Ленина ул."), longStreet});
    const std::string name = Win1251ToUtf8(longName);
    const std::string street = Win1251ToUtf8(longStreet.substr(0, 300)) + " ";
    const TRun run = Cli({"find", "--dir", dir.Path().string(), "--phone", "00-00-00"});
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, "1\t" + name + "\tЛенина ул.\t1\t1\t1\n" + "2\tИВАНОВ\t" + street + "\t2\t2\t2\n" +
                           "3\tПЕТРОВ\t\t3\t3\t3\n" + "4\t" + name + "\t" + street + "\t4\t4\t4\n");
}

TEST(CliTest, HelpForEachSubcommandAndVersion) {
    for (const char* sub : {"find", "streets", "export", "diff", "sample", "build", "check"}) {
        TRun r = Cli({sub, "--help"});
        EXPECT_EQ(r.Exit, 0) << sub;
        EXPECT_NE(r.Out.find(std::string("phonebook-cli ") + sub), std::string::npos) << r.Out;
    }
    TRun r = Cli({"--version"});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, std::string("phonebook-cli ") + kPhonebookVersion + "\n");
}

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

// Input that a message quotes reaches the terminal with its control characters escaped and a long
// quote cut: an escape sequence in a CSV field or an argument never acts on the terminal, and one
// 10 MB field never gives a 10 MB message.
TEST(HostileMessages, QuotedInputIsEscapedAndCut) {
    TTempDir dir;
    const std::string esc = "\x1b]0;owned\x07\x1b[2J";
    const std::string escShown = "\\x1B]0;owned\\x07\\x1B[2J";
    const std::string huge(10'000'000, '7');
    const std::string cut = std::string(60, '7') + "…";
    const std::string csv = (dir / "hostile.csv").string();
    WriteBytes(csv, "phone,name,street,house,kvart,index\n"
                    "1" +
                        esc +
                        ",А,Ленина ул.,1,1,1\n"
                        "1,А,Ленина ул.," +
                        huge +
                        ",1,1\n"
                        "1,А,Ленина ул.,1,1," +
                        huge.substr(0, 100'000) + "x\n");
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}}, {"S"});
    const std::string build[] = {"build", "--out", (dir / "out").string(), csv};
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {{std::begin(build), std::end(build)}, ":2: the phone \"1" + escShown + "\" is not a number"},
        {{std::begin(build), std::end(build)}, ":3: the house \"" + cut + "\" is longer than 9 bytes"},
        {{std::begin(build), std::end(build)}, ":4: the index \"" + cut + "\" is not a number"},
        {{"find", "--dir", dir.Path().string(), "--street", esc}, "Unknown street: " + escShown + "\n"},
        {{"find", "--dir", dir.Path().string(), "--phone", "1" + esc},
         "'1" + escShown + "' is not a valid integer value.\n"},
        {{"find", "--dir", dir.Path().string(), "--street-number", "1", "--kvart", huge.substr(0, 100'000)},
         "'" + cut + "' is not a valid integer value.\n"},
        {{"find", "--dir", dir.Path().string(), "--phone", "1", esc}, escShown},
        {{"find", "--dir", dir.Path().string(), "--phone", "1", huge.substr(0, 100'000)}, cut},
        {{"find", "--dir", dir.Path().string() + esc, "--phone", "1"},
         "No such folder: " + dir.Path().string() + escShown},
        {{"streets", "--dir", dir.Path().string(), esc}, "No street contains: " + escShown},
        {{"fnd" + esc}, escShown},
        {{"find", "--phone", "1", "--" + esc}, escShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TRun r = Cli(c.args);
        EXPECT_NE(r.Exit, 0);
        EXPECT_NE(r.Err.find(c.shown), std::string::npos) << r.Err.substr(0, 1000);
        EXPECT_EQ(r.Err.find_first_of("\x1b\x07"), std::string::npos);
        EXPECT_LT(r.Err.size(), 1000u);
    }
}

TEST(CheckTest, SoundAndEachKindOfBreak) {
    TTempDir dir;
    auto write = [&](std::string_view name, std::string_view bytes) { WriteBytes(dir / name, bytes); };
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}, {2, "B", 2, "2", 2, 2}, {3, "A", 1, "3", 3, 3}},
                   {"S", "T"}, std::vector<std::int32_t>{0, 2, 1}, std::vector<std::int32_t>{0, 2, 1});
    TRun r = Cli({"check", dir.Path().string()});
    EXPECT_EQ(r.Exit, 0) << r.Out;
    EXPECT_NE(r.Out.find("sound"), std::string::npos);

    const std::string records = ReadBytes(dir / "Address.dbd");
    struct Break {
        const char* file;
        std::string bytes;
        const char* report;
    };
    std::string noNul = records;
    std::memset(noNul.data() + 24 + 8, 'X', 10);  // record 1's house
    const Break breaks[] = {
        {"Address.dbd", records + "xy", "not a multiple of 24"},
        {"Address.dbd",
         RecordBytes({MakeRecord(1, 0, "1", 1, 1, 1), MakeRecord(2, 99, "1", 1, 1, 1),
                      MakeRecord(3, -1, "1", 1, 1, 1)}),
         "name offsets outside Address.dbn: 2 (records 1 (offset 99), 2 (offset -1))"},
        {"Address.dbn", std::string("A\0B", 3),
         "names without a NUL before the end of Address.dbn: 1 (records 1"},
        {"Address.dbd", noNul, "houses without a NUL in their 10 bytes: 1 (records 1)"},
        {"Address.dbs", "S\r\n", "street numbers without a line in Address.dbs: 1 (records 1 (street 2))"},
        {"Address.iad", IndexBytes({0, 2}), "Address.iad: 8 bytes, 12 expected"},
        {"Address.ina", IndexBytes({0, 3, -1}),
         "Address.ina: entries outside 0 to 2: 2 (positions 1 (entry 3), 2 (entry -1))"},
        {"Address.ina", IndexBytes({0, 0, 1}), "Address.ina: records repeated in the order: 1 (records 0)"},
        {"Address.iad", IndexBytes({2, 2, 2}),
         "Address.iad: records missing from the order: 2 (records 0, 1)"},
    };
    for (const Break& b : breaks) {
        const std::string good = ReadBytes(dir / b.file);
        write(b.file, b.bytes);
        r = Cli({"check", dir.Path().string()});
        EXPECT_EQ(r.Exit, 1) << b.report;
        EXPECT_NE(r.Out.find(b.report), std::string::npos) << r.Out;
        write(b.file, good);
    }
}

// What cannot be checked is an error, not a broken directory: a folder that is not there and each
// data file that cannot be opened get one line on stderr naming it as opened, and exit 2.
TEST(CheckTest, AFolderOrFileThatCannotBeOpenedIsAnError) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}}, {"S"}, std::vector<std::int32_t>{0},
                   std::vector<std::int32_t>{0});
    TRun r = Cli({"check", "part"}, dir.Path());
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "No such folder: part\n");

    fs::create_directory(dir / "part");
    for (const char* file : {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"})
        fs::copy_file(dir / file, dir / "part" / file);
    for (const char* file : {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"}) {
        const std::string good = ReadBytes(dir / "part" / file);
        fs::remove(dir / "part" / file);
        r = Cli({"check", "part"}, dir.Path());
        EXPECT_EQ(r.Exit, 2) << file;
        EXPECT_EQ(r.Out, "") << file;
        EXPECT_EQ(r.Err, std::string("Cannot open file part/") + file + ".\n");
        WriteBytes(dir / "part" / file, good);
    }
    r = Cli({"check", "part"}, dir.Path());
    EXPECT_EQ(r.Exit, 0) << r.Out << r.Err;
}

// An order that names one record more often than a small counter holds: record 0 occurs 256 times,
// which must neither count as missing nor hide that records 2 to 256 are.
TEST(CheckTest, ARecordNamedManyTimesIsRepeatedNotMissing) {
    TTempDir dir;
    std::vector<TFixtureEntry> entries(257, {1, "A", 1, "1", 1, 1});
    std::vector<std::int32_t> byName(257, 0), byAddress(257);
    byName[256] = 1;
    for (std::int32_t i = 0; i < 257; ++i)
        byAddress[static_cast<std::size_t>(i)] = i;
    WriteDirectory(dir.Path(), entries, {"S"}, byAddress, byName);
    TRun r = Cli({"check", dir.Path().string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(r.Out.find("Address.ina: records repeated in the order: 1 (records 0)\n"), std::string::npos)
        << r.Out;
    EXPECT_NE(r.Out.find("Address.ina: records missing from the order: 255 (records 2, 3, 4, 5, 6, ...)\n"),
              std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Out.find("Address.iad:"), std::string::npos) << r.Out;
}

// A file whose end cannot be found (a link to a procfs file) is reported as unreadable, never with
// a size of -1; a records file beyond the record numbers is reported by its count.
TEST(CheckTest, FilesWithoutAFindableEndAndTooManyRecords) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {{1, "A", 1, "1", 1, 1}}, {"S"}, std::vector<std::int32_t>{0},
                   std::vector<std::int32_t>{0});
    for (const char* file : {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"}) {
        const std::string good = ReadBytes(dir / file);
        fs::remove(dir / file);
        fs::create_symlink("/proc/version", dir / file);
        TRun r = Cli({"check", dir.Path().string()});
        EXPECT_EQ(r.Exit, 1) << file;
        EXPECT_NE(r.Out.find(std::string(file) + ": cannot be read: its end cannot be found"),
                  std::string::npos)
            << r.Out;
        EXPECT_EQ(r.Out.find("-1"), std::string::npos) << r.Out;
        // Reported once, under its own name: the files read are not blamed for the one that was not.
        EXPECT_EQ(Lines(r.Out).size(), 2u) << r.Out;
        EXPECT_NE(r.Out.find("; 1 kind(s) of problem"), std::string::npos) << r.Out;
        fs::remove(dir / file);
        WriteBytes(dir / file, good);
    }
    fs::resize_file(dir / "Address.dbd", std::uintmax_t{52} * 1000 * 1000 * 1000);
    TRun r = Cli({"check", dir.Path().string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out.find("Address.iad"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Address.dbd holds more records than the directory can address"), std::string::npos)
        << r.Out << r.Err;
}

TEST(SampleTest, SameRecordsAndSeedGiveTheSameBytes) {
    TTempDir dir;
    const char* files[] = {"Address.dbd", "Address.dbn", "Address.dbs", "Address.iad", "Address.ina"};
    for (const char* out : {"a", "b", "c"})
        ASSERT_EQ(Cli({"sample", "--out", (dir / out).string(), "--records", "3000", "--seed",
                       std::string(out) == "c" ? "8" : "7"})
                      .Exit,
                  0);
    for (const char* f : files)
        EXPECT_EQ(ReadBytes(dir / "a" / f), ReadBytes(dir / "b" / f)) << f;
    EXPECT_NE(ReadBytes(dir / "a" / "Address.dbd"), ReadBytes(dir / "c" / "Address.dbd"));

    TRun r = Cli({"check", (dir / "a").string()});
    EXPECT_EQ(r.Exit, 0) << r.Out;
    EXPECT_NE(r.Out.find("3000 records, 1000 streets"), std::string::npos) << r.Out;

    // Names repeat, and a repeated name is stored once.
    TDirectoryStore store;
    store.LoadDirectory(dir / "a");
    std::map<std::string_view, std::int32_t> offsets;
    for (const TAddressRecord& rec : store.Records()) {
        auto [at, added] = offsets.emplace(store.NameOf(rec), rec.NameOffset);
        EXPECT_EQ(at->second, rec.NameOffset) << "a name stored twice";
    }
    EXPECT_LT(offsets.size(), 3000u);
}

}  // namespace

// An export of a directory without records is its header line alone, and a success.
TEST(ExportTest, NoRecordsIsTheHeaderAlone) {
    TTempDir dir;
    WriteDirectory(dir.Path(), {}, {"S"}, std::vector<std::int32_t>{}, std::vector<std::int32_t>{});
    const TRun r = Cli({"export", "--dir", dir.Path().string()});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "phone,name,street,house,kvart,index\n");
    EXPECT_EQ(r.Err, "");
}

// A folder's name reaches the terminal quoted, as the errors quote it: sample's and build's reports
// are one line each, and no byte of the name acts on the terminal.
TEST(TerminalTest, FolderNamesInReportsAreQuoted) {
    TTempDir dir;
    const std::string odd = "a\x1b[2J\nb";
    const std::string csv = "phone,name,street,house,kvart,index\n1,A,S,1,1,1\n";
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> input;
    } cases[] = {
        {{"sample", "--out", odd, "--records", "3"}, std::nullopt},
        {{"build", "--out", odd + "2", "-"}, csv},
    };
    for (const auto& c : cases) {
        const TRun r = Cli(c.args, dir.Path(), c.input);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(Lines(r.Out).size(), 1u) << r.Out;
        EXPECT_NE(r.Out.find("a\\x1B[2J\\nb"), std::string::npos) << r.Out;
        EXPECT_EQ(r.Out.find('\x1b'), std::string::npos) << r.Out;
    }
    // A CSV that cannot be opened, by such a name: one line, the name quoted.
    const TRun r = Cli({"build", "--out", "x", odd + ".csv"}, dir.Path());
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "Cannot open file a\\x1B[2J\\nb.csv.\n");
}
