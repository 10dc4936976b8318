#include "directory/file_io.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int FileOpen(const std::string& fileName, int mode) {
    if (mode != fmOpenRead || fileName.empty())
        return -1;
    return FileOpenAt(AT_FDCWD, fileName.c_str());
}

int FileOpenAt(int folder, const char* name) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is refused just below.
    int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

std::int64_t FileSeek(int handle, std::int64_t offset, int origin) {
    if (handle < 0)
        return -1;
    int whence;
    switch (origin) {
    case soFromBeginning: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case soFromEnd: whence = SEEK_END; break;
    default: return -1;
    }
    off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<std::int64_t>(pos);
}

std::int64_t FileRead(int handle, void* buffer, std::size_t count) {
    if (handle < 0)
        return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    // One request may come back short (the kernel caps a single read near 2 GiB); keep going to the
    // end of the file or of the request.
    while (done < count) {
        std::size_t chunk = count - done;
        if (chunk > (std::size_t{1} << 30))
            chunk = std::size_t{1} << 30;
        ssize_t got = ::read(handle, out + done, chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? static_cast<std::int64_t>(done) : -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

void FileClose(int handle) {
    if (handle >= 0)
        ::close(handle);
}

std::int64_t TFileHandle::Size() const {
    std::int64_t size = FileSeek(handle_, 0, soFromEnd);
    if (FileSeek(handle_, 0, soFromBeginning) != 0)
        return -1;
    return size;
}
