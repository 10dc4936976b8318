// find: its exit codes and messages, the errors of its folder and files, each kind of search in
// each order, and a listing's long texts.
#include "directory/win1251.h"
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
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

}  // namespace
