// What of the files a load brings into memory: none of their pages, which come in as they are
// read, on the thread that reads them (a search's parts each bring in their own records at once);
// a search by phone then brings in every record and no name. The page cache is emptied of both
// files first, so that what mincore finds resident is what the program itself read.

#include "directory/directory_store.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// The share of the pages of [data, data + bytes) that are resident, 0 to 1.
double Resident(const void* data, std::size_t bytes) {
    const std::size_t pages = (bytes + kPage - 1) / kPage;
    std::vector<unsigned char> in(pages);
    if (::mincore(const_cast<void*>(data), bytes, in.data()) != 0)
        return -1;
    std::size_t resident = 0;
    for (unsigned char p : in)
        resident += p & 1;
    return static_cast<double>(resident) / static_cast<double>(pages);
}

// Writes the file out and asks the kernel to drop its pages; false when they stay (a file system
// in memory keeps them).
bool DropFromCache(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    bool dropped = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    void* map = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    dropped = dropped && map != MAP_FAILED && Resident(map, static_cast<std::size_t>(size)) < 0.05;
    if (map != MAP_FAILED)
        ::munmap(map, static_cast<std::size_t>(size));
    ::close(fd);
    return dropped;
}

TEST(Residency, ALoadBringsInNothingAndAPhoneSearchEveryRecordAndNoName) {
    // About a megabyte of each, below the size that is mapped on huge pages.
    constexpr int kRecords = 40000;
    std::vector<TFixtureEntry> entries;
    for (int i = 0; i < kRecords; ++i)
        entries.push_back({100000 + i, "NAME OF SUBSCRIBER " + std::to_string(i), 1, "1", 0, 0});
    TTempDir dir;
    WriteDirectory(dir.Path(), entries, {"S"});
    for (const char* file : {kRecordsFile, kNamesFile})
        if (!DropFromCache(dir / file))
            GTEST_SKIP() << "the file system of " << dir.Path() << " keeps " << file
                         << " in memory whatever is asked: residency cannot be seen";

    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    ASSERT_EQ(store.RecordCount(), kRecords);
    ASSERT_GT(store.Names().size(), 16 * kPage);
    EXPECT_LT(Resident(store.Records().data(), store.Records().size_bytes()), 0.05);
    EXPECT_LT(Resident(store.Names().data(), store.Names().size()), 0.05);

    TSearchCriteria none;
    none.Kind = skPhone;
    none.PhoneWanted = 999999;
    EXPECT_EQ(CountMatches(store, none, TSearchThreads::Several), 0);
    EXPECT_EQ(Resident(store.Records().data(), store.Records().size_bytes()), 1.0);
    EXPECT_LT(Resident(store.Names().data(), store.Names().size()), 0.05);
}

}  // namespace
