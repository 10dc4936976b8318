#include "tools/progress.h"

#include <cstdio>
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
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
}

void TProgress::Done() {
    if (shown_)
        std::fputc('\n', stderr);
    shown_ = false;
    terminal_ = false;
}
