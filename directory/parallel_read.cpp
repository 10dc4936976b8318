#include "directory/parallel_read.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// More threads than this only wait on one another in the kernel's page allocator.
constexpr unsigned kMaxWorkers = 4;
// A piece starts on a huge-page boundary of the array, so no two threads clear the same page.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a piece is not worth a thread.
constexpr std::size_t kMinReadPiece = std::size_t{16} << 20;

}  // namespace

void ForEachPiece(std::size_t count, std::size_t minPiece, std::size_t align,
                  const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0)
        return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t byCount = count / std::max<std::size_t>(minPiece, 1);
    const auto workers = static_cast<unsigned>(std::clamp<std::size_t>(byCount, 1, std::min(cores, kMaxWorkers)));
    if (workers == 1) {
        body(0, count);
        return;
    }
    std::size_t piece = (count + workers - 1) / workers;
    if (align > 1)
        piece = (piece + align - 1) / align * align;
    std::vector<std::thread> threads;
    std::vector<std::pair<std::size_t, std::size_t>> leftOver;
    try {
        // Room for every piece first: nothing below may fail once a thread runs.
        threads.reserve(workers);
        leftOver.reserve(workers);
    } catch (const std::bad_alloc&) {
        body(0, count);
        return;
    }
    for (std::size_t begin = piece; begin < count; begin += piece) {
        const std::size_t end = std::min(count, begin + piece);
        try {
            threads.emplace_back([&body, begin, end] { body(begin, end); });
        } catch (const std::system_error&) {
            leftOver.emplace_back(begin, end);
        }
    }
    body(0, std::min(piece, count));
    for (const auto& [begin, end] : leftOver)
        body(begin, end);
    for (std::thread& t : threads)
        t.join();
}

std::int64_t ReadInPieces(int handle, void* buffer, std::size_t count) {
    if (handle < 0)
        return -1;
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> failed{false};
    auto* out = static_cast<char*>(buffer);
    ForEachPiece(count, kMinReadPiece, kHugePage, [&](std::size_t begin, std::size_t end) {
        std::size_t at = begin;
        while (at < end) {
            // One request may come back short (the kernel caps one read near 2 GiB); go on to the
            // end of the piece or of the file.
            const std::size_t chunk = std::min(end - at, std::size_t{1} << 30);
            const ssize_t got = ::pread(handle, out + at, chunk, static_cast<off_t>(at));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                failed = true;
                break;
            }
            if (got == 0)
                break;
            at += static_cast<std::size_t>(got);
        }
        total += static_cast<std::int64_t>(at - begin);
    });
    return total == 0 && failed ? -1 : total.load();
}
