// A directory too large for memory. The files are sparse, so they cost no disk; a child process
// loads them under a limit on its address space and reports through a pipe what it saw: the error
// as the error display shows it, and what the store holds afterwards.

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr rlim_t kAddressSpace = rlim_t{1} << 30;  // 1 GiB for the child
constexpr off_t kTooLarge = off_t{4} << 30;        // 4 GiB: more than the child may have

void SparseFile(const std::filesystem::path& file, off_t size) {
    WriteBytes(file, "");
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(size));
}

// Runs body in a child whose address space is limited; returns what it wrote, or a note on how it
// ended when it did not end normally.
// The child's exit code goes to *exitCode when given.
template <class Body>
std::string InLimitedChild(Body body, int* exitCode = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        rlimit limit{kAddressSpace, kAddressSpace};
        std::string out = ::setrlimit(RLIMIT_AS, &limit) == 0 ? body(fds[1]) : "no limit";
        ssize_t written = ::write(fds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return out + " [child ended by signal " + std::to_string(WTERMSIG(status)) + "]";
    if (exitCode)
        *exitCode = WEXITSTATUS(status);
    return out;
}

std::string Describe(const TDirectoryStore& s) {
    return " records=" + std::to_string(s.RecordCount()) + " names=" + std::to_string(s.Names().size()) +
           " streets=" + std::to_string(s.Streets().Count());
}

std::string LoadAndDescribe(const std::filesystem::path& folder) {
    TDirectoryStore store;
    std::string shown = "no error";
    try {
        store.LoadDirectory(folder);
    } catch (const Exception& e) {
        shown = ExceptionDisplayText(e.Message());
    }
    return shown + Describe(store);
}

class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef PHONEBOOK_SANITIZED
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory, "
                        "so a limit on the address space cannot be tested in the sanitizer build";
#endif
        WriteDirectory(dir.Path(), {{123456, "NAME", 1, "", 0, 0}}, {"STREET"});
    }
    TTempDir dir;
};

constexpr const char* kOutOfMemory = "Out of memory: the directory is too large for this computer.";

TEST_F(MemoryLimit, RecordsTooLargeForMemoryGiveTheErrorAndAnEmptyDirectory) {
    SparseFile(dir / kRecordsFile, kTooLarge);
    EXPECT_EQ(InLimitedChild([&](int) { return LoadAndDescribe(dir.Path()); }),
              std::string(kOutOfMemory) + " records=0 names=0 streets=0");
}

TEST_F(MemoryLimit, NamesTooLargeForMemoryGiveTheErrorAndAnEmptyDirectory) {
    SparseFile(dir / kNamesFile, kTooLarge);
    EXPECT_EQ(InLimitedChild([&](int) { return LoadAndDescribe(dir.Path()); }),
              std::string(kOutOfMemory) + " records=0 names=0 streets=0");
}

TEST_F(MemoryLimit, AStoreThatFitsLoadsUnderTheSameLimit) {
    EXPECT_EQ(InLimitedChild([&](int) { return LoadAndDescribe(dir.Path()); }),
              "no error records=1 names=5 streets=1");
}

// The process's address space now, and a little more: the limit a child lowers itself to.
bool LowerTheLimitToWhatIsHeld() {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    rlimit lower{now + (rlim_t{16} << 20), now + (rlim_t{16} << 20)};
    return pages != 0 && ::setrlimit(RLIMIT_AS, &lower) == 0;
}

TEST_F(MemoryLimit, ASearchWithoutMemoryForItsResultKeepsTheSelection) {
    // 10 million records fit, and so does the order by name, in which every position is record 0;
    // then the limit is lowered so that the result of a search that matches every position
    // (40 MB) cannot be had. (Every record matching, in any order, needs no array: the search
    // that finds record 0 alone is the one that fills all the positions.)
    constexpr std::size_t n = 10'000'000;
    SparseFile(dir / kRecordsFile, static_cast<off_t>(n * sizeof(TAddressRecord)));
    SparseFile(dir / kNameIndexFile, static_cast<off_t>(n * 4));
    {
        std::fstream records(dir / kRecordsFile, std::ios::binary | std::ios::in | std::ios::out);
        records.write(RecordBytes({MakeRecord(123456, 0, "1", 0, 0, 1)}).data(), sizeof(TAddressRecord));
    }
    std::string seen = InLimitedChild([&](int) {
        TDirectoryStore store;
        store.LoadDirectory(dir.Path());
        TChoice choice;
        TDialogFields f;
        f.PhoneText = "123456";
        f.Kind = skPhone;
        SearchDirectory(store, ReadCriteria(f), choice);
        store.SetOrder(skName);
        if (!LowerTheLimitToWhatIsHeld())
            return std::string("cannot lower the limit");
        std::string out;
        try {
            SearchDirectory(store, ReadCriteria(f), choice);
            out = "search ran";
        } catch (const Exception& e) {
            out = ExceptionDisplayText(e.Message());
        }
        return out + " selection=" + std::to_string(choice.GetCount()) + "," + std::to_string(choice.Get(0)) +
               Describe(store);
    });
    EXPECT_EQ(seen, std::string(kOutOfMemory) + " selection=1,0 records=10000000 names=5 streets=1");
}

TEST_F(MemoryLimit, ASortWithoutMemoryForItsOrderKeepsTheFileOrder) {
    // The file order takes no memory; the first order from an index file takes 4 bytes a record.
    constexpr std::size_t n = 10'000'000;
    SparseFile(dir / kRecordsFile, static_cast<off_t>(n * sizeof(TAddressRecord)));
    SparseFile(dir / kNameIndexFile, static_cast<off_t>(n * 4));
    std::string seen = InLimitedChild([&](int) {
        TDirectoryStore store;
        store.LoadDirectory(dir.Path());
        TChoice choice;
        TDialogFields f;
        f.PhoneText = "000000";
        f.Kind = skPhone;
        if (!LowerTheLimitToWhatIsHeld())
            return std::string("cannot lower the limit");
        SearchDirectory(store, ReadCriteria(f), choice);
        std::string out = "sorted";
        try {
            store.SetOrder(skName);
        } catch (const Exception& e) {
            out = ExceptionDisplayText(e.Message());
        }
        return out + " file order=" + std::to_string(store.IsFileOrder() && store.Order().IsFileOrder()) +
               " selection=" + std::to_string(choice.GetCount()) + "," +
               std::to_string(choice.Get(9'999'999)) + Describe(store);
    });
    EXPECT_EQ(seen, std::string(kOutOfMemory) +
                        " file order=1 selection=10000000,9999999 records=10000000 names=5 streets=1");
}

#ifdef PHONEBOOK_CLI
TEST_F(MemoryLimit, PhonebookCliFindShowsTheErrorAndSearchesAnEmptyDirectory) {
    SparseFile(dir / kRecordsFile, kTooLarge);
    int exitCode = -1;
    std::string shown = InLimitedChild(
        [&](int out) {
            ::dup2(out, STDERR_FILENO);
            ::execl(PHONEBOOK_CLI, PHONEBOOK_CLI, "find", "--dir", dir.Path().c_str(), "--phone", "00-00-00",
                    static_cast<char*>(nullptr));
            return std::string("cannot run ") + PHONEBOOK_CLI;
        },
        &exitCode);
    EXPECT_EQ(shown, std::string(kOutOfMemory) + "\nЗаписей с такими данными не найдено\n");
    EXPECT_EQ(exitCode, 2);  // nothing found, after a load error
}
#endif

}  // namespace
