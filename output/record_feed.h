#pragma once
// How any listing walks a selection: the records handed out in the selection's order, each asked
// for from memory well ahead of its line, or copied on a thread of their own.

#include "directory/directory_store.h"
#include "output/listing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>

// The records of a selection copied out of the file in the selection's order by a thread of its
// own, a slot of kSlot positions at a time into a ring of kSlots slots, while the calling thread
// writes the lines of the slots copied before; a slot the copier has not begun when the writer
// needs it the writer copies itself. A position's record lies anywhere in the file, and
// its read, a miss of the cache and of the address translation, is all the walk costs beyond the
// file order's; on a thread of their own those misses overlap the lines' work instead of adding to
// it.
class TRecordGatherer {
public:
    static constexpr std::size_t kSlot = 4096;
    static constexpr std::uint32_t kSlots = 8;

    TRecordGatherer(const TAddressRecord* all, TRecordNumbers records);
    ~TRecordGatherer();
    TRecordGatherer(const TRecordGatherer&) = delete;
    TRecordGatherer& operator=(const TRecordGatherer&) = delete;

    // Starts the copying thread; false when no thread could be started.
    bool Start();
    // The slots that hold the selection, the last one maybe in part.
    std::uint32_t Slots() const { return slots_; }
    // The records of slot s once they are copied: those of positions s * kSlot on. Slots are taken
    // in turn, each handed back with Done before the next is asked for.
    const TAddressRecord* Wait(std::uint32_t s);
    void Done(std::uint32_t s);

private:
    // The copying thread naps while the ring is full, and looks again: a nap is a small part of
    // the time the writer takes for the ring, so the ring does not run dry while the copier keeps
    // up. Woken by the writer instead, it would cost the writer, the slower of the two, a system
    // call at every wake-up.
    static constexpr std::chrono::microseconds kNap{100};
    // How many positions ahead of its copy a record is asked for.
    static constexpr std::size_t kAhead = 64;

    void Run();
    // Copies the records of slot s into its place in the ring.
    void Copy(std::uint32_t s);

    const TAddressRecord* all_;
    TRecordNumbers records_;
    std::uint32_t slots_;
    std::unique_ptr<TAddressRecord[]> ring_;
    // The next slot to be copied, by whichever side takes it first; the slots taken by the writer,
    // counted from the first; and for each place in the ring, 1 + the slot copied there last. A
    // writer sleeping on a place says so first, so that the copier wakes it only then.
    std::atomic<std::uint32_t> next_{0};
    std::atomic<std::uint32_t> emptied_{0};
    std::array<std::atomic<std::uint32_t>, kSlots> ready_{};
    std::atomic<bool> writerWaits_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The names of a listing lie all over their file, and the records of a sparse selection or of an
// order other than the file's all over theirs, and a line waits for both. Each is asked for well
// before its line needs it, so that the misses of many lines overlap instead of coming one after
// the other.
class TRecordFeed {
public:
    // Several: a long selection in another order than the file's is copied on a thread of its
    // own (TRecordGatherer); One: everything on the calling thread.
    TRecordFeed(const TDirectoryStore& store, TRecordNumbers records, TListingThreads threads)
        : records_(records), all_(store.Records().data()), names_(store.Names()), threads_(threads) {}

    // The least positions copied on a thread of their own: below, the thread's start and join
    // weigh more than the misses it takes over.
    static constexpr std::size_t kGatheredFrom = std::size_t{1} << 16;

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
        if (threads_ == TListingThreads::Several && n >= kGatheredFrom && ForEachGathered(put))
            return;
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

    // The walk with the records copied on their own thread; false, with nothing put, when no
    // thread could be started.
    template <class Put>
    bool ForEachGathered(Put& put) {
        TRecordGatherer gatherer(all_, records_);
        if (!gatherer.Start())
            return false;
        const std::size_t n = records_.size();
        for (std::uint32_t s = 0; s < gatherer.Slots(); ++s) {
            const TAddressRecord* slot = gatherer.Wait(s);
            const std::size_t count = std::min(TRecordGatherer::kSlot, n - s * TRecordGatherer::kSlot);
            for (std::size_t k = 0; k < std::min(kNameAhead, count); ++k)
                AskName(slot[k]);
            for (std::size_t k = 0; k < count; ++k) {
                if (k + kNameAhead < count)
                    AskName(slot[k + kNameAhead]);
                put(slot[k]);
            }
            gatherer.Done(s);
        }
        return true;
    }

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
    TListingThreads threads_;
    std::array<std::array<TAddressRecord, kBlock>, 2> copies_;
};
