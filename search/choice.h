#pragma once
// The selection the grid shows: record numbers in the order that was current at the search.

#include "directory/big_array.h"
#include "directory/record_numbers.h"

#include <cstdint>
#include <span>

class TChoice {
public:
    // Replaces the selection with an array already built at its exact size.
    void Assign(TBigArray<std::int32_t>&& items);
    // Replaces the selection with the record numbers 0 to count - 1: every record in the file
    // order, which needs no array.
    void AssignFileOrder(std::int32_t count);
    // The record number at index, or -1 when index is below 0 or not below the count.
    std::int32_t Get(std::int32_t index) const {
        if (index < 0 || index >= count_)
            return -1;
        return (items_.Size() == 0) ? index : items_[static_cast<std::size_t>(index)];
    }
    std::int32_t GetCount() const { return count_; }
    TRecordNumbers Items() const {
        return (items_.Size() == 0) ? TRecordNumbers::FileOrder(static_cast<std::size_t>(count_))
                              : TRecordNumbers(items_.Span());
    }

private:
    TBigArray<std::int32_t> items_;  // empty when the selection is the file order (or nothing)
    std::int32_t count_ = 0;
};
