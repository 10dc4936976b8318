// The titles a CSV's header may give each column: one table in the reader, which README and
// phonebook-cli(1) list exactly, and no title that two columns would both claim.
#include "format/record_layout.h"
#include "producer/csv_directory.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace {

// The titles of column besides its English one, as the code holds them.
std::vector<std::string> CodeTitles(int column) {
    const std::vector<std::string_view> titles = ColumnTitles(column);
    return {titles.begin() + 1, titles.end()};
}

std::vector<std::string> AllMatches(const std::string& text, const std::regex& re) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1].str());
    return found;
}

}  // namespace

TEST(CsvTitlesTest, ReadmeAndTheManPageListExactlyTheReadersTitles) {
    const std::string readme = ReadBytes(std::filesystem::path(PHONEBOOK_SOURCE_DIR) / "README.md");
    std::string man = ReadBytes(std::filesystem::path(PHONEBOOK_SOURCE_DIR) / "data/man/phonebook-cli.1");
    const std::size_t section = man.find("\n.SH THE CSV FILE\n");
    ASSERT_NE(section, std::string::npos);
    man.erase(0, section);
    for (int c = 0; c < kColumnCount; ++c) {
        const std::string name(kColumnNames[c]);
        SCOPED_TRACE(name);
        // README: the row of the column in the table of "The CSV that build reads".
        std::smatch row;
        ASSERT_TRUE(
            std::regex_search(readme, row, std::regex("\n\\| `" + name + "` \\|[^|]*\\|([^\n]*)\\|\n")));
        EXPECT_EQ(AllMatches(row[1].str(), std::regex("`([^`]*)`")), CodeTitles(c));
        // The man page: the paragraph under ".B name".
        std::smatch para;
        ASSERT_TRUE(std::regex_search(man, para, std::regex("\n\\.B " + name + "\n([^\n]*)\n")));
        EXPECT_EQ(AllMatches(para[1].str(), std::regex("\\\\\\(lq(.*?)\\\\\\(rq")), CodeTitles(c));
    }
    // The one field of a whole address: its titles are the last quoted ones of its paragraph.
    const std::vector<std::string_view> address = AddressTitles();
    const std::vector<std::string> titles(address.begin() + 1, address.end());
    std::smatch row;
    ASSERT_TRUE(std::regex_search(readme, row, std::regex("\n\\| `address` \\|[^|]*\\|([^\n]*)\\|\n")));
    EXPECT_EQ(AllMatches(row[1].str(), std::regex("`([^`]*)`")), titles);
    std::smatch para;
    ASSERT_TRUE(std::regex_search(man, para, std::regex("\n\\.B address\n[^\n]*\n[^\n]*\n([^\n]*)\n")));
    EXPECT_EQ(AllMatches(para[1].str(), std::regex("\\\\\\(lq(.*?)\\\\\\(rq")), titles);
}

TEST(CsvTitlesTest, NoTwoColumnsTitlesFoldAlike) {
    std::map<std::u16string, int> claimed;
    for (int c = 0; c < kColumnCount; ++c)
        for (std::string_view title : ColumnTitles(c)) {
            SCOPED_TRACE(std::string(title));
            const std::u16string folded = FoldedColumnTitle(title);
            ASSERT_FALSE(folded.empty());
            const auto [at, added] = claimed.emplace(folded, c);
            EXPECT_EQ(at->second, c) << "claimed by " << kColumnNames[at->second];
            EXPECT_EQ(CsvColumn(title), c);
            EXPECT_FALSE(IsAddressTitle(title));
        }
    for (std::string_view title : AddressTitles())
        EXPECT_EQ(CsvColumn(title), kNoColumn) << title;
    // Folding: case, Ё and blanks are one title; a house's corps is no house.
    EXPECT_EQ(CsvColumn("  ТЕЛ. "), 0);
    EXPECT_EQ(CsvColumn("ф.и.о."), 1);
    EXPECT_EQ(CsvColumn("Д"), 3);
    EXPECT_EQ(CsvColumn("Номер   Квартиры"), 4);
    EXPECT_EQ(CsvColumn("корп."), kNoColumn);
}
