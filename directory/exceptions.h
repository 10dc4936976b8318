#pragma once
// The error family of the run-time layer. Failures inside platform operations (opening a file,
// converting a text, obtaining memory) surface as these; the windows and the command line catch
// them and show ExceptionDisplayText(e.Message()).

#include <exception>
#include <string>
#include <string_view>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// "Cannot open file %s", with the file name as it was given. When the open failed for lack of
// descriptors or of memory (error EMFILE, ENFILE or ENOMEM), the reason follows: the file is
// there, and another try with a higher limit would open it.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(std::string_view fileName, int error = 0);
    // The name as it was given, for a caller that shows it otherwise (with its folder, quoted).
    const std::string& FileName() const noexcept { return fileName_; }
    int Error() const noexcept { return error_; }

private:
    std::string fileName_;
    int error_;
};

// "'%s' is not a valid integer value", with the text as it was given.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Memory for a directory array could not be obtained.
class EOutOfMemory : public Exception {
public:
    using Exception::Exception;
};

// What every window and the command line say when memory could not be had for anything else.
inline constexpr std::string_view kOutOfMemoryText = "Out of memory";

// Raises EOutOfMemory with the message every directory array that cannot be had gives.
[[noreturn]] void ThrowOutOfMemory();

// The text every error box and the command line show for a message: a full stop is added when the
// message is not empty and its last byte's code is above that of ".".
std::string ExceptionDisplayText(std::string_view message);
