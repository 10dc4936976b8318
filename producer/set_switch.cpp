#include "producer/set_switch.h"

#include "directory/exceptions.h"
#include "format/record_layout.h"
#include "output/quoted_input.h"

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

[[noreturn]] void Refuse(const fs::path& what, const std::string& why) {
    throw ERefusedFolder("Refused: " + Shown(what) + " " + why +
                         "; nothing was written. Move it away, or build into another folder");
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

// A copy of what the name shows, for a file that cannot be hard-linked (another file system).
void CopyFile(int fromFolder, const char* name, int toSet, const fs::path& shownFrom,
              const fs::path& shownTo) {
    TFd in(::openat(fromFolder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.Get() < 0)
        Fail("Cannot read " + Shown(shownFrom), errno);
    TFd out(::openat(toSet, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (out.Get() < 0)
        Fail("Cannot create " + Shown(shownTo), errno);
    std::vector<char> block(std::size_t{1} << 20);
    for (;;) {
        ssize_t n = ::read(in.Get(), block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail("Cannot read " + Shown(shownFrom), errno);
        if (n == 0)
            break;
        WriteAll(out.Get(), block.data(), static_cast<std::size_t>(n), shownTo);
    }
    if (::fsync(out.Get()) != 0 || ::close(out.Release()) != 0)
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

// Points "current" at set in one rename: every name turns to it at once.
void PointCurrentAt(const TPlace& place, const std::string& set) {
    const std::string temp = std::string(kCurrentTempPrefix) + set;
    ::unlinkat(place.SetsFd.Get(), temp.c_str(), 0);
    if (::symlinkat(set.c_str(), place.SetsFd.Get(), temp.c_str()) != 0)
        FailLink(place.Sets / temp, errno);
    if (::renameat(place.SetsFd.Get(), temp.c_str(), place.SetsFd.Get(), kCurrentSet) != 0)
        Fail("Cannot rename " + Shown(place.Sets / temp), errno);
    SyncFolder(place.SetsFd.Get(), place.Sets);
}

bool IsOurLink(int folder, const char* name) { return ReadLinkAt(folder, name) == SetLinkTarget(name); }

// Turns each of the five names into its link, never changing what a name shows (see the header).
void MakeNamesLinks(const TPlace& place) {
    const int folder = place.FolderFd.Get();
    bool plain = false;
    for (const char* name : kDataFiles) {
        struct stat st {};
        if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !IsOurLink(folder, name))
            plain = true;
    }
    if (plain) {
        // What every name shows now, gathered into one set that "current" then points at.
        const std::string before = NewSet(place);
        TFd set = OpenSet(place, before);
        for (const char* name : kDataFiles) {
            struct stat st {};
            if (::fstatat(folder, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;  // missing, or not a file: the link will not open either
            if (::linkat(folder, name, set.Get(), name, AT_SYMLINK_FOLLOW) != 0)
                CopyFile(folder, name, set.Get(), place.Folder / name, place.Sets / before / name);
        }
        SyncFolder(set.Get(), place.Sets / before);
        PointCurrentAt(place, before);
    }
    bool changed = false;
    for (const char* name : kDataFiles) {
        if (IsOurLink(folder, name))
            continue;
        // Made inside the sets folder, so that a kill leaves nothing in the user's folder.
        const std::string temp = std::string(kLinkTempPrefix) + name;
        ::unlinkat(place.SetsFd.Get(), temp.c_str(), 0);
        if (::symlinkat(SetLinkTarget(name).c_str(), place.SetsFd.Get(), temp.c_str()) != 0)
            FailLink(place.Sets / temp, errno);
        if (::renameat(place.SetsFd.Get(), temp.c_str(), folder, name) != 0)
            Fail("Cannot replace " + Shown(place.Folder / name), errno);
        changed = true;
    }
    if (changed)
        SyncFolder(folder, place.Folder);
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
    OpenSetsFolder(place);
    RemoveOldSets(place);

    const std::string set = NewSet(place);
    try {
        TFd setFd = OpenSet(place, set);
        ForEachImageFile(
            image,
            [&](const TImageFile& file) {
                WriteDataFile(setFd.Get(), file.Name, file.Bytes.data(), file.Bytes.size(),
                              place.Sets / set / file.Name);
            },
            step);
        SyncFolder(setFd.Get(), place.Sets / set);
        MakeNamesLinks(place);
    } catch (const Exception&) {
        RemoveSetIfFree(place.SetsFd.Get(), set);  // the names still show the set they showed
        throw;
    }
    PointCurrentAt(place, set);
    // The sets before it, each as soon as no reader holds it: a later build removes what is held now.
    RemoveOldSets(place, set);
}
