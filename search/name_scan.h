#pragma once
// The name search over the whole names image at once. Reading each record's name on its own jumps
// about the names at the records' offsets; instead the text sought is found everywhere in the names
// in one front-to-back pass, and each record is then decided from its NameOffset alone.
//
// A record's name is the run from its offset up to the next NUL (or the end of the names); it holds
// the text when the first place the text occurs at or after the offset comes before that NUL. So
// the offsets whose names hold the text form ranges: for each run of bytes between two NULs in which
// the text occurs, every offset from the run's first byte up to the text's last start in it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class TNameHits {
public:
    // Finds every place where text occurs in names. text must not be empty.
    TNameHits(std::span<const char> names, std::string_view text);

    // True when no offset can hold the text: the text is nowhere in the names.
    bool None() const { return ranges_.size() == 1; }
    // Whether the name at offset holds the text, exactly as a search of that one name would tell:
    // an offset outside the names is an empty name, and a name without its NUL runs to the end.
    bool Holds(std::int32_t offset) const {
        const auto o = static_cast<std::uint32_t>(offset);
        if (o >= size_)
            return false;
        const Range* r = &ranges_[firstInBlock_[o >> kBlockShift]];
        if (r->Last < o)
            r = Seek(r, o);
        return r->First <= o;
    }

private:
    // Offsets First to Last, both included, hold the text. Sorted and disjoint, closed by a range
    // that starts beyond every offset, so a lookup always finds one whose Last is not below it.
    struct Range {
        std::uint32_t First;
        std::uint32_t Last;
    };
    static constexpr unsigned kBlockShift = 10;

    void Add(std::size_t first, std::size_t last);
    const Range* Seek(const Range* from, std::uint32_t offset) const;

    std::vector<Range> ranges_;
    // For each block of 1 << kBlockShift offsets, the first range that ends in it or later.
    std::vector<std::uint32_t> firstInBlock_;
    std::uint32_t size_ = 0;  // the offsets that can name a byte of the names
};
