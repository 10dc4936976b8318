#pragma once
// An owned, fixed-size array for the directory's big tables (records, names, orders, selection).
// It comes straight from the kernel as fresh zeroed pages, asks for transparent huge pages where
// the system has them (page faults are most of the cost of filling hundreds of megabytes), and goes
// back to the kernel whole when released, so a freed table never lingers in the heap.

#include "directory/exceptions.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

class TRawPages {
public:
    TRawPages() = default;
    // Throws EOutOfMemory when the pages cannot be had.
    explicit TRawPages(std::size_t bytes);
    ~TRawPages();
    TRawPages(TRawPages&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
    TRawPages& operator=(TRawPages&& other) noexcept;
    TRawPages(const TRawPages&) = delete;
    TRawPages& operator=(const TRawPages&) = delete;

    void* Data() const { return data_; }
    // Keeps the first bytes and gives the whole pages beyond them back to the system.
    void Shrink(std::size_t bytes);

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

template <class T>
class TBigArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    TBigArray() = default;
    // n zero-filled elements; throws EOutOfMemory.
    explicit TBigArray(std::size_t n) : pages_(Checked(n) * sizeof(T)), size_(n) {}

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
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
