// The five places where an attack on the editions found that they did not hold, each from its
// reproduction: a browser on a folder of plain files sorted across the folder's first build; a
// planted link and a folder among the five names; "current" replaced just after a build's switch;
// a shared folder, sticky and group-writable, built by another member (and one whose inodes run
// out at the switch); reports written to a full disk, to a closed pipe, and files opened with
// too few descriptors.

#include "directory/directory_store.h"
#include "format/directory_image.h"
#include "producer/set_switch.h"
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kHeader = "phone,name,street,house,kvart,index\n";

std::string City(int first, int lines) {
    std::string csv = kHeader;
    for (int i = 0; i < lines; ++i)
        csv += std::to_string(first + i) + ",NAME " + std::to_string(lines - i) + ",STREET " +
               std::to_string(i % 3) + "," + std::to_string(1 + i % 9) + ",1,1\n";
    return csv;
}

// Every entry under root, not following links: its kind, its mode and owner, its bytes or its
// link's target.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string key = e.path().string().substr(root.string().size());
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string& entry = tree[key];
        entry = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " ";
        if (S_ISLNK(st.st_mode))
            entry += "link " + fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode))
            entry += "file " + ReadBytes(e.path());
    }
    return tree;
}

// A program started with its standard output on the file stdoutPath (or the descriptor
// stdoutFd) and its standard error kept; Finish waits for it.
class TStarted {
public:
    TStarted(const std::vector<std::string>& argv, const std::string& stdoutPath, int stdoutFd = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        posix_spawn_file_actions_addopen(&actions, 2, (scratch_ / "stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    TRun Finish() {
        TRun run;
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
            run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.Err = ReadBytes(scratch_ / "stderr");
        return run;
    }

private:
    TTempDir scratch_;
    pid_t pid_ = -1;
};

TRun CliTo(const std::string& stdoutPath, const std::vector<std::string>& args) {
    std::vector<std::string> argv{PHONEBOOK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return TStarted(argv, stdoutPath).Finish();
}

// A tmpfs of a few inodes, mounted for one test and let go at its end, where a build runs out
// of inodes at a step the test chooses.
class TSmallFileSystem {
public:
    TSmallFileSystem(fs::path at, int inodes) : at_(std::move(at)) {
        fs::create_directories(at_);
        const std::string options = "size=16m,nr_inodes=" + std::to_string(inodes);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_)
            error_ = std::strerror(errno);
    }
    ~TSmallFileSystem() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    const fs::path& At() const { return at_; }
    long FreeInodes() const {
        struct statvfs st {};
        ::statvfs(at_.c_str(), &st);
        return static_cast<long>(st.f_ffree);
    }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string error_;
};

// Finding 1. A browser loaded a folder of plain files; the folder's first build turned the names
// into links to its new set; a sort then showed the first edition's rows in an order of neither.
TEST(EditionFindings, APlainFolderSortsByItsOwnEditionAcrossItsFirstBuild) {
    TTempDir dir;
    std::vector<TFixtureEntry> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back({100 + i, "OLD" + std::to_string(i), 1, "1", 0, 0});
    WriteDirectory(dir.Path(), entries, {"S"}, std::vector<std::int32_t>{1, 0, 3, 2, 4},
                   std::vector<std::int32_t>{4, 3, 2, 1, 0});
    TDirectoryStore browser;
    browser.LoadDirectory(dir.Path());

    TDirectoryImage next;
    next.Streets = {"T"};
    for (int i = 0; i < 9; ++i) {
        next.Records.push_back(
            MakeRecord(900 + i, static_cast<std::int32_t>(next.Names.size()), "2", 0, 0, 1));
        next.Names += "NEW" + std::to_string(i) + '\0';
    }
    next.NameIndex = std::vector<std::int32_t>{8, 6, 4, 2, 0, 1, 3, 5, 7};
    next.AddressIndex = std::vector<std::int32_t>{0, 2, 4, 6, 8, 1, 3, 5, 7};
    SaveDirectoryImage(dir.Path(), next);
    ASSERT_TRUE(fs::is_symlink(dir / kNameIndexFile));

    const auto order = [&] {
        std::vector<std::int32_t> o(browser.Order().begin(), browser.Order().end());
        return o;
    };
    browser.SetOrder(skName);
    EXPECT_EQ(order(), (std::vector<std::int32_t>{4, 3, 2, 1, 0}));
    browser.SetOrder(skAddress);
    EXPECT_EQ(order(), (std::vector<std::int32_t>{1, 0, 3, 2, 4}));
    ASSERT_EQ(browser.RecordCount(), 5);
    EXPECT_EQ(browser.NameOf(browser.OrderedRecords(0)), "OLD1");

    TDirectoryStore fresh;  // a browser started now reads the new edition
    fresh.LoadDirectory(dir.Path());
    fresh.SetOrder(skName);
    EXPECT_EQ(fresh.NameOf(fresh.OrderedRecords(0)), "NEW8");
}

// Finding 2. Address.dbd a link to another user's 0600 file and Address.dbn a folder: build
// followed the link and left "current" on a set holding a world-readable copy. Every name that is
// not a file or a build's own link is now refused before anything is written.
TEST(EditionFindings, PlantedNamesAreRefusedBeforeAnythingIsWritten) {
    TTempDir dir;
    const fs::path out = dir / "out", outside = dir / "outside";
    WriteBytes(dir / "city.csv", City(1, 3));
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string why;
        bool built;  // planted in a folder built before
    };
    const Case cases[] = {
        {"the reproduction: a link to a private file, and a folder",
         [&] {
             fs::create_symlink(outside / "secret", out / "Address.dbd");
             fs::create_directory(out / "Address.dbn");
         },
         "/Address.dbd is a symbolic link that phonebook-cli did not make", false},
        {"a folder", [&] { fs::create_directory(out / "Address.dbn"); },
         "/Address.dbn is a folder, not a data file", false},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo((out / "Address.ina").c_str(), 0600), 0); },
         "/Address.ina is a FIFO, not a data file", false},
        {"a link to a file of the folder", [&] { fs::create_symlink("notes.txt", out / "Address.iad"); },
         "/Address.iad is a symbolic link that phonebook-cli did not make", false},
        {"a build's link replaced by another one",
         [&] {
             fs::remove(out / "Address.dbs");
             fs::create_symlink(outside / "secret", out / "Address.dbs");
         },
         "/Address.dbs is a symbolic link that phonebook-cli did not make", true},
        {"a device",
         [&] {
             if (::mknod((out / "Address.dbs").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                 GTEST_SKIP() << "no device can be made here (not root)";
         },
         "/Address.dbs is a device, not a data file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::create_directories(out);
        WriteBytes(outside / "secret", "someone else's secret");
        fs::permissions(outside / "secret", fs::perms::owner_read | fs::perms::owner_write);
        WriteBytes(out / "notes.txt", "the user's own file");
        if (c.built) {
            ASSERT_EQ(Cli({"build", "--out", out.string(), (dir / "city.csv").string()}).Exit, 0);
        }
        c.plant();
        if (testing::Test::IsSkipped())
            return;
        const auto outBefore = Tree(out), outsideBefore = Tree(outside);
        const TRun r = Cli({"build", "--out", out.string(), (dir / "city.csv").string()});
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "Refused: " + out.string() + c.why +
                             "; nothing was written. Move it away, or build into another folder.\n");
        EXPECT_EQ(Tree(out), outBefore);
        EXPECT_EQ(Tree(outside), outsideBefore);
    }
}

// Finding 3. "current" replaced by a foreign link just after the build's own rename: the message
// said nothing was written, though the new edition was written and current. strace holds the
// build just after the rename, while the test replaces "current".
TEST(EditionFindings, CurrentReplacedAfterTheSwitchIsSaidAsSuch) {
    const std::string strace = "/usr/bin/strace";
    if (!fs::exists(strace))
        GTEST_SKIP() << "strace is not installed (scripts/install-deps.sh test)";
    TTempDir dir;
    const fs::path out = dir / "out", sets = out / ".phonebook";
    WriteBytes(dir / "old.csv", City(1, 3));
    WriteBytes(dir / "new.csv", City(500, 4));
    ASSERT_EQ(Cli({"build", "--out", out.string(), (dir / "old.csv").string()}).Exit, 0);
    const fs::path before = fs::read_symlink(sets / "current");
    const char* asanOptions = std::getenv("ASAN_OPTIONS");
    const std::string tracedOptions = std::string("ASAN_OPTIONS=") +
                                      (asanOptions && *asanOptions ? std::string(asanOptions) + ":" : "") +
                                      "detect_leaks=0";
    TStarted build({strace, "-f", "-qq", "-o", "/dev/null", "-E", tracedOptions, "-e",
                    "trace=rename,renameat,renameat2", "-e",
                    "inject=rename,renameat,renameat2:delay_exit=3000000", PHONEBOOK_CLI, "build", "--out",
                    out.string(), (dir / "new.csv").string()},
                   (dir / "stdout").string());
    std::error_code ec;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    fs::path set;
    while (std::chrono::steady_clock::now() < until) {
        set = fs::read_symlink(sets / "current", ec);
        if (!ec && set != before)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(set, before) << "the build never switched";
    fs::create_directory_symlink("../../elsewhere", sets / "planted");
    fs::rename(sets / "planted", sets / "current");
    const TRun r = build.Finish();
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err,
              "The new edition was written to " + (sets / set).string() + " and made current, but " +
                  (sets / "current").string() +
                  " was then replaced by someone else and is now a link to ../../elsewhere; no set was "
                  "removed.\n");
    EXPECT_TRUE(fs::is_directory(sets / set));
    EXPECT_TRUE(fs::is_directory(sets / before));  // no set was removed
}

// Runs phonebook-cli as another user of the group, with the umask of a shared folder.
TRun CliAs(uid_t uid, gid_t gid, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"--reuid=" + std::to_string(uid),
                                  "--regid=" + std::to_string(gid),
                                  "--clear-groups",
                                  "--",
                                  "/bin/sh",
                                  "-c",
                                  "umask 002 && exec \"$0\" \"$@\"",
                                  PHONEBOOK_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram("/usr/bin/setpriv", argv);
}

bool CanRunAsOthers() { return ::geteuid() == 0 && fs::exists("/usr/bin/setpriv"); }

constexpr uid_t kMemberA = 61001, kMemberB = 61002, kMemberC = 61003;
constexpr gid_t kGroup = 61000;

// A shared folder, group-writable, set-gid and sticky, made by its admin.
fs::path SharedFolder(const fs::path& at) {
    fs::create_directories(at);
    EXPECT_EQ(::chown(at.c_str(), 0, kGroup), 0);
    EXPECT_EQ(::chmod(at.c_str(), 03775), 0);
    return at;
}

// Finding 4. In a shared folder another member's build wrote a whole set, then failed with a bare
// "Cannot rename ...: Operation not permitted", leaving the set and its link behind. A member may
// build over another's edition where the sticky bit allows it, and is refused at once where not.
TEST(EditionFindings, ASharedStickyFolderBuiltByAnotherMember) {
    if (!CanRunAsOthers())
        GTEST_SKIP() << "runs builds as two other users: needs root and setpriv";
    TTempDir dir;
    WriteBytes(dir / "a.csv", City(1, 3));
    WriteBytes(dir / "b.csv", City(700, 5));
    const fs::path shared = SharedFolder(dir / "shared");
    TRun r = CliAs(kMemberA, kGroup, {"build", "--out", shared.string(), (dir / "a.csv").string()});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // .phonebook is the first member's and not sticky: the second one switches it.
    r = CliAs(kMemberB, kGroup, {"build", "--out", shared.string(), (dir / "b.csv").string()});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(Cli({"find", "--dir", shared.string(), "--count", "--phone", "0"}).Out, "5\n");

    // Made sticky, as a shared folder is: only the owner of "current" (the second member now) or of
    // .phonebook (the first) may switch it, and a build by a third member is refused before it
    // writes a set.
    const fs::path sets = shared / ".phonebook";
    ASSERT_EQ(::chmod(sets.c_str(), 03775), 0);
    const auto before = Tree(shared);
    r = CliAs(kMemberC, kGroup, {"build", "--out", shared.string(), (dir / "a.csv").string()});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Err, "Refused: " + (sets / "current").string() + " belongs to another user, and " +
                         sets.string() +
                         " is sticky; nothing was written. Its owner, or the folder's, can build there.\n");
    EXPECT_EQ(Tree(shared), before);
    for (const uid_t member : {kMemberB, kMemberA}) {
        r = CliAs(member, kGroup, {"build", "--out", shared.string(), (dir / "a.csv").string()});
        EXPECT_EQ(r.Exit, 0) << member << ": " << r.Err;
    }

    // Plain files a member left in the sticky folder: another one cannot replace them by links.
    const fs::path plain = SharedFolder(dir / "plain");
    ASSERT_EQ(Cli({"build", "--out", (dir / "made").string(), (dir / "a.csv").string()}).Exit, 0);
    for (const char* name : kDataFiles) {
        WriteBytes(plain / name, ReadBytes(dir / "made" / name));
        ASSERT_EQ(::chown((plain / name).c_str(), kMemberA, kGroup), 0);
    }
    const auto plainBefore = Tree(plain);
    r = CliAs(kMemberB, kGroup, {"build", "--out", plain.string(), (dir / "b.csv").string()});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_EQ(r.Err, "Refused: " + (plain / "Address.dbd").string() + " belongs to another user, and " +
                         plain.string() +
                         " is sticky; nothing was written. Its owner, or the folder's, can build there.\n");
    EXPECT_EQ(Tree(plain), plainBefore);
}

// The same leftover came when the inodes ran out at the switch's temporary link: the build says
// that the old edition is in place and why, and removes its set.
TEST(EditionFindings, InodesRunOutAtTheSwitch) {
    TTempDir dir;
    const TSmallFileSystem small(dir / "small", 64);
    if (!small.Mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root): " << small.Error();
    const fs::path& mount = small.At();
    const fs::path out = mount / "out";
    WriteBytes(dir / "old.csv", City(1, 3));
    WriteBytes(dir / "new.csv", City(500, 4));
    ASSERT_EQ(Cli({"build", "--out", out.string(), (dir / "old.csv").string()}).Exit, 0);
    // Inodes left for the new set's folder and its five files, and none for the link that
    // switches to it.
    fs::create_directories(mount / "fill");
    for (int i = 0; small.FreeInodes() > 6; ++i)
        WriteBytes(mount / "fill" / std::to_string(i), "");
    ASSERT_EQ(small.FreeInodes(), 6);
    const auto before = Tree(out);
    const TRun r = Cli({"build", "--out", out.string(), (dir / "new.csv").string()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "The old edition is still in place in " + out.string() +
                         ": the new one cannot be switched in, as its file system has no space or no inodes "
                         "left; what this build wrote is removed.\n");
    EXPECT_EQ(Tree(out), before);
    EXPECT_EQ(Cli({"find", "--dir", out.string(), "--count", "--phone", "0"}).Out, "3\n");
}

// The first build of a folder of plain files, stopped by the inodes running out at each of its
// steps in turn: every name shows the file it showed, with the permissions it had (never wider),
// and no set is left current. The files are taken into their set by hard links, or, where the
// system refuses a link to another user's file, by copies.
TEST(EditionFindings, AFirstBuildThatFailsAtAnyStepLeavesThePlainFilesAndNoCurrentSet) {
    TTempDir dir;
    const TSmallFileSystem small(dir / "small", 200);
    if (!small.Mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root): " << small.Error();
    const fs::path& mount = small.At();
    WriteBytes(dir / "city.csv", City(500, 4));
    ASSERT_EQ(Cli({"build", "--out", (dir / "made").string(), (dir / "city.csv").string()}).Exit, 0);
    ASSERT_EQ(::chmod(mount.c_str(), 0755), 0);
    const fs::path out = mount / "out", fill = mount / "fill";
    fs::create_directories(fill);
    int filler = 0;
    for (const bool asOther : {false, true}) {
        if (asOther && !CanRunAsOthers())
            continue;
        SCOPED_TRACE(asOther ? "copies (another user's files)" : "hard links");
        bool built = false;
        for (long wanted = 0; wanted < 40 && !built; ++wanted) {
            SCOPED_TRACE("inodes free: " + std::to_string(wanted));
            fs::remove_all(out);
            fs::create_directories(out);
            // Another user's files are ones the builder can read, and no more.
            const mode_t own[] = {0640, 0604, 0600, 0644, 0400}, others[] = {0644, 0604, 0444, 0604, 0644};
            for (std::size_t i = 0; i < std::size(kDataFiles); ++i) {
                WriteBytes(out / kDataFiles[i], ReadBytes(dir / "made" / kDataFiles[i]));
                ASSERT_EQ(::chmod((out / kDataFiles[i]).c_str(), (asOther ? others : own)[i]), 0);
            }
            if (asOther) {
                ASSERT_EQ(::chown(out.c_str(), kMemberA, kGroup), 0);
            }
            while (small.FreeInodes() > wanted)
                WriteBytes(fill / std::to_string(filler++), "");
            for (; small.FreeInodes() < wanted && filler > 0;)
                fs::remove(fill / std::to_string(--filler));
            ASSERT_EQ(small.FreeInodes(), wanted);
            const auto modeOf = [](const fs::path& file) {
                struct stat st {};
                return ::lstat(file.c_str(), &st) == 0 ? st.st_mode : mode_t{0};
            };
            std::map<std::string, std::pair<std::string, mode_t>> before;
            for (const char* name : kDataFiles)
                before[name] = {ReadBytes(out / name), modeOf(out / name)};
            const std::vector<std::string> args{"build", "--out", out.string(), (dir / "city.csv").string()};
            const TRun r = asOther ? CliAs(kMemberA, kGroup, args) : Cli(args);
            if (r.Exit == 0) {
                built = true;
                EXPECT_EQ(Cli({"find", "--dir", out.string(), "--count", "--phone", "0"}).Out, "4\n");
                continue;
            }
            EXPECT_NE(r.Err, "");
            for (const char* name : kDataFiles) {
                SCOPED_TRACE(name);
                EXPECT_EQ(ReadBytes(out / name), before[name].first);
                EXPECT_EQ(modeOf(out / name), before[name].second);  // a regular file, as it was
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(out / ".phonebook" / "current")));
        }
        EXPECT_TRUE(built);
    }
}

// Finding 5. check and build wrote their reports to a full disk and exited 0; a reader under a
// small limit of open files exited 2 without saying why.
TEST(EditionFindings, OutputThatCannotBeWrittenAndTooFewDescriptorsAreSaid) {
    TTempDir dir;
    const fs::path city = dir / "city";
    ASSERT_EQ(Cli({"sample", "--out", city.string(), "--records", "20000"}).Exit, 0);
    WriteBytes(dir / "small.csv", City(1, 3));
    const std::string full = "No space left on device";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"check", city.string()}, "Cannot write to standard output: " + full + "\n"},
        {{"build", "--out", (dir / "built").string(), (dir / "small.csv").string()},
         "Cannot write to standard output: " + full + "\n"},
        {{"sample", "--out", (dir / "sampled").string(), "--records", "3"},
         "Cannot write to standard output: " + full + "\n"},
        {{"find", "--dir", city.string(), "--phone", "0"}, "Cannot write the list: " + full + "\n"},
        {{"find", "--dir", city.string(), "--count", "--phone", "0"},
         "Cannot write the list: " + full + "\n"},
        {{"export", "--dir", city.string()}, "Cannot write the list: " + full + "\n"},
        {{"streets", "--dir", city.string()}, "Cannot write the list: " + full + "\n"},
        {{"diff", city.string(), (dir / "built").string()}, "Cannot write the differences: " + full + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const TRun r = CliTo("/dev/full", c.args);
        EXPECT_EQ(r.Exit, 2);
        EXPECT_EQ(r.Err, c.err);
    }
    // The report lost, the edition is written all the same.
    EXPECT_EQ(Cli({"find", "--dir", (dir / "built").string(), "--count", "--phone", "0"}).Out, "3\n");

    // A reader that closes its pipe early (SIGPIPE ignored, as some shells and services leave it)
    // wants no more: no error.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    TStarted listing({PHONEBOOK_CLI, "find", "--dir", city.string(), "--phone", "0"}, "", pipeEnds[1]);
    ::sigaction(SIGPIPE, &previous, nullptr);
    ::close(pipeEnds[1]);
    const TRun piped = listing.Finish();
    EXPECT_EQ(piped.Exit, 0);
    EXPECT_EQ(piped.Err, "");

    // Too few descriptors to open the files: said as such. The sanitizers' runtime needs a pipe of
    // its own to check a type, and with none left reports a fault that is not there.
#ifdef PHONEBOOK_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime cannot run without descriptors of its own";
#endif
    const TRun r = RunProgram("/bin/sh", {"-c", "ulimit -n 5 && exec \"$0\" \"$@\"", PHONEBOOK_CLI, "find",
                                          "--dir", city.string(), "--count", "--phone", "0"});
    EXPECT_EQ(r.Exit, 2);
    EXPECT_NE(r.Err.find("Cannot open file " + (city / "Address.dbd").string() +
                         ": too many files are open (the limit of open files, ulimit -n, is too low)\n"),
              std::string::npos)
        << r.Err;
}

}  // namespace
