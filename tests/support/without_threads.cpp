#include "support/without_threads.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPassed = 0;
constexpr int kNotPossible = 3;
constexpr int kFailed = 4;
constexpr uid_t kNobody = 65534;

}  // namespace

TRunWithoutThreads RunWithoutThreads(const std::function<bool()>& work,
                                     const std::function<bool()>& prepare) {
    TRunWithoutThreads run;
    const pid_t child = fork();
    if (child < 0) {
        run.Why = "fork failed";
        return run;
    }
    if (child == 0) {
        if (prepare && !prepare())
            _exit(kNotPossible);
        const rlimit none{0, 0};
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0 || setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(kNotPossible);
        try {
            _exit(work() ? kPassed : kFailed);
        } catch (...) {
            _exit(kFailed);
        }
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        run.Why = "waitpid failed";
        return run;
    }
    if (WIFSIGNALED(status)) {
        run.Why = "ended by signal " + std::to_string(WTERMSIG(status));
        return run;
    }
    const int code = WEXITSTATUS(status);
    run.Skipped = code == kNotPossible;
    run.Passed = code == kPassed;
    if (run.Skipped)
        run.Why = "no other user to be limited as, or its setting up failed";
    else if (!run.Passed)
        run.Why = "the work failed without threads (exit " + std::to_string(code) + ")";
    return run;
}
