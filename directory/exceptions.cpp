#include "directory/exceptions.h"

#include <cerrno>

namespace {

std::string OpenErrorText(std::string_view fileName, int error) {
    std::string text = "Cannot open file " + std::string(fileName);
    if (error == EMFILE || error == ENFILE)
        text += ": too many files are open (the limit of open files, ulimit -n, is too low)";
    else if (error == ENOMEM)
        text += ": out of memory";
    return text;
}

}  // namespace

EFOpenError::EFOpenError(std::string_view fileName, int error)
    : Exception(OpenErrorText(fileName, error)), fileName_(fileName),
      error_(error == EMFILE || error == ENFILE || error == ENOMEM ? error : 0) {}

void ThrowOutOfMemory() {
    throw EOutOfMemory(std::string(kOutOfMemoryText) + ": the directory is too large for this computer");
}

std::string ExceptionDisplayText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}
