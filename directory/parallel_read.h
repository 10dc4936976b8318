#pragma once
// Filling the directory's big arrays on several processor cores at once. Most of the cost of a
// load is not the copy but the fresh pages the copy lands in (the system clears each one, and on a
// virtual machine the host first has to back it); pieces of one array filled side by side take
// that cost in parallel. The pieces never overlap and every worker has ended when a call returns,
// so the store is built and then used on one thread, as before.

#include <cstddef>
#include <cstdint>
#include <functional>

// Runs body(begin, end) over 0 to count, in pieces of at least minPiece (a multiple of align, the
// last one excepted) on up to a few threads, the calling one among them. A thread that cannot be
// started, or memory for the threads that cannot be had, leaves the work to the calling thread;
// nothing is thrown but what body throws (and body must not throw on another thread).
void ForEachPiece(std::size_t count, std::size_t minPiece, std::size_t align,
                  const std::function<void(std::size_t begin, std::size_t end)>& body);

// Reads the first count bytes of an open file into buffer, whatever the file position, the pieces
// side by side. Gives the number of bytes read in all (fewer when the file is shorter: the bytes of
// buffer beyond the file stay as they were), or -1 when nothing could be read.
std::int64_t ReadInPieces(int handle, void* buffer, std::size_t count);
