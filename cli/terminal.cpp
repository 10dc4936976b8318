#include "cli/terminal.h"

#include "directory/exceptions.h"
#include "output/quoted_input.h"

#include <cstdio>
#include <string>

namespace {

void WriteLine(std::FILE* stream, std::string_view text) {
    const std::string safe = TerminalSafe(text);
    std::fwrite(safe.data(), 1, safe.size(), stream);
    std::fputc('\n', stream);
}

}  // namespace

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
