#include "cli/progress.h"

#include "cli/terminal.h"

#include <unistd.h>

namespace {

constexpr auto kQuiet = std::chrono::milliseconds(1000);  // a run shorter than this shows nothing
constexpr auto kEvery = std::chrono::milliseconds(200);

}  // namespace

TProgress::TProgress() : terminal_(::isatty(STDERR_FILENO) == 1), start_(TClock::now()), last_(start_) {}

TProgress::~TProgress() { Done(); }

void TProgress::Show(const std::string& text) {
    if (!terminal_)
        return;
    const TClock::time_point now = TClock::now();
    if (now - start_ < kQuiet || (shown_ && now - last_ < kEvery))
        return;
    last_ = now;
    shown_ = true;
    ShowStatusLine(text);
}

void TProgress::Done() {
    if (shown_)
        EndStatusLine();
    shown_ = false;
    terminal_ = false;
}
