// A mapped file's pages let go once a pass over them is made: the process stops holding them, and
// the bytes read the same when they are read again, a file cut short meanwhile included. Fresh
// memory, whose pages are the only copy of its bytes, is never let go.

#include "directory/big_array.h"
#include "support/directory_fixture.h"
#include "support/process_memory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

std::vector<std::uint32_t> Pattern(std::size_t n) {
    std::vector<std::uint32_t> words(n);
    for (std::size_t i = 0; i < n; ++i)
        words[i] = static_cast<std::uint32_t>(i * 2654435761u);
    return words;
}

void WriteWords(const std::filesystem::path& file, const std::vector<std::uint32_t>& words) {
    WriteBytes(file, std::string_view(reinterpret_cast<const char*>(words.data()), words.size() * 4));
}

class TOpenFile {
public:
    explicit TOpenFile(const std::filesystem::path& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TOpenFile() { ::close(fd_); }
    int Get() const { return fd_; }

private:
    int fd_;
};

std::vector<std::uint32_t> Read(const TBigArray<std::uint32_t>& array) {
    return {array.Span().begin(), array.Span().end()};
}

}  // namespace

TEST(PagesNotNeeded, AMappedFileReadsTheSameOnceItsPagesAreLetGo) {
    // Below a huge page, and several huge pages with an odd tail (mapped at a huge page's
    // address); each with its pages in at once or as read.
    for (const std::size_t words : {std::size_t{10'000}, std::size_t{(5u << 20) / 4 + 333}}) {
        for (const TPagesIn pagesIn : {TPagesIn::AtOnce, TPagesIn::OnFirstRead}) {
            SCOPED_TRACE(std::to_string(words) + (pagesIn == TPagesIn::AtOnce ? " at once" : " as read"));
            TTempDir dir;
            const std::vector<std::uint32_t> pattern = Pattern(words);
            WriteWords(dir / "words", pattern);
            TOpenFile file(dir / "words");
            const auto array = TBigArray<std::uint32_t>::FromFile(file.Get(), words, pagesIn);
            ASSERT_EQ(Read(array), pattern);
            const std::size_t bytes = array.Span().size_bytes();
            ASSERT_GE(ProcessResidentBytes(array.Data(), bytes), bytes / 2);

            PagesNotNeededNow(array.Data(), bytes);
            EXPECT_EQ(ProcessResidentBytes(array.Data(), bytes), 0u);
            EXPECT_EQ(Read(array), pattern);

            // A part: at least the pages it touches go, the first and last whole (a huge page
            // mapped whole goes whole), and the bytes still read the same.
            const std::size_t held = ProcessResidentBytes(array.Data(), bytes);
            PagesNotNeededNow(array.Data() + kPage / 4 + 1, kPage);
            EXPECT_LE(ProcessResidentBytes(array.Data(), bytes) + 2 * kPage, held);
            EXPECT_EQ(Read(array), pattern);
        }
    }
}

TEST(PagesNotNeeded, FreshMemoryKeepsItsBytes) {
    // Its pages are the only copy: letting them go would read as zeros.
    constexpr std::size_t kWords = (3u << 20) / 4;
    TBigArray<std::uint32_t> array(kWords);
    const std::vector<std::uint32_t> pattern = Pattern(kWords);
    std::copy(pattern.begin(), pattern.end(), array.Data());
    PagesNotNeededNow(array.Data(), array.Span().size_bytes());
    EXPECT_EQ(Read(array), pattern);
    std::size_t passed = 0;
    ReadOnce(std::span<const std::uint32_t>(array.Span()),
             [&passed](std::span<const std::uint32_t> window) { passed += window.size(); });
    EXPECT_EQ(passed, kWords);
    EXPECT_EQ(Read(array), pattern);
}

TEST(PagesNotNeeded, AFileCutShortReadsAsZeroBytesPastItsEndAfterItsPagesAreLetGo) {
    constexpr std::size_t kWords = (3u << 20) / 4;
    TTempDir dir;
    const std::vector<std::uint32_t> pattern = Pattern(kWords);
    WriteWords(dir / "words", pattern);
    TOpenFile file(dir / "words");
    const auto array = TBigArray<std::uint32_t>::FromFile(file.Get(), kWords);
    const std::size_t bytes = array.Span().size_bytes();
    const std::size_t kept = kPage / 4 * 3;  // three pages of words
    std::filesystem::resize_file(dir / "words", kept * 4);
    std::vector<std::uint32_t> cut(kWords, 0);
    std::copy(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(kept), cut.begin());
    // Let go before the cut is read, and again once its zero pages are in place.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        PagesNotNeededNow(array.Data(), bytes);
        EXPECT_EQ(Read(array), cut);
    }
}

TEST(PagesNotNeeded, APassMadeOnceVisitsEveryItemInOrderAndLeavesNoneOfTheFileHeld) {
    // More than two windows, the last one short.
    constexpr std::size_t kWords = kOnceWindowBytes / 4 * 2 + 1000;
    TTempDir dir;
    const std::vector<std::uint32_t> pattern = Pattern(kWords);
    WriteWords(dir / "words", pattern);
    TOpenFile file(dir / "words");
    const auto array = TBigArray<std::uint32_t>::FromFile(file.Get(), kWords, TPagesIn::OnFirstRead);
    std::vector<std::uint32_t> passed;
    std::size_t windows = 0, mostHeld = 0;
    ReadOnce(std::span<const std::uint32_t>(array.Span()), [&](std::span<const std::uint32_t> window) {
        EXPECT_LE(window.size_bytes(), kOnceWindowBytes);
        passed.insert(passed.end(), window.begin(), window.end());
        mostHeld = std::max(mostHeld, ProcessResidentBytes(array.Data(), array.Span().size_bytes()));
        ++windows;
    });
    EXPECT_EQ(windows, 3u);
    EXPECT_EQ(passed, pattern);
    EXPECT_LE(mostHeld, kOnceWindowBytes + 2 * kPage);
    EXPECT_EQ(FileResidentBytes(dir / "words"), 0u);
}
