#include "directory/directory_set.h"

#include "directory/file_io.h"
#include "format/record_layout.h"
#include "format/set_layout.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A set found removed or no longer current is resolved again; a build takes far longer than a
// resolution, so a few rounds always meet a set that stays.
constexpr int kResolveRounds = 64;

// True when name in folder is the link a build made: .phonebook/current/NAME.
bool IsSetLink(int folder, const char* name) {
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(folder, name, target, sizeof target);
    return n > 0 && static_cast<std::size_t>(n) < sizeof target &&
           std::string_view(target, static_cast<std::size_t>(n)) == SetLinkTarget(name);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The set "current" links to, opened and locked shared; -1 when there is none. A set that a build
// removed between the resolution and the lock (its folder gone), or that is no longer current
// (a build may be about to remove it), is let go and "current" resolved again.
int LockedCurrentSet(int folder) {
    for (int round = 1;; ++round) {
        int set = ::openat(folder, kCurrentSetPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (set < 0 && errno == EACCES)
            set = ::openat(folder, kCurrentSetPath, O_PATH | O_DIRECTORY | O_CLOEXEC);  // cannot be locked
        if (set < 0)
            return -1;
        while (::flock(set, LOCK_SH) != 0 && errno == EINTR) {}
        struct stat held {
        }, now{};
        if (round == kResolveRounds ||
            (::fstat(set, &held) == 0 && held.st_nlink > 0 &&
             ::fstatat(folder, kCurrentSetPath, &now, 0) == 0 && SameFile(held, now)))
            return set;
        ::close(set);
    }
}

std::size_t FileIndex(const char* name) {
    for (std::size_t i = 0; i < std::size(kDataFiles); ++i)
        if (std::string_view(kDataFiles[i]) == name)
            return i;
    return std::size(kDataFiles);
}

// Lack of descriptors or of memory stops every open of the set alike: said as such, not as a
// missing file.
bool OutOfResources(int error) { return error == EMFILE || error == ENFILE || error == ENOMEM; }

}  // namespace

void TDirectorySet::Open(const std::filesystem::path& folder) {
    Close();
    // O_PATH: a folder that may be searched but not listed opens its files by path all the same.
    folder_ = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        errors_.fill(errno);
        return;
    }
    for (const char* name : kDataFiles)
        if (IsSetLink(folder_, name)) {
            set_ = LockedCurrentSet(folder_);
            if (set_ < 0 && OutOfResources(errno)) {
                errors_.fill(errno);
                return;
            }
            break;
        }
    for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
        const char* name = kDataFiles[i];
        inSet_[i] = set_ >= 0 && IsSetLink(folder_, name);
        files_[i] = inSet_[i] ? FileOpenAt(set_, name) : FileOpenAt(folder_, name);
        errors_[i] = files_[i] < 0 ? errno : 0;
    }
}

void TDirectorySet::Close() {
    for (int& fd : files_)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    errors_.fill(0);
    inSet_.fill(false);
    for (int* fd : {&set_, &folder_})
        if (*fd >= 0) {
            ::close(*fd);  // the lock goes with the set's descriptor
            *fd = -1;
        }
}

int TDirectorySet::OpenFile(const char* name) const {
    const std::size_t i = FileIndex(name);
    if (folder_ < 0 || i == std::size(kDataFiles)) {
        errno = folder_ < 0 && i < std::size(kDataFiles) ? errors_[i] : ENOENT;
        return -1;
    }
    if (files_[i] < 0) {
        if (OutOfResources(errors_[i])) {
            errno = errors_[i];
            return -1;
        }
        return OpenLate(name);
    }
    const int fd = ::fcntl(files_[i], F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool TDirectorySet::InSet(const char* name) const {
    const std::size_t i = FileIndex(name);
    return i < std::size(kDataFiles) && files_[i] >= 0 && inSet_[i];
}

int TDirectorySet::OpenLate(const char* name) const {
    if (set_ >= 0 && IsSetLink(folder_, name))
        return FileOpenAt(set_, name);  // the set is held: whatever it has is of its edition
    const int records = files_[FileIndex(kRecordsFile)];
    struct stat held {};
    if (records < 0 || ::fstat(records, &held) != 0) {
        errno = ENOENT;
        return -1;
    }
    const auto showsHeld = [&] {
        struct stat now {};
        return ::fstatat(folder_, kRecordsFile, &now, 0) == 0 && SameFile(held, now);
    };
    if (!showsHeld()) {
        errno = ENOENT;
        return -1;
    }
    const int fd = FileOpenAt(folder_, name);
    if (fd >= 0 && !showsHeld()) {  // a build turned the folder meanwhile
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}
