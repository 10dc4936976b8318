#include "directory/big_array.h"

#include "directory/exceptions.h"
#include "directory/file_io.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The mapped files, for the SIGBUS handler: a file another program cuts short while it is mapped
// faults at the first touch of a page past its new end. The handler puts zero pages in place from
// there to the end of the mapping, so the touch reads zeros and the program goes on, as a read of
// the same file would have given zeros after its end. A fault anywhere else goes to the handler
// that was there before, or ends the program as it would have.
struct TGuardedRange {
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};  // 0: a free slot
};
// Sixteen stores of four files each (the records, the names and the two orders); a file beyond
// them is read, not mapped.
constexpr int kGuardedRanges = 64;
std::array<TGuardedRange, kGuardedRanges> gGuarded;
std::mutex gGuardedLock;  // between the slots' owners; the handler only reads
struct sigaction gPreviousBusHandler {};
const std::uintptr_t gPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
bool gHandlerInstalled = false;

void OnBusError(int signal, siginfo_t* info, void* context) {
    // Only a fault has an address: a SIGBUS another process sent holds none.
    const auto at = info->si_code > 0 ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
    for (const TGuardedRange& range : gGuarded) {
        const std::uintptr_t end = range.End.load(std::memory_order_acquire);
        const std::uintptr_t begin = range.Begin.load(std::memory_order_relaxed);
        if (end == 0 || at < begin || at >= end)
            continue;
        const std::uintptr_t page = at & ~(gPageSize - 1);
        if (::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
            return;  // the touch is made again and reads zeros
    }
    if (gPreviousBusHandler.sa_flags & SA_SIGINFO) {
        if (gPreviousBusHandler.sa_sigaction) {
            gPreviousBusHandler.sa_sigaction(signal, info, context);
            return;
        }
    } else if (gPreviousBusHandler.sa_handler != SIG_DFL && gPreviousBusHandler.sa_handler != SIG_IGN) {
        gPreviousBusHandler.sa_handler(signal);
        return;
    }
    // A fault comes again once the handler returns, and the default ends the program with it; a
    // signal that was sent is sent again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0)
        ::raise(signal);
}

// A slot for [begin, begin + bytes), or -1 when none is free or no handler can be had.
int Guard(void* begin, std::size_t bytes) {
    std::lock_guard lock(gGuardedLock);
    if (!gHandlerInstalled) {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        ::sigemptyset(&action.sa_mask);
        if (::sigaction(SIGBUS, &action, &gPreviousBusHandler) != 0)
            return -1;
        gHandlerInstalled = true;
    }
    const auto first = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t end = (first + bytes + gPageSize - 1) & ~(gPageSize - 1);
    for (int slot = 0; slot < kGuardedRanges; ++slot) {
        TGuardedRange& range = gGuarded[static_cast<std::size_t>(slot)];
        if (range.End.load(std::memory_order_relaxed) != 0)
            continue;
        range.Begin.store(first, std::memory_order_relaxed);
        range.End.store(end, std::memory_order_release);
        return slot;
    }
    return -1;
}

void Unguard(int slot) {
    if (slot < 0)
        return;
    std::lock_guard lock(gGuardedLock);
    gGuarded[static_cast<std::size_t>(slot)].End.store(0, std::memory_order_release);
}

// The file mapped at an address of a whole huge page: where the page cache holds the file in
// folios of a huge page, the kernel maps each with one entry, and a walk in an order other than the
// file's then costs a fraction of the misses of the translation cache. With TPagesIn::AtOnce every
// page is put in place at once: the pages of a file the page cache holds cost a table entry each
// instead of a fault each. Gives the address, or null.
void* MapAligned(int handle, std::size_t bytes, TPagesIn pagesIn) {
    const int flags = MAP_PRIVATE | (pagesIn == TPagesIn::AtOnce ? MAP_POPULATE : 0);
    if (bytes < kHugePage) {
        void* p = ::mmap(nullptr, bytes, PROT_READ, flags, handle, 0);
        return p == MAP_FAILED ? nullptr : p;
    }
    // A reservation a huge page longer, the file mapped over it from its first aligned address,
    // and the two ends of the reservation given back.
    const std::size_t reserved = bytes + kHugePage;
    void* room = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return nullptr;
    const auto begin = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    void* p = ::mmap(reinterpret_cast<void*>(aligned), bytes, PROT_READ, flags | MAP_FIXED, handle, 0);
    if (p == MAP_FAILED) {
        ::munmap(room, reserved);
        return nullptr;
    }
    const std::uintptr_t end = aligned + ((bytes + gPageSize - 1) & ~(gPageSize - 1));
    if (aligned > begin)
        ::munmap(room, aligned - begin);
    if (begin + reserved > end)
        ::munmap(reinterpret_cast<void*>(end), begin + reserved - end);
    return p;
}

}  // namespace

TRawPages::TRawPages(std::size_t bytes) {
    if (bytes == 0)
        return;
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        ThrowOutOfMemory();
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage)
        ::madvise(p, bytes, MADV_HUGEPAGE);
#endif
    data_ = p;
    bytes_ = bytes;
}

TRawPages TRawPages::MapFile(int handle, std::size_t bytes, TPagesIn pagesIn) {
    TRawPages pages;
    if (handle < 0 || bytes == 0)
        return pages;
    void* p = MapAligned(handle, bytes, pagesIn);
    if (!p)
        return pages;
    const int guard = Guard(p, bytes);
    if (guard < 0) {
        ::munmap(p, bytes);
        return pages;
    }
    pages.data_ = p;
    pages.bytes_ = bytes;
    pages.guard_ = guard;
    return pages;
}

void TRawPages::Shrink(std::size_t bytes) {
    if (bytes >= bytes_ || guard_ >= 0)
        return;
    if (bytes == 0) {
        *this = TRawPages();
        return;
    }
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t keep = (bytes + page - 1) / page * page;
    if (keep < bytes_)
        ::munmap(static_cast<char*>(data_) + keep, bytes_ - keep);
    bytes_ = bytes;
}

void TRawPages::Free() {
    // The slot first: once unmapped, the addresses may be mapped again by anyone.
    Unguard(std::exchange(guard_, -1));
    if (data_)
        ::munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
}

TRawPages::~TRawPages() { Free(); }

TRawPages& TRawPages::operator=(TRawPages&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        guard_ = std::exchange(other.guard_, -1);
    }
    return *this;
}

void PagesNotNeededNow(const void* data, std::size_t bytes) {
    if (!data || bytes == 0)
        return;
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t last = first + bytes;
    // The slots name the mapped files alone; the lock keeps a slot's mapping from being let go
    // meanwhile (its owner takes the lock to free the slot before it unmaps).
    std::lock_guard lock(gGuardedLock);
    for (const TGuardedRange& range : gGuarded) {
        const std::uintptr_t end = range.End.load(std::memory_order_relaxed);
        const std::uintptr_t begin = range.Begin.load(std::memory_order_relaxed);
        if (end == 0 || last <= begin || first >= end)
            continue;
        const std::uintptr_t from = std::max(first, begin) & ~(gPageSize - 1);
        const std::uintptr_t to = std::min((last + gPageSize - 1) & ~(gPageSize - 1), end);
        // A private read-only mapping holds no page of its own but the zero pages of a file cut
        // short (OnBusError), which read as zeros again: only the process's entries go, never bytes.
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
}

void ReadPages(int handle, void* data, std::size_t bytes) {
    (void)FileRead(handle, data, bytes);  // a short read leaves zero bytes, as a short file reads
}
