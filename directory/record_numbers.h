#pragma once
// A run of record numbers read like an array: the entries of a table, or, without a table, the
// record numbers 0 to size - 1 in file order. The file order is the one a directory starts in and
// the one that lists everything, and as a table it would cost 4 bytes a record for nothing.
// A table with a bound is an order mapped from its index file: its entries were all below the bound
// when it was read, but the file can be written over while it is mapped, so an entry is checked
// again as it is read, and one that no longer names a record reads as record 0.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

// An entry of an order as a record number of a directory of records records: one that names no
// record (a mapped index file written over since its check) reads as record 0. The entry is taken
// by value, so the check and the use see the same one.
inline std::int32_t RecordOrZero(std::int32_t entry, std::uint32_t records) {
    return static_cast<std::uint32_t>(entry) < records ? entry : 0;
}

class TRecordNumbers {
public:
    // No bound: the entries of a table the program filled itself.
    static constexpr std::uint32_t kNoBound = UINT32_MAX;

    // Entries by value: with no table behind them there is nothing to point at, so it is a
    // random-access iterator of C++20 and, as the older rules count, an input iterator.
    class Iterator {
    public:
        using iterator_concept = std::random_access_iterator_tag;
        using iterator_category = std::input_iterator_tag;
        using value_type = std::int32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::int32_t;

        Iterator() = default;
        Iterator(const std::int32_t* table, std::uint32_t bound, std::size_t at)
            : table_(table), bound_(bound), at_(at) {}
        std::int32_t operator*() const { return Entry(table_, bound_, at_); }
        std::int32_t operator[](difference_type k) const {
            return Entry(table_, bound_, at_ + static_cast<std::size_t>(k));
        }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++at_;
            return old;
        }
        Iterator& operator--() {
            --at_;
            return *this;
        }
        Iterator operator--(int) {
            Iterator old = *this;
            --at_;
            return old;
        }
        Iterator& operator+=(difference_type k) {
            at_ += static_cast<std::size_t>(k);
            return *this;
        }
        Iterator& operator-=(difference_type k) {
            at_ -= static_cast<std::size_t>(k);
            return *this;
        }
        friend Iterator operator+(Iterator i, difference_type k) { return i += k; }
        friend Iterator operator+(difference_type k, Iterator i) { return i += k; }
        friend Iterator operator-(Iterator i, difference_type k) { return i -= k; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

    private:
        const std::int32_t* table_ = nullptr;
        std::uint32_t bound_ = kNoBound;
        std::size_t at_ = 0;
    };

    TRecordNumbers() = default;
    // The entries of table, which must outlive the view; an entry not below bound reads as 0.
    TRecordNumbers(std::span<const std::int32_t> table, std::uint32_t bound = kNoBound)
        : table_(table.data()), bound_(bound), size_(table.size()) {}
    // The record numbers 0 to count - 1.
    static TRecordNumbers FileOrder(std::size_t count) {
        TRecordNumbers numbers;
        numbers.size_ = count;
        return numbers;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Entry i, 0 <= i < size().
    std::int32_t operator[](std::size_t i) const { return Entry(table_, bound_, i); }
    Iterator begin() const { return {table_, bound_, 0}; }
    Iterator end() const { return {table_, bound_, size_}; }
    // True when the entries are the file order's and no table stands behind them.
    bool IsFileOrder() const { return table_ == nullptr; }
    // The table behind the entries, as they stand in it (unchecked against the bound); empty for
    // the file order.
    std::span<const std::int32_t> Table() const {
        return table_ ? std::span(table_, size_) : std::span<const std::int32_t>();
    }
    std::uint32_t Bound() const { return bound_; }

private:
    static std::int32_t Entry(const std::int32_t* table, std::uint32_t bound, std::size_t i) {
        if (!table)
            return static_cast<std::int32_t>(i);
        return RecordOrZero(table[i], bound);
    }
    const std::int32_t* table_ = nullptr;
    std::uint32_t bound_ = kNoBound;
    std::size_t size_ = 0;
};

static_assert(std::random_access_iterator<TRecordNumbers::Iterator>);
