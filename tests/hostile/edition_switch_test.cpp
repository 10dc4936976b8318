// A folder rebuilt while it is read: one thread builds two editions into it in turn while others
// load it, sort it, export it and check it, and a browser's store loaded before the first rebuild
// sorts all along. Every read must be one edition whole, and none may fail because a build
// switched sets.

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "format/directory_image.h"
#include "producer/set_switch.h"
#include "support/directory_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// An edition of n records; the second one differs in every file: its own count, phones, streets,
// and names stored the other way round, so that a name order of one applied to the records of the
// other is seen.
TDirectoryImage Edition(int n, bool second) {
    TDirectoryImage image;
    for (int s = 0; s < 7; ++s)
        image.Streets.push_back((second ? "Second street " : "First street ") + std::to_string(s));
    for (int i = 0; i < n; ++i) {
        const int letter = second ? n - 1 - i : i;
        const auto offset = static_cast<std::int32_t>(image.Names.size());
        image.Names += std::string(1, static_cast<char>('A' + letter % 26)) + std::to_string(letter) + '\0';
        image.Records.push_back(MakeRecord((second ? 500000 : 100000) + i, offset, std::to_string(1 + i % 9),
                                           static_cast<std::int16_t>(i % 5), 1,
                                           static_cast<std::int16_t>(1 + i % 7)));
    }
    return image;
}

// What a store shows of an edition: its five files as loaded, with both orders.
struct TSeen {
    std::string Records, Names, Streets, NameOrder, AddressOrder;
    bool operator==(const TSeen&) const = default;
};

std::string OrderBytes(const TDirectoryStore& store) {
    std::string bytes;
    for (std::int32_t r : store.Order())
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

// Sorts as the browser does, then back to the file order.
TSeen Seen(TDirectoryStore& store) {
    TSeen seen;
    seen.Records.assign(reinterpret_cast<const char*>(store.Records().data()), store.Records().size_bytes());
    seen.Names.assign(store.Names().data(), store.Names().size());
    for (int i = 0; i < store.Streets().Count(); ++i)
        seen.Streets += std::string(store.Streets()[i]) + "\n";
    store.SetOrder(skName);
    seen.NameOrder = OrderBytes(store);
    store.SetOrder(skAddress);
    seen.AddressOrder = OrderBytes(store);
    store.SetOrder(skPhone);
    return seen;
}

struct TRunResult {
    int Exit = -1;
    std::string Out;
};

// phonebook-cli with args, its standard output collected through a file of its own.
TRunResult RunCli(const std::vector<std::string>& args, const fs::path& outFile) {
    std::vector<char*> argv{const_cast<char*>(PHONEBOOK_CLI)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    TRunResult result;
    if (posix_spawn(&pid, PHONEBOOK_CLI, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.Out = ReadBytes(outFile);
    }
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

std::size_t SetsIn(const fs::path& out) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(out / kSetsFolder))
        n += e.path().filename().string().starts_with(kSetPrefix);
    return n;
}

TEST(EditionSwitch, EightyRebuildsAgainstReadersShowEachReaderOneEditionWhole) {
    constexpr int kRebuilds = 80;
    constexpr int kReadsPerRebuild = 3;  // each build waits for this many reads since the last one
    TTempDir dir;
    const TDirectoryImage editions[2] = {Edition(300, false), Edition(211, true)};

    // Each edition as the CSV a nightly build reads, and what it reads as, built alone.
    fs::path csv[2];
    TSeen wanted[2];
    std::string exported[2];
    for (int e = 0; e < 2; ++e) {
        const fs::path image = dir / ("image" + std::to_string(e)),
                       alone = dir / ("edition" + std::to_string(e));
        SaveDirectoryImage(image, editions[e]);
        csv[e] = dir / ("edition" + std::to_string(e) + ".csv");
        ASSERT_EQ(RunCli({"export", "--dir", image.string()}, csv[e]).Exit, 0);
        ASSERT_EQ(RunCli({"build", "--out", alone.string(), csv[e].string()}, dir / "built").Exit, 0);
        TDirectoryStore store;
        store.LoadDirectory(alone);
        wanted[e] = Seen(store);
        const TRunResult r = RunCli({"export", "--dir", alone.string()}, dir / "reference.csv");
        ASSERT_EQ(r.Exit, 0);
        exported[e] = r.Out;
    }
    ASSERT_NE(wanted[0].NameOrder, wanted[1].NameOrder);

    // Builds run as their own programs, as a nightly build does: a program started by a thread of
    // this one would briefly inherit a build's locked descriptor, were the builds made here.
    const fs::path out = dir / "out";
    ASSERT_EQ(RunCli({"build", "--out", out.string(), csv[0].string()}, dir / "built").Exit, 0);
    // The browser, open on the first edition for the whole run.
    TDirectoryStore browser;
    browser.LoadDirectory(out);
    ASSERT_EQ(Seen(browser), wanted[0]);

    std::atomic<int> reads{0}, loads{0}, exports{0}, checks{0};
    std::atomic<bool> done{false};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    const auto fail = [&](const std::string& what) {
        std::lock_guard<std::mutex> hold(failuresLock);
        failures.push_back(what);
    };

    std::vector<std::thread> readers;
    readers.emplace_back([&] {
        while (!done) {
            TDirectoryStore store;
            try {
                store.LoadDirectory(out);
            } catch (const Exception& e) {
                fail("load: " + e.Message());
            }
            const TSeen seen = Seen(store);
            if (seen != wanted[0] && seen != wanted[1])
                fail("a load of neither edition");
            ++loads, ++reads;
        }
    });
    for (int k = 0; k < 2; ++k)
        readers.emplace_back([&, k] {
            const fs::path file = dir / ("reader" + std::to_string(k));
            while (!done) {
                if (k == 0) {
                    const TRunResult r = RunCli({"export", "--dir", out.string()}, file);
                    if (r.Exit != 0 || (r.Out != exported[0] && r.Out != exported[1]))
                        fail("an export of neither edition, exit " + std::to_string(r.Exit));
                    ++exports;
                } else {
                    const TRunResult r = RunCli({"check", out.string()}, file);
                    if (r.Exit != 0 || !r.Out.starts_with("sound: "))
                        fail("check: exit " + std::to_string(r.Exit) + ": " + r.Out);
                    ++checks;
                }
                ++reads;
            }
        });

    std::size_t mostSets = 0;
    for (int b = 1; b <= kRebuilds; ++b) {
        const int before = reads;
        while (reads < before + kReadsPerRebuild && failures.empty())
            std::this_thread::yield();
        if (RunCli({"build", "--out", out.string(), csv[b % 2].string()}, dir / "built").Exit != 0)
            fail("rebuild " + std::to_string(b));
        mostSets = std::max(mostSets, SetsIn(out));
        // The browser sorts its own edition's records by its own edition's orders.
        if (Seen(browser) != wanted[0])
            fail("the browser's store after rebuild " + std::to_string(b));
    }
    done = true;
    for (std::thread& t : readers)
        t.join();

    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_GE(reads, kRebuilds * kReadsPerRebuild);
    std::printf("%d rebuilds against %d loads, %d exports and %d checks; at most %zu sets at once\n",
                kRebuilds, loads.load(), exports.load(), checks.load(), mostSets);
    // Each set is removed as soon as no reader holds it: the browser's, the current one, and at
    // most one for each of the three readers.
    EXPECT_LE(mostSets, 5u);
    // Once the readers have gone, a build leaves the browser's set and its own.
    ASSERT_EQ(RunCli({"build", "--out", out.string(), csv[1].string()}, dir / "built").Exit, 0);
    EXPECT_EQ(SetsIn(out), 2u);
    browser.Release();
    ASSERT_EQ(RunCli({"build", "--out", out.string(), csv[0].string()}, dir / "built").Exit, 0);
    EXPECT_EQ(SetsIn(out), 1u);
}

}  // namespace
