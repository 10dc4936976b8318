#include "cli/progress.h"

#include "cli/terminal.h"

#include <system_error>
#include <unistd.h>

namespace {

constexpr auto kQuiet = std::chrono::milliseconds(1000);  // a run shorter than this shows nothing
constexpr auto kEvery = std::chrono::milliseconds(200);

// A line without its numbers: "1200 lines read (40%)" and "3400 lines read (80%)" are one step.
std::string StepOf(const std::string& text) {
    std::string step;
    for (char c : text)
        if (c < '0' || c > '9')
            step += c;
    return step;
}

}  // namespace

TProgress::TProgress() : terminal_(::isatty(STDERR_FILENO) == 1), start_(TClock::now()), stepStart_(start_) {}

TProgress::~TProgress() { Done(); }

void TProgress::Show(const std::string& text) {
    if (!terminal_)
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (StepOf(text) != StepOf(text_))
            stepStart_ = TClock::now();
        text_ = text;
    }
    if (!ticker_.joinable()) {
        stop_ = false;
        try {
            ticker_ = std::thread([this] { Tick(); });
        } catch (const std::system_error&) {
            terminal_ = false;  // no thread to redraw it: the command goes on without the display
        }
    }
}

void TProgress::Tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, kEvery, [this] { return stop_; })) {
        const TClock::time_point now = TClock::now();
        if (now - start_ < kQuiet)
            continue;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - stepStart_).count();
        ShowStatusLine(seconds > 0 ? text_ + " (" + std::to_string(seconds) + " s)" : text_);
        shown_ = true;
    }
}

void TProgress::Done() {
    if (!ticker_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    ticker_.join();
    if (shown_)
        EndStatusLine();
    shown_ = false;
}
