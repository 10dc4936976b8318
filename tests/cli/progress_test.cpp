// The progress display of a long command, on a terminal.
#include "cli/progress.h"
#include "support/without_threads.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// A process that may start no thread (its user at the limit of processes) goes on without the
// display, instead of ending on the refused thread before its command has done its work.
TEST(ProgressTest, NoThreadToBeHadLeavesTheCommandRunning) {
    // The display runs only on a terminal: standard error is made one first.
    const auto onTerminal = [] {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        const char* slave = ptsname(master);
        const int terminal = slave ? open(slave, O_RDWR | O_NOCTTY) : -1;
        return terminal >= 0 && dup2(terminal, STDERR_FILENO) >= 0;
    };
    const TRunWithoutThreads run = RunWithoutThreads(
        [] {
            TProgress progress;
            progress.Show("1200 lines read");
            progress.Done();
            return true;
        },
        onTerminal);
    if (run.Skipped)
        GTEST_SKIP() << run.Why;
    EXPECT_TRUE(run.Passed) << run.Why;
}
