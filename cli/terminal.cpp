#include "cli/terminal.h"

#include "directory/exceptions.h"
#include "output/quoted_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The first error of a write to stdout, and whether it has been said.
int gOutputError = 0;
bool gOutputFailureSaid = false;

void WriteLine(std::FILE* stream, std::string_view text) {
    const std::string safe = TerminalSafe(text);
    std::fwrite(safe.data(), 1, safe.size(), stream);
    std::fputc('\n', stream);
    if (stream == stdout && gOutputError == 0 && std::ferror(stdout))
        gOutputError = errno;
}

}  // namespace

bool OutputFailed(std::string_view what, int error) {
    if (gOutputError == 0)
        gOutputError = error;
    if (error == EPIPE)
        return false;
    if (!gOutputFailureSaid)
        Message("Cannot write " + std::string(what) + ": " + std::strerror(error));
    gOutputFailureSaid = true;
    return true;
}

bool OutputWritten() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout))
        return true;
    int error = gOutputError != 0 ? gOutputError : errno;
    if (error == 0)
        error = EIO;
    return !OutputFailed("to standard output", error);
}

void Message(std::string_view text) { WriteLine(stderr, text); }

void Say(std::string_view text) { WriteLine(stdout, text); }

void ShowError(const Exception& e) {
    // A file's name came from outside: quoted, so that a line break in it cannot make two lines.
    if (const auto* open = dynamic_cast<const EFOpenError*>(&e))
        Message(ExceptionDisplayText(EFOpenError(EscapedText(open->FileName()), open->Error()).Message()));
    else
        Message(ExceptionDisplayText(e.Message()));
}

void ShowOutOfMemory() { Message(ExceptionDisplayText(kOutOfMemoryText)); }

void ShowStatusLine(std::string_view text) {
    // Back to the line's start, the text, then the rest of the line cleared.
    std::fprintf(stderr, "\r%s\033[K", TerminalSafe(text).c_str());
    std::fflush(stderr);
}

void EndStatusLine() { std::fputc('\n', stderr); }
