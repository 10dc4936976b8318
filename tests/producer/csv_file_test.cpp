// A CSV file read whole as build reads it: in parts of whole lines on threads, joined in the order
// of the text, and with no thread to be had; and the file itself, opened and given back.

#include "directory/exceptions.h"
#include "format/directory_image.h"
#include "producer/csv_image.h"
#include "support/directory_fixture.h"
#include "support/without_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::size_t OpenFiles() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A list of megabytes: a name across several lines every few records, a line of refusals now and
// then, a blank line and a line of delimiters; each record's line and each refusal's line known as
// it is written.
struct TBigList {
    std::string Text = "phone,name,street,house,kvart,index\r\n";
    std::vector<std::int64_t> RecordLines;
    std::vector<std::string> Names;
    std::vector<std::int64_t> RefusedLines;

    explicit TBigList(int records) {
        std::int64_t line = 2;
        for (int i = 0; i < records; ++i) {
            std::string name = "ИМЯ " + std::to_string(i);
            std::string field = name;
            int breaks = 0;
            if (i % 7 == 3) {
                breaks = 1 + i % 40;  // a field that may hold a parts' border
                field = "\"" + name;
                for (int b = 0; b < breaks; ++b)
                    field += "\n";
                field += "\"\"Б\"\"\"";
                name += std::string(static_cast<std::size_t>(breaks), ' ') + "\"Б\"";
            }
            if (i % 5000 == 17) {
                RefusedLines.push_back(line);
                Text += "12-ab," + field + ",Ленина ул.,1,1,1\r\n";
            } else {
                RecordLines.push_back(line);
                Names.push_back(name);
                Text += std::to_string(200000 + i) + "," + field + ",улица Мира," + std::to_string(i % 90) +
                        ",1,1\r\n";
            }
            line += 1 + breaks;
            if (i % 10000 == 9) {
                Text += i % 20000 == 9 ? "\r\n" : ",,,,,\r\n";
                ++line;
            }
        }
    }
};

// The five files of a CSV as build makes them.
std::vector<std::string> BuiltFiles(const fs::path& csv) {
    TCsvFile file = ReadCsvFile({csv.string(), {}, {}});
    std::vector<TCsvError> errors = std::move(file.Table.Errors);
    const TDirectoryImage image = MakeCsvImage(file.Table, errors);
    std::vector<std::string> files(std::size(kDataFiles));
    ForEachImageFile(
        image,
        [&](const TImageFile& f) {
            // Each file has a place of its own: they are given at once.
            const auto at = std::find_if(std::begin(kDataFiles), std::end(kDataFiles),
                                         [&](const char* name) { return std::string_view(name) == f.Name; }) -
                            std::begin(kDataFiles);
            files.at(static_cast<std::size_t>(at)).assign(f.Bytes.data(), f.Bytes.size());
        },
        {}, TImageWrites::AtOnce);
    files.push_back(std::to_string(errors.size()));
    return files;
}

}  // namespace

TEST(CsvFile, AFileThatCannotBeOpenedIsNamedWithWhy) {
    TTempDir dir;
    const fs::path missing = dir / "people.csv";
    try {
        ReadCsvFile({missing.string(), {}, {}});
        FAIL() << "read a missing file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), missing.string() + ": cannot open: No such file or directory");
    }
}

// A reading that fails after the open (here its progress display) gives the file back.
TEST(CsvFile, AReadingThatThrowsClosesTheFile) {
    TTempDir dir;
    WriteText(dir / "people.csv", "phone,name,street\n1,A,S\n");
    const std::size_t before = OpenFiles();
    EXPECT_THROW(
        ReadCsvFile({(dir / "people.csv").string(), {}, {}},
                    [](std::int64_t, std::uint64_t, std::uint64_t) { throw std::runtime_error("stop"); }),
        std::runtime_error);
    EXPECT_EQ(OpenFiles(), before);
}

TEST(CsvFile, PartsAreJoinedInTheOrderAndLinesOfTheText) {
    TTempDir dir;
    const TBigList list(120000);  // some 6 MB: parts on several threads
    WriteText(dir / "big.csv", list.Text);
    TCsvFile file = ReadCsvFile({(dir / "big.csv").string(), {}, {}});
    const TCsvTable& csv = file.Table;
    ASSERT_EQ(csv.Records.size(), list.RecordLines.size());
    for (std::size_t i = 0; i < csv.Records.size(); ++i) {
        ASSERT_EQ(csv.Records[i].Line, list.RecordLines[i]) << i;
        ASSERT_EQ(csv.Names[csv.Records[i].Name], Cp1251(list.Names[i])) << i;
    }
    ASSERT_EQ(csv.Errors.size(), list.RefusedLines.size());
    for (std::size_t i = 0; i < csv.Errors.size(); ++i)
        EXPECT_EQ(csv.Errors[i].Line, list.RefusedLines[i]) << csv.Errors[i].Message;
    EXPECT_EQ(csv.BlankRows, 6);         // the lines of delimiters; blank lines are no rows
    EXPECT_EQ(csv.MovedStreetTypes, 1);  // one street text, however many parts hold it
    EXPECT_EQ(csv.Streets.size(), 2u);
}

// A name of 10 MB of Cyrillic letters that starts at an odd byte: every read block of the file
// ends inside one of its letters, after a long run of bytes beyond ASCII. The file is UTF-8
// throughout and read as such.
TEST(CsvFile, ALetterCutByAReadBlockAfterALongNameIsStillUtf8) {
    TTempDir dir;
    std::string name;
    for (int i = 0; i < 5'000'000; ++i)
        name += "Я";
    WriteText(dir / "long.csv", "phone,name,street\n12," + name + ",S\n");
    const TCsvFile file = ReadCsvFile({(dir / "long.csv").string(), {}, {}});
    EXPECT_EQ(file.Encoding, TCsvEncoding::Utf8);
    ASSERT_TRUE(file.Table.Errors.empty()) << file.Table.Errors[0].Message;
    ASSERT_EQ(file.Table.Records.size(), 1u);
    EXPECT_EQ(file.Table.Names[file.Table.Records[0].Name], Cp1251(name));
}

// A UTF-16 file cut inside its last character is refused at its last line, which ended without
// its line break, whether the text filled one part or several.
TEST(CsvFile, AUtf16FileCutShortIsRefusedAtItsLastLine) {
    TTempDir dir;
    for (const int records : {10000, 150000}) {
        std::u16string text = u"phone,name,street\n";
        for (int i = 0; i < records; ++i)
            text += u"1" + std::u16string(5, u'0') + u",\u0418\u043C\u044F,S\n";
        text.pop_back();  // the last line's break
        std::string bytes = "\xFF\xFE";
        for (const char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        bytes += 'x';  // half a character
        WriteText(dir / "cut.csv", bytes);
        const TCsvFile file = ReadCsvFile({(dir / "cut.csv").string(), {}, {}});
        ASSERT_FALSE(file.Table.Errors.empty()) << records;
        EXPECT_EQ(file.Table.Errors.back().Reason, TCsvReason::Cut) << records;
        EXPECT_EQ(file.Table.Errors.back().Line, records + 1) << records;
    }
}

// A user at his limit of processes may start no thread: every part, scan, sort and write is done on
// the one thread there is, to the same files.
TEST(CsvFile, WithoutThreadsToBeHadTheSameFilesAreMade) {
    TTempDir dir;
    TBigList list(120000);
    // Without the refusals, so that the files are made.
    std::string text;
    for (std::size_t at = 0; at < list.Text.size();) {
        const std::size_t end = list.Text.find("\r\n", at) + 2;
        const std::string line = list.Text.substr(at, end - at);
        if (!line.starts_with("12-ab"))
            text += line;
        at = end;
    }
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    WriteText(dir / "big.csv", text);
    fs::permissions(dir / "big.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const std::vector<std::string> expected = BuiltFiles(dir / "big.csv");
    ASSERT_EQ(expected.back(), "0");
    const TRunWithoutThreads run = RunWithoutThreads([&] { return BuiltFiles(dir / "big.csv") == expected; });
    if (run.Skipped)
        GTEST_SKIP() << run.Why;
    EXPECT_TRUE(run.Passed) << run.Why;
}
