#pragma once
// A one-line progress display on stderr for a long command: shown only when stderr is a terminal,
// and only once the command has run for about a second, so a quick run and a script's log stay clean.

#include <chrono>
#include <cstdint>
#include <string>

class TProgress {
public:
    TProgress();
    ~TProgress();
    TProgress(const TProgress&) = delete;
    TProgress& operator=(const TProgress&) = delete;

    // The line as it stands now; cheap enough to call for every block of input.
    void Show(const std::string& text);
    // Ends the display, leaving the last line on the terminal.
    void Done();

private:
    using TClock = std::chrono::steady_clock;
    bool terminal_;
    bool shown_ = false;
    TClock::time_point start_;
    TClock::time_point last_;
};
