#include "directory/exceptions.h"
#include "directory/string_list.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::string> Lines(std::string_view bytes) {
    TStringList list;
    list.SetText(bytes);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.emplace_back(list[i]);
    return out;
}

using V = std::vector<std::string>;

struct SplitCase {
    const char* what;
    std::string bytes;
    V lines;
};

TEST(StringList, SplitsLinesByEachKindOfBreak) {
    const SplitCase cases[] = {
        {"CR LF", "A\r\nB\r\n", V{"A", "B"}},
        {"LF", "A\nB", V{"A", "B"}},
        {"CR", "A\rB", V{"A", "B"}},
        {"LF CR is a break and an empty line", "A\n\rB", V{"A", "", "B"}},
        {"two CR LF", "A\r\n\r\nB", V{"A", "", "B"}},
        {"NUL ends the text", std::string("A\0B", 3), V{"A"}},
        {"starts with NUL", std::string("\0A", 2), V{}},
        {"empty", "", V{}},
        {"break at the very end adds nothing", "A\n", V{"A"}},
        {"a lone break is one empty line", "\n", V{""}},
        {"blanks are kept", "  A \t\r\n B", V{"  A \t", " B"}},
        {"CR CR", "A\r\rB", V{"A", "", "B"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(Lines(c.bytes), c.lines) << c.what;
}

TEST(StringList, KeepsDuplicatesAndEmptyTexts) {
    TStringList a;
    a.Add("X");
    a.Add("X");
    a.Add("");
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[1], "X");
    EXPECT_EQ(a[2], "");
}

TEST(StringList, LoadFromFileRaisesWithTheNameAsGivenAndKeepsTheList) {
    TTempDir dir;
    TStringList list;
    list.Add("kept");
    try {
        list.LoadFromFile((dir / "none.txt").string(), "none.txt");
        FAIL() << "no error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file none.txt");
    }
    EXPECT_EQ(list.Count(), 1);

    WriteBytes(dir / "s.txt", "One\r\nTwo");
    list.LoadFromFile((dir / "s.txt").string());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], "Two");
}

TEST(ExceptionDisplay, AddsAFullStopOnlyAfterACodeAboveIt) {
    EXPECT_EQ(ExceptionDisplayText("Cannot open file Address.dbs"), "Cannot open file Address.dbs.");
    EXPECT_EQ(ExceptionDisplayText("Ends in 7"), "Ends in 7.");
    EXPECT_EQ(ExceptionDisplayText("Ends."), "Ends.");
    EXPECT_EQ(ExceptionDisplayText("Ends "), "Ends ");
    EXPECT_EQ(ExceptionDisplayText("Ends!"), "Ends!");
    EXPECT_EQ(ExceptionDisplayText("Ends,"), "Ends,");
    EXPECT_EQ(ExceptionDisplayText("Ends/"), "Ends/.");
    EXPECT_EQ(ExceptionDisplayText(""), "");
    EXPECT_EQ(ExceptionDisplayText("\xD0\xAF"), "\xD0\xAF.");  // a Cyrillic letter
}

}  // namespace
