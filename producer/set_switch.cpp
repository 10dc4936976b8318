#include "producer/set_switch.h"

#include "directory/exceptions.h"
#include "format/record_layout.h"
#include "output/quoted_input.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A path as a message shows it: nothing in a folder's name acts on the terminal.
std::string Shown(const fs::path& path) { return EscapedText(path.string()); }

// The temporary links a build makes in the sets folder before it renames them into place.
constexpr std::string_view kCurrentTempPrefix = "current.";
constexpr std::string_view kLinkTempPrefix = "link.";

[[noreturn]] void Fail(const std::string& what, int error) {
    throw Exception(what + ": " + std::strerror(error));
}

[[noreturn]] void Refuse(const fs::path& what, const std::string& why,
                         const std::string& advice = "Move it away, or build into another folder") {
    throw ERefusedFolder("Refused: " + Shown(what) + " " + why + "; nothing was written. " + advice);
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
    void Reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int Release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Where the build works: the output folder and its sets folder, both held open, so that every
// step names its file relative to them and no link planted on the way is followed.
struct TPlace {
    fs::path Folder;  // as given, for messages
    fs::path Sets;
    TFd FolderFd;
    TFd SetsFd;
};

void SyncFolder(int fd, const fs::path& shown) {
    if (::fsync(fd) != 0)
        Fail("Cannot write " + Shown(shown), errno);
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
void WriteDataFile(int set, const char* name, const void* data, std::size_t size, const fs::path& shown) {
    TFd fd(::openat(set, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Get() < 0)
        Fail("Cannot create " + Shown(shown), errno);
    WriteAll(fd.Get(), data, size, shown);
    if (::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0)
        Fail("Cannot write " + Shown(shown), errno);
}

// A copy of a file the build holds open, for one that cannot be hard-linked (a file of another
// user where the system protects hard links, say). It gets the original's permissions, never more.
void CopyFile(int in, const struct stat& from, int toSet, const char* name, const fs::path& shownFrom,
              const fs::path& shownTo) {
    TFd out(::openat(toSet, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.Get() < 0)
        Fail("Cannot create " + Shown(shownTo), errno);
    std::vector<char> block(std::size_t{1} << 20);
    for (off_t at = 0;;) {
        ssize_t n = ::pread(in, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("Cannot read " + Shown(shownFrom), errno);
        if (n == 0)
            break;
        WriteAll(out.Get(), block.data(), static_cast<std::size_t>(n), shownTo);
        at += n;
    }
    if (::fchmod(out.Get(), from.st_mode & 0666) != 0 || ::fsync(out.Get()) != 0 ||
        ::close(out.Release()) != 0)
        Fail("Cannot write " + Shown(shownTo), errno);
}

bool IsSetName(std::string_view name) {
    return name.size() > kSetPrefix.size() && name.starts_with(kSetPrefix) &&
           name.find('/') == std::string_view::npos;
}

// The entries of a sets folder that a build makes: only these are ever removed.
bool IsOurEntry(std::string_view name) {
    if (name == kCurrentSet || name == kSetsMarker || IsSetName(name))
        return true;
    if (name.starts_with(kCurrentTempPrefix))
        return IsSetName(name.substr(kCurrentTempPrefix.size()));
    if (name.starts_with(kLinkTempPrefix))
        for (const char* file : kDataFiles)
            if (name.substr(kLinkTempPrefix.size()) == file)
                return true;
    return false;
}

std::string ReadLinkAt(int folder, const char* name) {
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(folder, name, target, sizeof target);
    return n > 0 && static_cast<std::size_t>(n) < sizeof target
               ? std::string(target, static_cast<std::size_t>(n))
               : std::string();
}

// The names in the sets folder, "." and ".." left out.
std::vector<std::string> EntriesOf(int sets) {
    std::vector<std::string> names;
    // A descriptor of its own: a dup would share the folder's lock, and a program started meanwhile
    // (by another thread) would inherit it and hold the lock after this build has ended.
    const int fd = ::openat(sets, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

// The set "current" links to, as a bare folder name; empty when there is none. Anything in place
// of "current" but a link to a set that is a real folder is not this program's: refused.
std::string CurrentSet(const TPlace& place) {
    struct stat st {};
    if (::fstatat(place.SetsFd.Get(), kCurrentSet, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return {};
        Fail("Cannot read " + Shown(place.Sets / kCurrentSet), errno);
    }
    const std::string target =
        S_ISLNK(st.st_mode) ? ReadLinkAt(place.SetsFd.Get(), kCurrentSet) : std::string();
    if (!IsSetName(target))
        Refuse(place.Sets / kCurrentSet, "is not a link that phonebook-cli made");
    if (::fstatat(place.SetsFd.Get(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        Refuse(place.Sets / kCurrentSet,
               "links to " + EscapedText(target) + ", which is not a set phonebook-cli made");
    return target;
}

// Removes a set that no reader holds: the five names of a set, then its folder. A set a reader
// has locked, or that holds anything else, stays for a later build.
void RemoveSetIfFree(int sets, const std::string& name) {
    TFd set(::openat(sets, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (set.Get() < 0) {
        struct stat st {};
        // A link of a set's name is removed itself, never what it points to.
        if (::fstatat(sets, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            ::unlinkat(sets, name.c_str(), 0);
        return;
    }
    if (::flock(set.Get(), LOCK_EX | LOCK_NB) != 0)
        return;  // a reader is reading it
    for (const char* file : kDataFiles)
        ::unlinkat(set.Get(), file, 0);
    ::unlinkat(sets, name.c_str(), AT_REMOVEDIR);  // what cannot be removed now is removed by the next build
}

// Every set but the current one and keep, and the temporary links an interrupted build left.
void RemoveOldSets(const TPlace& place, const std::string& keep = {}) {
    const std::string current = CurrentSet(place);
    for (const std::string& name : EntriesOf(place.SetsFd.Get())) {
        if (name == current || name == keep || !IsOurEntry(name) || name == kCurrentSet ||
            name == kSetsMarker)
            continue;
        if (IsSetName(name)) {
            RemoveSetIfFree(place.SetsFd.Get(), name);
        } else {
            struct stat st {};
            if (::fstatat(place.SetsFd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                ::unlinkat(place.SetsFd.Get(), name.c_str(), 0);
        }
    }
}

// A new, empty set folder, readable by everyone the umask allows.
std::string NewSet(const TPlace& place) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::mt19937 random(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(kSetPrefix);
        for (int i = 0; i < 6; ++i)
            name += kLetters[random() % (sizeof kLetters - 1)];
        if (::mkdirat(place.SetsFd.Get(), name.c_str(), 0777) == 0)
            return name;
        if (errno != EEXIST)
            Fail("Cannot create a folder in " + Shown(place.Sets), errno);
    }
    Fail("Cannot create a folder in " + Shown(place.Sets), EEXIST);
}

TFd OpenSet(const TPlace& place, const std::string& name) {
    TFd set(::openat(place.SetsFd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (set.Get() < 0)
        Fail("Cannot open " + Shown(place.Sets / name), errno);
    return TFd(set.Release());
}

// Why a rename or a link in the sets folder was refused, in words the user can act on.
std::string SwitchFailure(const TPlace& place, int error) {
    struct stat sets {};
    const bool known = ::fstat(place.SetsFd.Get(), &sets) == 0;
    if ((error == EPERM || error == EACCES) && known && (sets.st_mode & S_ISVTX) &&
        sets.st_uid != ::geteuid())
        return Shown(place.Sets) +
               " is sticky and its current belongs to another user, who alone (or the folder's owner) may "
               "switch it";
    if (error == EPERM || error == EACCES)
        return "the permissions of " + Shown(place.Sets) + " do not let this user switch it";
    if (error == ENOSPC)
        return "its file system has no space or no inodes left";
    if (error == EDQUOT)
        return "the disk quota is used up";
    return std::strerror(error);
}

// Points "current" at set in one rename: every name turns to it at once. Gives 0, or the error of
// the link or the rename, with the temporary link removed and "current" as it was.
int PointCurrentAt(const TPlace& place, const std::string& set) {
    const std::string temp = std::string(kCurrentTempPrefix) + set;
    ::unlinkat(place.SetsFd.Get(), temp.c_str(), 0);
    if (::symlinkat(set.c_str(), place.SetsFd.Get(), temp.c_str()) != 0)
        return errno;
    if (::renameat(place.SetsFd.Get(), temp.c_str(), place.SetsFd.Get(), kCurrentSet) != 0) {
        const int error = errno;
        ::unlinkat(place.SetsFd.Get(), temp.c_str(), 0);
        return error;
    }
    return 0;
}

bool IsOurLink(int folder, const char* name) { return ReadLinkAt(folder, name) == SetLinkTarget(name); }

// What each of the five names is before a build, found before anything is written.
struct TDataName {
    bool Plain = false;  // a regular file of the folder, held open in File
    bool Ours = false;   // a build's link through "current"
    TFd File;
    struct stat Stat {};
};
using TNames = std::array<TDataName, std::size(kDataFiles)>;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// In a sticky folder only an entry's owner, or the folder's, may replace it.
bool StickyBars(const struct stat& folder, const struct stat& entry) {
    const uid_t me = ::geteuid();
    return (folder.st_mode & S_ISVTX) && me != 0 && folder.st_uid != me && entry.st_uid != me;
}

// The five names: each is missing, a build's link or a regular file, which is opened here without
// following a link; anything else (a link of another's making, a folder, a FIFO, a device) is
// refused. A file the build could not replace in a sticky folder is refused too.
void CheckNames(const TPlace& place, TNames& names) {
    const int folder = place.FolderFd.Get();
    struct stat folderStat {};
    if (::fstat(folder, &folderStat) != 0)
        Fail("Cannot read " + Shown(place.Folder), errno);
    for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
        const char* file = kDataFiles[i];
        TDataName& name = names[i];
        const fs::path shown = place.Folder / file;
        struct stat st {};
        if (::fstatat(folder, file, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                continue;
            Fail("Cannot read " + Shown(shown), errno);
        }
        if (S_ISLNK(st.st_mode)) {
            if (!IsOurLink(folder, file))
                Refuse(shown, "is a symbolic link that phonebook-cli did not make");
            name.Ours = true;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            Refuse(shown, "is a folder, not a data file");
        if (!S_ISREG(st.st_mode))
            Refuse(shown, S_ISFIFO(st.st_mode)   ? "is a FIFO, not a data file"
                          : S_ISSOCK(st.st_mode) ? "is a socket, not a data file"
                                                 : "is a device, not a data file");
        if (StickyBars(folderStat, st))
            Refuse(shown, "belongs to another user, and " + Shown(place.Folder) + " is sticky",
                   "Its owner, or the folder's, can build there");
        name.File.Reset(::openat(folder, file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (name.File.Get() < 0) {
            if (errno == ELOOP)
                Refuse(shown, "is a symbolic link that phonebook-cli did not make");
            Fail("Cannot read " + Shown(shown), errno);
        }
        if (::fstat(name.File.Get(), &name.Stat) != 0 || !SameFile(name.Stat, st) ||
            !S_ISREG(name.Stat.st_mode))
            Refuse(shown, "changed while it was looked at");
        name.Plain = true;
    }
}

// The plain files of a folder taken into a set of their own, which "current" then shows, with each
// name turned into its link (see the header). Until Keep, a failure puts every name and "current"
// back as they were and removes the set.
class TAdoption {
public:
    TAdoption(const TPlace& place, TNames& names) : place_(place), names_(names) {}
    ~TAdoption() {
        if (!kept_)
            Undo();
    }
    TAdoption(const TAdoption&) = delete;
    TAdoption& operator=(const TAdoption&) = delete;

    void Run() {
        bool plain = false;
        for (const TDataName& name : names_)
            plain = plain || name.Plain;
        if (plain)
            Gather();
        bool changed = false;
        for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
            const char* file = kDataFiles[i];
            if (IsOurLink(place_.FolderFd.Get(), file))
                continue;
            // Made inside the sets folder, so that a kill leaves nothing in the user's folder.
            const std::string temp = std::string(kLinkTempPrefix) + file;
            ::unlinkat(place_.SetsFd.Get(), temp.c_str(), 0);
            if (::symlinkat(SetLinkTarget(file).c_str(), place_.SetsFd.Get(), temp.c_str()) != 0)
                FailLink(place_.Sets / temp, errno);
            if (::renameat(place_.SetsFd.Get(), temp.c_str(), place_.FolderFd.Get(), file) != 0) {
                const int error = errno;
                ::unlinkat(place_.SetsFd.Get(), temp.c_str(), 0);
                Fail("Cannot replace " + Shown(place_.Folder / file), error);
            }
            (names_[i].Plain ? replaced_ : created_)[i] = true;
            changed = true;
        }
        if (changed)
            SyncFolder(place_.FolderFd.Get(), place_.Folder);
    }
    void Keep() { kept_ = true; }

private:
    // What every name shows now, gathered into one set that "current" then points at: a plain file
    // hard-linked (or copied, with its permissions) from the descriptor the check opened, a
    // build's link from the set it shows.
    void Gather() {
        previous_ = CurrentSet(place_);
        set_ = NewSet(place_);
        TFd set = OpenSet(place_, set_);
        TFd current;
        if (!previous_.empty())
            current.Reset(::openat(place_.SetsFd.Get(), previous_.c_str(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
            const char* file = kDataFiles[i];
            TDataName& name = names_[i];
            const fs::path shownTo = place_.Sets / set_ / file;
            if (name.Plain) {
                Take(place_.FolderFd.Get(), name.File.Get(), name.Stat, set.Get(), file, place_.Folder / file,
                     shownTo);
            } else if (name.Ours && current.Get() >= 0) {
                TFd in(::openat(current.Get(), file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                struct stat st {};
                if (in.Get() >= 0 && ::fstat(in.Get(), &st) == 0 && S_ISREG(st.st_mode))
                    Take(current.Get(), in.Get(), st, set.Get(), file, place_.Sets / previous_ / file,
                         shownTo);
            }
        }
        SyncFolder(set.Get(), place_.Sets / set_);
        if (const int error = PointCurrentAt(place_, set_))
            Fail("Cannot switch " + Shown(place_.Sets) + " to the folder's own files (" +
                     SwitchFailure(place_, error) + ")",
                 error);
        pointed_ = true;
        SyncFolder(place_.SetsFd.Get(), place_.Sets);
    }

    // The file open as in, under name in from, into the set: its own name linked when it is still
    // that file (the name itself, never what it might link to), else a copy of what is open.
    static void Take(int from, int in, const struct stat& st, int set, const char* name,
                     const fs::path& shownFrom, const fs::path& shownTo) {
        if (::linkat(from, name, set, name, 0) == 0) {
            struct stat linked {};
            if (::fstatat(set, name, &linked, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(linked, st))
                return;
            ::unlinkat(set, name, 0);  // the name was swapped for another file meanwhile
        }
        CopyFile(in, st, set, name, shownFrom, shownTo);
    }

    // Each name replaced put back as the file it was (the set holds it, or its copy), "current" as
    // it was, and the set removed: the names show the same files all along.
    void Undo() {
        for (std::size_t i = 0; i < std::size(kDataFiles); ++i)
            if (created_[i])
                ::unlinkat(place_.FolderFd.Get(), kDataFiles[i], 0);
        if (set_.empty())
            return;
        if (const int set =
                ::openat(place_.SetsFd.Get(), set_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            set >= 0) {
            for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
                if (!replaced_[i])
                    continue;
                // Moved, not linked: a file system that is full (of inodes, too) still renames,
                // and the name shows the same file before and after.
                ::renameat(set, kDataFiles[i], place_.FolderFd.Get(), kDataFiles[i]);
            }
            ::fsync(place_.FolderFd.Get());
            ::close(set);
        }
        if (pointed_) {
            if (previous_.empty())
                ::unlinkat(place_.SetsFd.Get(), kCurrentSet, 0);
            else
                PointCurrentAt(place_, previous_);
            ::fsync(place_.SetsFd.Get());
        }
        RemoveSetIfFree(place_.SetsFd.Get(), set_);
    }

    const TPlace& place_;
    TNames& names_;
    std::string set_;       // the set of the folder's own files; empty: none was needed
    std::string previous_;  // what "current" showed before it
    bool pointed_ = false;  // "current" shows set_
    std::array<bool, std::size(kDataFiles)> replaced_{};  // a plain file replaced by its link
    std::array<bool, std::size(kDataFiles)> created_{};   // a link where no name was
    bool kept_ = false;
};

// "current" is renamed over at the switch: refused at once when the sets folder's sticky bit keeps
// this user from it.
void CheckSwitchAllowed(const TPlace& place) {
    struct stat sets {
    }, current{};
    if (::fstat(place.SetsFd.Get(), &sets) == 0 &&
        ::fstatat(place.SetsFd.Get(), kCurrentSet, &current, AT_SYMLINK_NOFOLLOW) == 0 &&
        StickyBars(sets, current))
        Refuse(place.Sets / kCurrentSet, "belongs to another user, and " + Shown(place.Sets) + " is sticky",
               "Its owner, or the folder's, can build there");
}

// The sets folder, made or found and locked against a second build; refused when it is anything
// but a real folder this program made (see the header).
void OpenSetsFolder(TPlace& place) {
    const int folder = place.FolderFd.Get();
    const bool made = ::mkdirat(folder, kSetsFolder, 0777) == 0;
    if (!made && errno != EEXIST)
        Fail("Cannot create " + Shown(place.Sets), errno);
    place.SetsFd.Reset(::openat(folder, kSetsFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (place.SetsFd.Get() < 0) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat st {};
            const bool link =
                ::fstatat(folder, kSetsFolder, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            Refuse(place.Sets, link ? "is a symbolic link, not a folder that phonebook-cli made"
                                    : "is not a folder that phonebook-cli made");
        }
        Fail("Cannot open " + Shown(place.Sets), errno);
    }
    // One build at a time in a folder: the lock goes with the process, however it ends.
    if (::flock(place.SetsFd.Get(), LOCK_EX | LOCK_NB) != 0)
        throw Exception("Another build is writing " + Shown(place.Folder));
    CheckSwitchAllowed(place);
    const int sets = place.SetsFd.Get();
    struct stat st {};
    if (!made && ::fstatat(sets, kSetsMarker, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        return;
    if (!made) {
        // A folder of that name without the mark: an earlier version's (nothing in it but its own
        // entries, or nothing at all, when a build was killed before it marked it) or the user's.
        for (const std::string& name : EntriesOf(sets))
            if (!IsOurEntry(name) || name == kSetsMarker)
                Refuse(place.Sets, "holds files that phonebook-cli did not make");
        CurrentSet(place);  // refuses what is not a link to a set
    }
    TFd marker(::openat(sets, kSetsMarker, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (marker.Get() < 0 || ::close(marker.Release()) != 0)
        Fail("Cannot create " + Shown(place.Sets / kSetsMarker), errno);
    SyncFolder(sets, place.Sets);
}

}  // namespace

void SaveDirectoryImage(const fs::path& folder, const TDirectoryImage& image,
                        const std::function<void(const char*)>& step) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw Exception("Cannot create " + Shown(folder) + ": " + ec.message());
    TPlace place;
    place.Folder = folder;
    place.Sets = folder / kSetsFolder;
    place.FolderFd.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (place.FolderFd.Get() < 0)
        Fail("Cannot open " + Shown(folder), errno);
    TNames names;
    CheckNames(place, names);
    OpenSetsFolder(place);
    RemoveOldSets(place);

    const std::string set = NewSet(place);
    int error = 0;
    try {
        TFd setFd = OpenSet(place, set);
        ForEachImageFile(
            image,
            [&](const TImageFile& file) {
                WriteDataFile(setFd.Get(), file.Name, file.Bytes.data(), file.Bytes.size(),
                              place.Sets / set / file.Name);
            },
            step, TImageWrites::AtOnce);
        SyncFolder(setFd.Get(), place.Sets / set);
        TAdoption adoption(place, names);
        adoption.Run();
        error = PointCurrentAt(place, set);
        if (error == 0)
            adoption.Keep();
    } catch (const Exception&) {
        RemoveSetIfFree(place.SetsFd.Get(), set);  // the names still show the set they showed
        throw;
    }
    if (error != 0) {
        RemoveSetIfFree(place.SetsFd.Get(), set);
        throw Exception("The old edition is still in place in " + Shown(folder) +
                        ": the new one cannot be switched in, as " + SwitchFailure(place, error) +
                        "; what this build wrote is removed");
    }
    SyncFolder(place.SetsFd.Get(), place.Sets);
    // Someone else may turn "current" between the switch and here: the new edition was written and
    // shown, and what is there now is said, not taken for a folder nothing was written to.
    std::string now;
    try {
        now = CurrentSet(place);
    } catch (const ERefusedFolder&) {
        now.clear();
    }
    if (now != set) {
        struct stat st {};
        std::string there = "gone";
        if (::fstatat(place.SetsFd.Get(), kCurrentSet, &st, AT_SYMLINK_NOFOLLOW) == 0)
            there = S_ISLNK(st.st_mode)
                        ? "a link to " + EscapedText(ReadLinkAt(place.SetsFd.Get(), kCurrentSet))
                    : S_ISDIR(st.st_mode) ? std::string("a folder")
                                          : std::string("a file");
        throw Exception("The new edition was written to " + Shown(place.Sets / set) +
                        " and made current, but " + Shown(place.Sets / kCurrentSet) +
                        " was then replaced by someone else and is now " + there + "; no set was removed");
    }
    // The sets before it, each as soon as no reader holds it: a later build removes what is held now.
    try {
        RemoveOldSets(place, set);
    } catch (const ERefusedFolder&) {
        // "current" replaced in the moment since: the old sets stay, as they do for a reader.
    }
}
