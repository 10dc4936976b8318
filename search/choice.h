#pragma once
// The selection the grid shows: record numbers in the order that was current at the search.

#include "directory/big_array.h"

#include <cstdint>
#include <span>

class TChoice {
public:
    // Replaces the selection with an array already built at its exact size.
    void Assign(TBigArray<std::int32_t>&& items);
    // The record number at index, or -1 when index is below 0 or not below the count.
    std::int32_t Get(std::int32_t index) const {
        return index < 0 || index >= count_ ? -1 : items_[static_cast<std::size_t>(index)];
    }
    std::int32_t GetCount() const { return count_; }
    std::span<const std::int32_t> Items() const { return items_.Span(); }

private:
    TBigArray<std::int32_t> items_;
    std::int32_t count_ = 0;
};
