#pragma once
// The selection the grid shows: record numbers in the order that was current at the search.

#include "directory/big_array.h"
#include "directory/record_numbers.h"

#include <cstdint>
#include <memory>
#include <span>

class TChoice {
public:
    // Replaces the selection with an array already built at its exact size.
    void Assign(TBigArray<std::int32_t>&& items);
    // Replaces the selection with the record numbers 0 to count - 1: every record in the file
    // order, which needs no array.
    void AssignFileOrder(std::int32_t count);
    // Replaces the selection with every position of an order read from an index file: the
    // store's own table, shared. The store makes itself a new table before it changes the order
    // while a selection holds the old one, so the selection keeps its records.
    void AssignOrder(std::shared_ptr<const TBigArray<std::int32_t>> order);
    // The record number at index, or -1 when index is below 0 or not below the count.
    // A shared order may be an index file mapped (TDirectoryStore::Order): its entries are
    // checked as they are read, one not below the count read as record 0.
    std::int32_t Get(std::int32_t index) const {
        if (index < 0 || index >= count_)
            return -1;
        return Items()[static_cast<std::size_t>(index)];
    }
    std::int32_t GetCount() const { return count_; }
    TRecordNumbers Items() const {
        return table_
                   ? TRecordNumbers(std::span(table_, static_cast<std::size_t>(count_)),
                                    shared_ ? static_cast<std::uint32_t>(count_) : TRecordNumbers::kNoBound)
                   : TRecordNumbers::FileOrder(static_cast<std::size_t>(count_));
    }

private:
    TBigArray<std::int32_t> items_;
    std::shared_ptr<const TBigArray<std::int32_t>> shared_;
    // The entries: those of items_ or shared_, or none for the file order (or an empty selection).
    const std::int32_t* table_ = nullptr;
    std::int32_t count_ = 0;
};
