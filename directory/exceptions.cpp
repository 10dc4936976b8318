#include "directory/exceptions.h"

EFOpenError::EFOpenError(std::string_view fileName)
    : Exception("Cannot open file " + std::string(fileName)), fileName_(fileName) {}

void ThrowOutOfMemory() {
    throw EOutOfMemory(std::string(kOutOfMemoryText) + ": the directory is too large for this computer");
}

std::string ExceptionDisplayText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}
