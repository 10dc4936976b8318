#pragma once
// How any listing walks a selection: the records handed out in the selection's order, each asked
// for from memory well ahead of its line.

#include "directory/directory_store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The names of a listing lie all over their file, and the records of a sparse selection or of an
// order other than the file's all over theirs, and a line waits for both. Each is asked for well
// before its line needs it, so that the misses of many lines overlap instead of coming one after
// the other.
class TRecordFeed {
public:
    TRecordFeed(const TDirectoryStore& store, TRecordNumbers records)
        : records_(records), all_(store.Records().data()), names_(store.Names()) {}

    // Calls put with each record of the selection, in its order.
    template <class Put>
    void ForEach(Put&& put) {
        const std::size_t n = records_.size();
        if (records_.IsFileOrder()) {
            // The records come in the file's order, which the processor reads ahead by itself.
            for (std::size_t k = 0; k < n; ++k) {
                if (k + kNameAhead < n)
                    AskName(all_[k + kNameAhead]);
                put(all_[k]);
            }
            return;
        }
        // Elsewhere the records come a block at a time, copied out of the file ahead of their
        // lines: while one block is written, the records of the block after the next are asked
        // for, and those of the next block, come by then, are copied out and their names asked
        // for. Each asking is one tight loop over a block, so that the misses of its records, each
        // of which also misses the address translation, overlap; asked for a line at a time
        // between the lines' own work, they came nearly one after the other (the row of
        // `TRecordFeed` in bench/README.md measures the two ways).
        Ask(0);
        Ask(1);
        CopyOut(0);
        for (std::size_t b = 0; b * kBlock < n; ++b) {
            Ask(b + 2);
            CopyOut(b + 1);
            const std::size_t count = std::min(kBlock, n - b * kBlock);
            const TAddressRecord* block = copies_[b % 2].data();
            for (std::size_t k = 0; k < count; ++k)
                put(block[k]);
        }
    }

private:
    static constexpr std::size_t kNameAhead = 16;
    static constexpr std::size_t kBlock = 64;

    // Inlined: a function of prefetches alone counts for GCC as one without effects, and its calls
    // would be dropped.
    [[gnu::always_inline]] void AskName(const TAddressRecord& record) const {
        const auto offset = static_cast<std::uint32_t>(record.NameOffset);
        if (offset < names_.size())
            __builtin_prefetch(names_.data() + offset);
    }
    [[gnu::always_inline]] void Ask(std::size_t b) const {
        const std::size_t end = std::min((b + 1) * kBlock, records_.size());
        for (std::size_t k = b * kBlock; k < end; ++k) {
            const char* record = reinterpret_cast<const char*>(all_ + records_[k]);
            __builtin_prefetch(record);
            __builtin_prefetch(record + sizeof(TAddressRecord) - 1);  // a record may span two lines
        }
    }
    void CopyOut(std::size_t b) {
        const std::size_t end = std::min((b + 1) * kBlock, records_.size());
        TAddressRecord* to = copies_[b % 2].data();
        for (std::size_t k = b * kBlock; k < end; ++k) {
            *to = all_[records_[k]];
            AskName(*to++);
        }
    }

    TRecordNumbers records_;
    const TAddressRecord* all_;
    std::span<const char> names_;
    std::array<std::array<TAddressRecord, kBlock>, 2> copies_;
};
