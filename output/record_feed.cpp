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
    TAddressRecord* slot = ring_.get() + (s % kSlots) * kSlot;
    std::atomic<std::uint32_t>& ready = ready_[s % kSlots];
    if (ready.load(std::memory_order_acquire) == s + 1)
        return slot;
    // Every slot before s is taken, so s is the next to be copied or is being copied. Not yet
    // begun (the copier has no processor on a busy machine, say), it is copied here: the writer
    // never waits for a copier that does not run.
    std::uint32_t next = s;
    if (next_.compare_exchange_strong(next, s + 1)) {
        Copy(s);
        return slot;
    }
    // Begun: its end is near.
    for (std::uint32_t now = ready.load(std::memory_order_acquire); now != s + 1;
         now = ready.load(std::memory_order_acquire)) {
        writerWaits_.store(true);
        now = ready.load();
        if (now != s + 1)
            ready.wait(now);
        writerWaits_.store(false, std::memory_order_relaxed);
    }
    return slot;
}

void TRecordGatherer::Done(std::uint32_t s) { emptied_.store(s + 1, std::memory_order_release); }

void TRecordGatherer::Copy(std::uint32_t s) {
    const std::size_t n = records_.size();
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
}

void TRecordGatherer::Run() {
    while (!stop_.load(std::memory_order_relaxed)) {
        std::uint32_t s = next_.load();
        if (s >= slots_)
            return;
        // A full ring: a nap, and a look again. The copier is the faster of the two, so this is
        // its usual state; being woken by the writer instead would cost the writer a system call.
        if (s - emptied_.load(std::memory_order_acquire) >= kSlots) {
            std::this_thread::sleep_for(kNap);
            continue;
        }
        if (!next_.compare_exchange_strong(s, s + 1))
            continue;  // the writer took this slot itself
        Copy(s);
        std::atomic<std::uint32_t>& ready = ready_[s % kSlots];
        ready.store(s + 1);
        if (writerWaits_.load())
            ready.notify_one();
    }
}
