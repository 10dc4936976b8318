#include "web/string_file.h"

#include <new>

namespace {

ssize_t Append(void* cookie, const char* data, std::size_t size) {
    try {
        static_cast<std::string*>(cookie)->append(data, size);
    } catch (const std::bad_alloc&) {
        return 0;  // the stream then reports an error
    }
    return static_cast<ssize_t>(size);
}

}  // namespace

TStringFile::TStringFile() {
    cookie_io_functions_t io{};
    io.write = Append;
    file_ = ::fopencookie(&text_, "w", io);
    // The listing's own buffer is the one that counts: a second would only copy.
    if (file_)
        std::setvbuf(file_, nullptr, _IONBF, 0);
}

TStringFile::~TStringFile() {
    if (file_)
        std::fclose(file_);
}
