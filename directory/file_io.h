#pragma once
// The file routines of the run-time layer. None of them throws: a failure gives -1, and a handle
// that failed to open reads nothing, seeks nowhere and closes quietly.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int fmOpenRead = 0;
constexpr int soFromBeginning = 0;
constexpr int soFromEnd = 2;

// Opens an existing regular file for reading; never creates one. Anything that is not a regular
// file (a folder, a FIFO, a device) counts as "cannot be opened", so a load never blocks or reads
// an endless stream. Returns a handle, or -1.
int FileOpen(const std::string& fileName, int mode);
// The same for a name relative to an open folder (AT_FDCWD: the current directory).
int FileOpenAt(int folder, const char* name);

// Origin 0 moves to offset from the start, origin 2 to offset from the end; returns the new
// position (with offset 0 and origin 2, the file's size), or -1.
std::int64_t FileSeek(int handle, std::int64_t offset, int origin);

// Reads up to count bytes from the current position; returns how many were read, or -1.
// Bytes of the buffer beyond those read are left as they were.
std::int64_t FileRead(int handle, void* buffer, std::size_t count);

void FileClose(int handle);

// Closes its handle on every way out of a scope.
class TFileHandle {
public:
    TFileHandle(const std::string& fileName, int mode) : handle_(FileOpen(fileName, mode)) {}
    // Takes over a handle already opened (or -1).
    explicit TFileHandle(int handle) : handle_(handle) {}
    ~TFileHandle() { FileClose(handle_); }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    bool IsOpen() const { return handle_ >= 0; }
    int Get() const { return handle_; }
    // The size through a seek to the end and back to the start, as the loaders take it; -1 on failure.
    std::int64_t Size() const;

private:
    int handle_;
};
