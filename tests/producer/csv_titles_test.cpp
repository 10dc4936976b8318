// The titles a CSV's header may give each column: one table in the reader, which README and
// phonebook-cli(1) list exactly, and no title that two columns would both claim.
#include "format/record_layout.h"
#include "producer/csv_directory.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace {

// The titles of column besides its English one, as the code holds them.
std::vector<std::string> CodeTitles(int column) {
    const std::vector<std::string_view> titles = ColumnTitles(column);
    return {titles.begin() + 1, titles.end()};
}

// Every text between open and close in text, in order.
std::vector<std::string> Between(std::string_view text, std::string_view open, std::string_view close) {
    std::vector<std::string> found;
    for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at)) {
        const std::size_t end = text.find(close, at + open.size());
        if (end == std::string_view::npos)
            break;
        found.emplace_back(text.substr(at + open.size(), end - at - open.size()));
        at = end + close.size();
    }
    return found;
}

// The line that starts with start, without it; empty when there is none.
std::string LineAfter(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + 1 + start.size();
    return text.substr(from, text.find('\n', from) - from);
}

// README's table row of a column: its third cell.
std::vector<std::string> ReadmeTitles(const std::string& readme, const std::string& column) {
    std::string row = LineAfter(readme, "| `" + column + "` |");
    row.erase(0, row.find('|') + 1);
    return Between(row, "`", "`");
}

// The man page's paragraph of a column: the quoted titles of its lines up to the next macro.
std::vector<std::string> ManTitles(const std::string& man, const std::string& column) {
    const std::size_t at = man.find("\n.B " + column + "\n");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + column.size() + 5;
    const std::size_t end = man.find("\n.", from);
    return Between(std::string_view(man).substr(from, end - from), "\\(lq", "\\(rq");
}

}  // namespace

TEST(CsvTitlesTest, ReadmeAndTheManPageListExactlyTheReadersTitles) {
    const std::string readme = ReadBytes(std::filesystem::path(PHONEBOOK_SOURCE_DIR) / "README.md");
    std::string man = ReadBytes(std::filesystem::path(PHONEBOOK_SOURCE_DIR) / "data/man/phonebook-cli.1");
    const std::size_t section = man.find("\n.SH THE CSV FILE\n");
    ASSERT_NE(section, std::string::npos);
    man.erase(0, section);
    for (int c = 0; c < kColumnCount; ++c) {
        const std::string name(kColumns[c].Key);
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadmeTitles(readme, name), CodeTitles(c));
        EXPECT_EQ(ManTitles(man, name), CodeTitles(c));
    }
    // The one field of a whole address; its man page paragraph quotes an example before its titles.
    const std::vector<std::string_view> address = AddressTitles();
    const std::vector<std::string> titles(address.begin() + 1, address.end());
    EXPECT_EQ(ReadmeTitles(readme, "address"), titles);
    std::vector<std::string> manTitles = ManTitles(man, "address");
    ASSERT_FALSE(manTitles.empty());
    manTitles.erase(manTitles.begin());
    EXPECT_EQ(manTitles, titles);
}

TEST(CsvTitlesTest, NoTwoColumnsTitlesFoldAlike) {
    std::map<std::u16string, int> claimed;
    for (int c = 0; c < kColumnCount; ++c)
        for (std::string_view title : ColumnTitles(c)) {
            SCOPED_TRACE(std::string(title));
            const std::u16string folded = FoldedColumnTitle(title);
            ASSERT_FALSE(folded.empty());
            const auto [at, added] = claimed.emplace(folded, c);
            EXPECT_EQ(at->second, c) << "claimed by " << kColumns[at->second].Key;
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
