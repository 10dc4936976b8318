#pragma once
// An owned, fixed-size array for the directory's big tables (records, names, orders, selection).
// It comes straight from the kernel as fresh zeroed pages, asks for transparent huge pages where
// the system has them (page faults are most of the cost of filling hundreds of megabytes), and goes
// back to the kernel whole when released, so a freed table never lingers in the heap. An array of
// a data file's bytes is the file itself, mapped read-only: the page cache already holds them, and
// a copy would clear and fill as many fresh pages again.

#include "directory/exceptions.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

// How a mapped file's pages come into the program: all of them when it is mapped, or each where it
// is first read (the kernel then maps the pages the page cache holds around it, 64 KB a fault).
enum class TPagesIn { AtOnce, OnFirstRead };

class TRawPages {
public:
    TRawPages() = default;
    // Throws EOutOfMemory when the pages cannot be had.
    explicit TRawPages(std::size_t bytes);
    ~TRawPages();
    TRawPages(TRawPages&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)),
          guard_(std::exchange(other.guard_, -1)) {}
    TRawPages& operator=(TRawPages&& other) noexcept;
    TRawPages(const TRawPages&) = delete;
    TRawPages& operator=(const TRawPages&) = delete;

    // The first bytes of the open regular file handle, mapped read-only, its pages in place at once
    // or as they are first read; empty when they cannot be mapped (the caller reads them instead).
    // A file cut short while it is mapped reads as zero bytes from its new end on, as a read of a
    // file cut short leaves them, instead of ending the program with SIGBUS.
    static TRawPages MapFile(int handle, std::size_t bytes, TPagesIn pagesIn = TPagesIn::AtOnce);

    void* Data() const { return data_; }
    // Keeps the first bytes and gives the whole pages beyond them back to the system (a mapped
    // file keeps its mapping whole).
    void Shrink(std::size_t bytes);

private:
    void Free();

    void* data_ = nullptr;
    std::size_t bytes_ = 0;
    int guard_ = -1;  // the slot that turns a fault past the end of a shrunk file into zero pages
};

// Reads up to bytes from the handle's position into data; a short file leaves the rest as it was.
void ReadPages(int handle, void* data, std::size_t bytes);

// These pages are not needed now: where [data, data + bytes) is a mapped file's (MapFile), the
// process lets go of its hold on the pages around it, whole pages, the first and last it touches
// included. Their bytes stay the file's: a later read brings them in again from the page cache, as
// the first read did, and until then they are not counted in the process's memory. Safe beside
// other threads reading the same pages (they bring them in again). Memory that is not a mapped
// file's is left as it is: its pages hold the only copy of its bytes.
void PagesNotNeededNow(const void* data, std::size_t bytes);

// The bytes a pass made once (ReadOnce) holds in memory at a time.
inline constexpr std::size_t kOnceWindowBytes = std::size_t{8} << 20;

// A pass made once over items, such as a check or a hash at the load: visit is called with the
// items a window at a time, in order, and each window's pages are let go after it
// (PagesNotNeededNow), so that a pass over a mapped file leaves none of it behind in the process.
template <class T, class Visit>
void ReadOnce(std::span<const T> items, Visit&& visit) {
    constexpr std::size_t kWindow = kOnceWindowBytes / sizeof(T) > 0 ? kOnceWindowBytes / sizeof(T) : 1;
    for (std::size_t first = 0; first < items.size(); first += kWindow) {
        const std::span<const T> window = items.subspan(first, std::min(kWindow, items.size() - first));
        visit(window);
        PagesNotNeededNow(window.data(), window.size_bytes());
    }
}

template <class T>
class TBigArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    TBigArray() = default;
    // n zero-filled elements; throws EOutOfMemory.
    explicit TBigArray(std::size_t n) : pages_(Checked(n) * sizeof(T)), size_(n) {}
    // The first n elements of the open file handle, read from its start: the file mapped, or read
    // into fresh pages where it cannot be; elements a short file does not reach are zero. Never
    // written through: a mapped array is read-only. Throws EOutOfMemory.
    static TBigArray FromFile(int handle, std::size_t n, TPagesIn pagesIn = TPagesIn::AtOnce) {
        TBigArray array;
        array.pages_ = TRawPages::MapFile(handle, Checked(n) * sizeof(T), pagesIn);
        if (n > 0 && !array.pages_.Data()) {
            array = TBigArray(n);
            ReadPages(handle, array.Data(), n * sizeof(T));
        }
        array.size_ = n;
        return array;
    }

    // The first n elements of the open file handle, mapped read-only with their pages in place;
    // empty when they cannot be mapped.
    static TBigArray MapOf(int handle, std::size_t n) {
        TBigArray array;
        array.pages_ = TRawPages::MapFile(handle, Checked(n) * sizeof(T));
        if (array.pages_.Data())
            array.size_ = n;
        return array;
    }

    std::size_t Size() const { return size_; }
    T* Data() { return static_cast<T*>(pages_.Data()); }
    const T* Data() const { return static_cast<const T*>(pages_.Data()); }
    T& operator[](std::size_t i) { return Data()[i]; }
    const T& operator[](std::size_t i) const { return Data()[i]; }
    std::span<T> Span() { return {Data(), size_}; }
    std::span<const T> Span() const { return {Data(), size_}; }
    void Reset() { *this = TBigArray(); }
    // Keeps the first n elements (n not above Size()); the memory beyond goes back to the system.
    // An array of a size known only after it is filled is allocated at its most and then cut:
    // pages never written cost nothing.
    void Shrink(std::size_t n) {
        if (n < size_) {
            pages_.Shrink(n * sizeof(T));
            size_ = n;
        }
    }

private:
    static std::size_t Checked(std::size_t n);
    TRawPages pages_;
    std::size_t size_ = 0;
};

template <class T>
std::size_t TBigArray<T>::Checked(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T))
        ThrowOutOfMemory();
    return n;
}
