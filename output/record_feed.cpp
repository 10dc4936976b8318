#include "output/record_feed.h"

#include <chrono>
#include <system_error>

TRecordGatherer::TRecordGatherer(const TAddressRecord* all, TRecordNumbers records)
    : all_(all), records_(records), slots_(static_cast<std::uint32_t>((records.size() + kSlot - 1) / kSlot)),
      ring_(new TAddressRecord[kSlot * kSlots]) {}

TRecordGatherer::~TRecordGatherer() {
    if (!thread_.joinable())
        return;
    // A writer that stops early (an exception from a line) ends the copier at its next look.
    stop_.store(true);
    thread_.join();
}

bool TRecordGatherer::Start() {
    try {
        thread_ = std::thread([this] { Run(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

const TAddressRecord* TRecordGatherer::Wait(std::uint32_t s) {
    std::uint32_t filled = filled_.load(std::memory_order_acquire);
    while (filled <= s) {
        writerWaits_.store(true);
        filled = filled_.load();
        if (filled <= s)
            filled_.wait(filled);
        writerWaits_.store(false, std::memory_order_relaxed);
        filled = filled_.load(std::memory_order_acquire);
    }
    return ring_.get() + (s % kSlots) * kSlot;
}

void TRecordGatherer::Done(std::uint32_t s) { emptied_.store(s + 1, std::memory_order_release); }

void TRecordGatherer::Run() {
    const std::size_t n = records_.size();
    for (std::uint32_t s = 0; s < slots_ && !stop_.load(std::memory_order_relaxed); ++s) {
        // A full ring: a nap, and a look again. The copier is the faster of the two, so this is
        // its usual state; being woken by the writer instead would cost the writer a system call.
        while (s - emptied_.load(std::memory_order_acquire) >= kSlots) {
            if (stop_.load(std::memory_order_relaxed))
                return;
            std::this_thread::sleep_for(kNap);
        }
        TAddressRecord* to = ring_.get() + (s % kSlots) * kSlot;
        const std::size_t end = std::min(n, (s + std::size_t{1}) * kSlot);
        for (std::size_t k = s * kSlot; k < end; ++k) {
            if (k + kAhead < n) {
                const char* ahead = reinterpret_cast<const char*>(all_ + records_[k + kAhead]);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + sizeof(TAddressRecord) - 1);  // a record may span two lines
            }
            *to++ = all_[records_[k]];
        }
        filled_.store(s + 1);
        if (writerWaits_.load())
            filled_.notify_one();
    }
}
