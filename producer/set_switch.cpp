#include "producer/set_switch.h"

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "output/quoted_input.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A path as a message shows it: nothing in a folder's name acts on the terminal.
std::string Shown(const fs::path& path) { return EscapedText(path.string()); }

constexpr const char* kCurrent = "current";
constexpr std::string_view kSetPrefix = "set.";

[[noreturn]] void Fail(const std::string& what, int error) {
    throw Exception(what + ": " + std::strerror(error));
}

// A file system without symbolic links (FAT, for one) cannot switch five files at once.
[[noreturn]] void FailLink(const fs::path& link, int error) {
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
        Fail("Cannot create the link " + Shown(link) +
                 " (the five files are switched as one set through links, which this file system cannot hold;"
                 " build into a folder on another one)",
             error);
    Fail("Cannot create " + Shown(link), error);
}

mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// What the name in folder links to: .phonebook/current/NAME.
std::string LinkTarget(const char* name) { return std::string(kSetsFolder) + "/" + kCurrent + "/" + name; }

class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return fd_; }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

void SyncFolder(const fs::path& path) {
    TFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || ::fsync(dir.Get()) != 0)
        Fail("Cannot write " + Shown(path), errno);
}

void WriteAll(int fd, const void* data, std::size_t size, const fs::path& shown) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("Cannot write " + Shown(shown), n < 0 ? errno : ENOSPC);
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

// One file of a set, written whole and made durable.
void WriteDataFile(const fs::path& file, const void* data, std::size_t size) {
    TFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        Fail("Cannot create " + Shown(file), errno);
    WriteAll(fd.Get(), data, size, file);
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0)
        Fail("Cannot write " + Shown(file), errno);
}

// A copy of what the name shows, for a file that cannot be hard-linked (another file system).
void CopyFile(const fs::path& from, const fs::path& to) {
    TFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        Fail("Cannot read " + Shown(from), errno);
    TFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.Get() < 0)
        Fail("Cannot create " + Shown(to), errno);
    std::vector<char> block(std::size_t{1} << 20);
    for (;;) {
        ssize_t n = ::read(in.Get(), block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("Cannot read " + Shown(from), errno);
        if (n == 0)
            break;
        WriteAll(out.Get(), block.data(), static_cast<std::size_t>(n), to);
    }
    if (::fsync(out.Get()) != 0 || ::close(out.Release()) != 0)
        Fail("Cannot write " + Shown(to), errno);
}

// A new, empty set folder in sets, readable by everyone the umask allows.
fs::path NewSet(const fs::path& sets) {
    std::string pattern = (sets / (std::string(kSetPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        Fail("Cannot create a folder in " + Shown(sets), errno);
    ::chmod(pattern.c_str(), 0777 & ~CurrentUmask());
    return pattern;
}

void RemoveSet(const fs::path& set) {
    std::error_code ec;
    fs::remove_all(set, ec);  // what cannot be removed now is removed by the next build
}

// The set "current" links to, as a bare folder name; empty when there is none.
std::string CurrentSet(const fs::path& sets) {
    char target[PATH_MAX];
    ssize_t n = ::readlink((sets / kCurrent).c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Points "current" at set in one rename: every name turns to it at once.
void PointCurrentAt(const fs::path& sets, const fs::path& set) {
    const fs::path temp = sets / ("current." + set.filename().string());
    ::unlink(temp.c_str());
    if (::symlink(set.filename().c_str(), temp.c_str()) != 0)
        FailLink(temp, errno);
    if (::rename(temp.c_str(), (sets / kCurrent).c_str()) != 0)
        Fail("Cannot rename " + Shown(temp), errno);
    SyncFolder(sets);
}

// Everything in sets but "current" and the set it links to: what an interrupted build left.
void RemoveLeftovers(const fs::path& sets) {
    const std::string current = CurrentSet(sets);
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const fs::directory_entry& e : fs::directory_iterator(sets, ec)) {
        const std::string name = e.path().filename().string();
        if (name != kCurrent && name != current)
            stale.push_back(e.path());
    }
    for (const fs::path& p : stale)
        RemoveSet(p);
}

bool IsOurLink(const fs::path& path, const char* name) {
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == LinkTarget(name);
}

// Turns each of the five names into its link, never changing what a name shows (see the header).
void MakeNamesLinks(const fs::path& folder, const fs::path& sets) {
    std::vector<const char*> plain;
    for (const char* name : kDataFiles) {
        struct stat st {};
        const fs::path path = folder / name;
        if (::lstat(path.c_str(), &st) == 0 && !IsOurLink(path, name))
            plain.push_back(name);
    }
    if (!plain.empty()) {
        // What every name shows now, gathered into one set that "current" then points at.
        const fs::path before = NewSet(sets);
        for (const char* name : kDataFiles) {
            const fs::path path = folder / name;
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;  // missing, or not a file: the link will not open either
            if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, (before / name).c_str(), AT_SYMLINK_FOLLOW) != 0)
                CopyFile(path, before / name);
        }
        SyncFolder(before);
        const std::string previous = CurrentSet(sets);
        PointCurrentAt(sets, before);
        if (!previous.empty())
            RemoveSet(sets / previous);
    }
    bool changed = false;
    for (const char* name : kDataFiles) {
        const fs::path path = folder / name;
        if (IsOurLink(path, name))
            continue;
        // Made inside the sets folder, so that a kill leaves nothing in the user's folder.
        const fs::path temp = sets / (std::string("link.") + name);
        ::unlink(temp.c_str());
        if (::symlink(LinkTarget(name).c_str(), temp.c_str()) != 0)
            FailLink(temp, errno);
        if (::rename(temp.c_str(), path.c_str()) != 0)
            Fail("Cannot replace " + Shown(path), errno);
        changed = true;
    }
    if (changed)
        SyncFolder(folder);
}

}  // namespace

void SaveDirectoryImage(const fs::path& folder, const TDirectoryImage& image,
                        const std::function<void(const char*)>& step) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw Exception("Cannot create " + Shown(folder) + ": " + ec.message());
    const fs::path sets = folder / kSetsFolder;
    if (::mkdir(sets.c_str(), 0777) != 0 && errno != EEXIST)
        Fail("Cannot create " + Shown(sets), errno);
    // One build at a time in a folder: the lock goes with the process, however it ends.
    TFd lock(::open(sets.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock.Get() < 0)
        Fail("Cannot open " + Shown(sets), errno);
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
        throw Exception("Another build is writing " + Shown(folder));
    RemoveLeftovers(sets);

    const fs::path set = NewSet(sets);
    try {
        ForEachImageFile(
            image,
            [&](const TImageFile& file) {
                WriteDataFile(set / file.Name, file.Bytes.data(), file.Bytes.size());
            },
            step);
        SyncFolder(set);
        MakeNamesLinks(folder, sets);
    } catch (const Exception&) {
        RemoveSet(set);  // the names still show the set they showed
        throw;
    }
    const std::string previous = CurrentSet(sets);
    PointCurrentAt(sets, set);
    if (!previous.empty())
        RemoveSet(sets / previous);
}
