#pragma once
// A user at his limit of processes may start no thread: the work that must still be done for him
// runs in a child process as an ordinary user held to no process at all. Root is not held to the
// limit, so the child takes another user's identity first.

#include <functional>
#include <string>

struct TRunWithoutThreads {
    bool Skipped = false;  // no other user to be limited as, or prepare could not be done
    bool Passed = false;   // work gave true
    std::string Why;       // of a skip or a failure
};

// prepare runs first in the child, before the limit (false: the run is skipped); then work, whose
// true is a pass. An exception out of work is a failure, as is the child's ending by a signal.
TRunWithoutThreads RunWithoutThreads(const std::function<bool()>& work,
                                     const std::function<bool()>& prepare = {});
