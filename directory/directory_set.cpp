#include "directory/directory_set.h"

#include "directory/file_io.h"
#include "format/record_layout.h"
#include "format/set_layout.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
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

}  // namespace

void TDirectorySet::Open(const std::filesystem::path& folder) {
    Close();
    // O_PATH: a folder that may be searched but not listed opens its files by path all the same.
    folder_ = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0)
        return;
    for (const char* name : kDataFiles)
        if (IsSetLink(folder_, name)) {
            set_ = LockedCurrentSet(folder_);
            return;
        }
}

void TDirectorySet::Close() {
    for (int* fd : {&set_, &folder_})
        if (*fd >= 0) {
            ::close(*fd);  // the lock goes with the set's descriptor
            *fd = -1;
        }
}

int TDirectorySet::OpenFile(const char* name) const {
    if (folder_ < 0)
        return -1;
    if (set_ >= 0 && IsSetLink(folder_, name))
        return FileOpenAt(set_, name);
    return FileOpenAt(folder_, name);
}
