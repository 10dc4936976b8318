#pragma once
// A one-line progress display on stderr for a long command: shown only when stderr is a terminal,
// and only once the command has run for about a second, so a quick run and a script's log stay
// clean. The line is redrawn a few times a second from a thread of its own, with the seconds the
// step has taken, so a step that tells nothing while it runs (a sort, a write) still shows.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class TProgress {
public:
    TProgress();
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // The line as it stands now; cheap enough to call for every block of input. A new text that is
    // not a count of the same step starts the step's seconds again.
    void Show(const std::string& text);
    // Ends the display, leaving the last line on the terminal, so that messages may follow; a later
    // Show starts it again.
    void Done();

private:
    using TClock = std::chrono::steady_clock;
    void Tick();

    bool terminal_;
    TClock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string text_;
    TClock::time_point stepStart_;
    bool stop_ = false;
    bool shown_ = false;
    std::thread ticker_;
};
