#pragma once
// The name search over the whole names image at once. Reading each record's name on its own jumps
// about the names at the records' offsets; instead the text sought is found everywhere in the names
// in one front-to-back pass, and each record is then decided from its NameOffset alone.
//
// A record's name is the run from its offset up to the next NUL (or the end of the names); it holds
// the text when the first place the text occurs at or after the offset comes before that NUL. So
// the offsets whose names hold the text form ranges: for each run of bytes between two NULs in which
// the text occurs, every offset from the run's first byte up to the text's last start in it. They are
// marked in a map of one bit per offset, with a summary of a bit per 16 offsets in front of it: a
// record costs a bit test or two, wherever its offset points, and no look at its name.

#include "search/criteria.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The offsets from First to Last, both in, whose names hold a text.
struct TNameRange {
    std::uint32_t First;
    std::uint32_t Last;
};

// Every range of offsets whose names hold the test's text, front to back, none overlapping: the
// places of the text in one pass over names, without a map of the offsets. None when the test
// takes no name.
std::vector<TNameRange> NameRanges(std::span<const char> names, const TNameTest& test);

class TNameHits {
public:
    // Finds every place where the test's text occurs in names; a text the test takes in no name
    // marks nothing.
    TNameHits(std::span<const char> names, const TNameTest& test);

    // True when no offset can hold the text: the text is nowhere in the names.
    bool None() const { return !any_; }
    // Whether the name at offset holds the text, exactly as a search of that one name would tell:
    // an offset outside the names is an empty name, and a name without its NUL runs to the end.
    bool Holds(std::int32_t offset) const {
        // Past the names: the bit after the last offset, which is never set.
        const std::uint32_t o =
            static_cast<std::uint32_t>(offset) < size_ ? static_cast<std::uint32_t>(offset) : size_;
        // Most offsets lie where no name holds the text; the summary, small enough to stay in the
        // nearest cache while the records stream past, tells so without a look at the map.
        if (!((summary_[o >> (kSpanShift + 6)] >> ((o >> kSpanShift) & 63)) & 1))
            return false;
        return (bits_[o >> 6] >> (o & 63)) & 1;
    }

private:
    void Mark(std::size_t first, std::size_t last);

    // One bit per offset, and one more for every offset beyond: set where the name holds the text.
    std::vector<std::uint64_t> bits_;
    // One bit per span of 1 << kSpanShift offsets: set when an offset of the span holds the text.
    static constexpr unsigned kSpanShift = 4;
    std::vector<std::uint64_t> summary_;
    std::uint32_t size_ = 0;  // the offsets that can name a byte of the names
    bool any_ = false;
};
