// diff: two directories compared as rows, checked against a plain pairing of their listings.
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What diff must print, worked out from the two listings in file order: the i-th occurrence of a
// row in old pairs with the i-th in new; the rest, "-" and "+", by phone, "-" first, each side in order.
std::string ExpectedDiff(const std::vector<std::string>& oldRows, const std::vector<std::string>& newRows) {
    struct TLine {
        long long phone;
        int side;
        std::size_t at;
        std::string text;
    };
    std::vector<TLine> lines;
    auto unpaired = [&](const std::vector<std::string>& rows, const std::vector<std::string>& others,
                        int side) {
        std::map<std::string, std::size_t> available, seen;
        for (const std::string& r : others)
            ++available[r];
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (++seen[rows[i]] > available[rows[i]])
                lines.push_back({std::stoll(rows[i].substr(0, rows[i].find('\t'))), side, i,
                                 (side == 0 ? "-\t" : "+\t") + rows[i] + "\n"});
    };
    unpaired(oldRows, newRows, 0);
    unpaired(newRows, oldRows, 1);
    std::stable_sort(lines.begin(), lines.end(), [](const TLine& a, const TLine& b) {
        return a.phone != b.phone ? a.phone < b.phone : a.side < b.side;
    });
    std::string text;
    for (const TLine& l : lines)
        text += l.text;
    return text;
}

std::vector<std::string> Listing(const fs::path& dir) {
    return Lines(Cli({"find", "--dir", dir.string(), "--phone", "0"}).Out);
}

const std::vector<std::string> kStreets = {Cp1251("Ленина ул."), Cp1251("Мира пр-т"), Cp1251("Садовая ул.")};

TEST(DiffTest, ItselfNothingAChangedCopyEachChange) {
    TTempDir dir;
    const std::vector<TFixtureEntry> city = {
        {111111, Cp1251("ИВАНОВ И.И."), 1, "1", 1, 14},  {222222, Cp1251("ПЕТРОВ П.П."), 2, "2", 2, 15},
        {333333, Cp1251("СИДОРОВ С.С."), 3, "3", 3, 16}, {333333, Cp1251("СИДОРОВА А.А."), 3, "3", 4, 16},
        {444444, Cp1251("ЕЖОВ Е.Е."), 1, "4", 5, 14},
    };
    fs::create_directories(dir / "old");
    fs::create_directories(dir / "new");
    WriteDirectory(dir / "old", city, kStreets);
    TRun r = Cli({"diff", (dir / "old").string(), (dir / "old").string()});
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");

    // Deleted (222222), duplicated (333333 СИДОРОВ), altered (444444's apartment), and the file
    // order shuffled, which alone changes nothing. A tab in a text is the space it shows as.
    std::vector<TFixtureEntry> changed = {
        {444444, Cp1251("ЕЖОВ Е.Е."), 1, "4", 6, 14},    {333333, Cp1251("СИДОРОВА\tА.А."), 3, "3", 4, 16},
        {333333, Cp1251("СИДОРОВ С.С."), 3, "3", 3, 16}, {111111, Cp1251("ИВАНОВ И.И."), 1, "1", 1, 14},
        {333333, Cp1251("СИДОРОВ С.С."), 3, "3", 3, 16},
    };
    WriteDirectory(dir / "new", changed, kStreets);
    r = Cli({"diff", (dir / "old").string(), (dir / "new").string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, "-\t222222\tПЕТРОВ П.П.\tМира пр-т\t2\t2\t15\n"
                     "+\t333333\tСИДОРОВ С.С.\tСадовая ул.\t3\t3\t16\n"
                     "-\t444444\tЕЖОВ Е.Е.\tЛенина ул.\t4\t5\t14\n"
                     "+\t444444\tЕЖОВ Е.Е.\tЛенина ул.\t4\t6\t14\n");
    EXPECT_EQ(r.Out, ExpectedDiff(Listing(dir / "old"), Listing(dir / "new")));
    // The other way round: the signs swap.
    r = Cli({"diff", (dir / "new").string(), (dir / "old").string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, ExpectedDiff(Listing(dir / "new"), Listing(dir / "old")));

    // Errors: exit 2, nothing compared.
    fs::create_directories(dir / "part");
    fs::copy_file(dir / "old" / "Address.dbd", dir / "part" / "Address.dbd");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case errors[] = {
        {{"diff", (dir / "old").string(), (dir / "nowhere").string()},
         "No such folder: " + (dir / "nowhere").string() + "\n"},
        {{"diff", (dir / "part").string(), (dir / "old").string()},
         "Cannot open file " + (dir / "part").string() + "/Address.dbn.\n"},
        // The NEW side damaged is refused as well: its missing names are not rows changed.
        {{"diff", (dir / "old").string(), (dir / "part").string()},
         "Cannot open file " + (dir / "part").string() + "/Address.dbn.\n"},
        {{"diff", (dir / "old").string()}, "NEW is required"},
    };
    for (const Case& c : errors) {
        r = Cli(c.args);
        EXPECT_EQ(r.Exit, 2) << c.args.back();
        EXPECT_EQ(r.Out, "") << c.args.back();
        EXPECT_NE(r.Err.find(c.err), std::string::npos) << r.Err;
    }
}

// Random editions with few phones, names and streets, so that rows repeat and groups of one phone
// grow past the size where diff pairs them through a hash.
TEST(DiffTest, RandomEditionsPairAsThePlainRuleDoes) {
    std::mt19937 random(11);
    auto entry = [&] {
        const char* names[] = {"А", "Б", "В"};
        std::int32_t phone = random() % 3 == 0 ? 500000 : 100000 + static_cast<std::int32_t>(random() % 8);
        return TFixtureEntry{phone,
                             Cp1251(names[random() % 3]),
                             static_cast<std::int16_t>(1 + random() % 3),
                             std::to_string(random() % 2),
                             static_cast<std::int16_t>(random() % 2),
                             1};
    };
    for (int round = 0; round < 12; ++round) {
        TTempDir dir;
        std::vector<TFixtureEntry> before;
        for (int i = 0; i < 120; ++i)
            before.push_back(entry());
        std::vector<TFixtureEntry> after;
        for (const TFixtureEntry& e : before) {
            const auto what = static_cast<unsigned>(random() % 10);
            if (what == 0)
                continue;  // deleted
            after.push_back(e);
            if (what == 1)
                after.push_back(e);  // duplicated
            if (what == 2)
                after.back().Kvart = static_cast<std::int16_t>(after.back().Kvart + 1);  // altered
            if (what == 3)
                after.push_back(entry());  // added
        }
        if (round % 2 == 1)
            std::shuffle(after.begin(), after.end(), random);  // not in phone order
        fs::create_directories(dir / "old");
        fs::create_directories(dir / "new");
        WriteDirectory(dir / "old", before, kStreets);
        WriteDirectory(dir / "new", after, kStreets);
        TRun r = Cli({"diff", (dir / "old").string(), (dir / "new").string()});
        const std::string expected = ExpectedDiff(Listing(dir / "old"), Listing(dir / "new"));
        EXPECT_EQ(r.Exit, expected.empty() ? 0 : 1);
        EXPECT_EQ(r.Out, expected) << "round " << round;
    }
}

}  // namespace

// A side that does not load would read as rows deleted or added: no comparison, and every file
// that could not be read is named, both sides' when both fail.
TEST(DiffTest, EverySideThatDoesNotLoadIsNamed) {
    TTempDir dir;
    const std::vector<TFixtureEntry> entries = {{111111, "A", 1, "1", 1, 0}};
    for (const char* side : {"good", "old", "new"}) {
        fs::create_directories(dir / side);
        WriteDirectory(dir / side, entries, kStreets);
        if (std::string(side) == "good")
            continue;
        fs::remove(dir / side / (std::string(side) == "old" ? "Address.dbd" : "Address.dbn"));
    }
    const std::string oldMissing = "Cannot open file " + (dir / "old" / "Address.dbd").string() + ".\n";
    const std::string newMissing = "Cannot open file " + (dir / "new" / "Address.dbn").string() + ".\n";
    struct Case {
        const char* oldDir;
        const char* newDir;
        std::string err;
    } cases[] = {
        {"old", "good", oldMissing},
        {"good", "new", newMissing},
        {"old", "new", oldMissing + newMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.oldDir) + " " + c.newDir);
        const TRun r = Cli({"diff", (dir / c.oldDir).string(), (dir / c.newDir).string()});
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, c.err);
    }
}
