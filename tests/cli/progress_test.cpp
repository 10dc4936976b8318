// The progress display of a long command, on a terminal.
#include "cli/progress.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// A process that may start no thread (its user at the limit of processes) goes on without the
// display, instead of ending on the refused thread before its command has done its work.
TEST(ProgressTest, NoThreadToBeHadLeavesTheCommandRunning) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            _exit(3);
        const char* slave = ptsname(master);
        const int terminal = slave ? open(slave, O_RDWR | O_NOCTTY) : -1;
        if (terminal < 0 || dup2(terminal, STDERR_FILENO) < 0)
            _exit(3);
        // Root is not held to the limit of processes; an ordinary user is.
        const rlimit none{0, 0};
        if (setgid(65534) != 0 || setuid(65534) != 0 || setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(3);
        try {
            TProgress progress;
            progress.Show("1200 lines read");
            progress.Done();
        } catch (...) {
            _exit(4);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no terminal, or no other user to be limited as";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
