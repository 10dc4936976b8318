#include "search/name_scan.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Gathers the ranges while the places of the text come in, front to back.
class TRangeBuilder {
public:
    TRangeBuilder(const char* names, std::size_t reach) : names_(names), reach_(reach) {}

    // One place where the text starts. False once no later place can matter.
    template <class AddRange>
    bool Hit(std::size_t at, AddRange&& add) {
        // The text holds no NUL, so the run that holds this place started after the last NUL before
        // it; the bytes of the previous place hold none either, so the look back stops there.
        const std::size_t from = open_ ? last_ + 1 : 0;
        const char* nul = LastNul(from, at);
        if (!open_ || nul) {
            if (open_)
                add(first_, last_);
            first_ = nul ? static_cast<std::size_t>(nul - names_) + 1 : 0;
            open_ = true;
        }
        last_ = at;
        if (at >= reach_) {
            // No offset lies this far: the run's offsets up to the last one that exists hold it,
            // and nothing beyond can be named by any record.
            last_ = reach_ - 1;
            return false;
        }
        return true;
    }

    template <class AddRange>
    void Finish(AddRange&& add) {
        if (open_ && first_ < reach_)
            add(first_, last_);
    }

private:
    // The last NUL in from to at - 1, or nullptr. Names are short: a plain look back finds it
    // sooner than a call does.
    const char* LastNul(std::size_t from, std::size_t at) const {
        const std::size_t near = at - from > 64 ? at - 64 : from;
        for (std::size_t i = at; i > near; --i)
            if (names_[i - 1] == '\0')
                return names_ + i - 1;
        if (near == from)
            return nullptr;
        return static_cast<const char*>(::memrchr(names_ + from, '\0', near - from));
    }

    const char* names_;
    std::size_t reach_;
    bool open_ = false;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

// Every place where t starts in s, front to back, until hit says no later place can matter.
template <class OnHit>
void FindAll(const char* s, std::size_t n, const char* t, std::size_t m, OnHit&& hit) {
    std::size_t pos = 0;
    while (pos + m <= n) {
        const void* p = ::memmem(s + pos, n - pos, t, m);
        if (!p)
            return;
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(p) - s);
        if (!hit(at))
            return;
        pos = at + 1;
    }
}

}  // namespace

std::vector<TNameRange> NameRanges(std::span<const char> names, const TNameTest& test) {
    const std::size_t reach = std::min<std::size_t>(names.size(), std::size_t{INT32_MAX} + 1);
    const std::string_view text = test.Wanted();
    std::vector<TNameRange> ranges;
    if (test.TakesNone() || text.size() > names.size())
        return ranges;
    TRangeBuilder builder(names.data(), reach);
    auto add = [&ranges](std::size_t first, std::size_t last) {
        ranges.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
    };
    auto hit = [&](std::size_t at) { return builder.Hit(at, add); };
    FindAll(names.data(), names.size(), text.data(), text.size(), hit);
    builder.Finish(add);
    return ranges;
}

TNameHits::TNameHits(std::span<const char> names, const TNameTest& test) {
    const std::size_t reach = std::min<std::size_t>(names.size(), std::size_t{INT32_MAX} + 1);
    size_ = static_cast<std::uint32_t>(reach);
    // The ranges are marked once the scan is over: the map is then written while it is still in
    // the cache, not between reads of the names that would push it out.
    const std::vector<TNameRange> ranges = NameRanges(names, test);
    bits_.assign(reach / 64 + 1, 0);
    summary_.assign((reach >> (kSpanShift + 6)) + 1, 0);
    for (const TNameRange& range : ranges)
        Mark(range.First, range.Last);
}

void TNameHits::Mark(std::size_t first, std::size_t last) {
    any_ = true;
    std::uint64_t* w = bits_.data();
    const std::size_t a = first >> 6;
    const std::size_t b = last >> 6;
    const std::uint64_t head = ~std::uint64_t{0} << (first & 63);
    const std::uint64_t tail = ~std::uint64_t{0} >> (63 - (last & 63));
    if (a == b) {
        w[a] |= head & tail;
    } else {
        w[a] |= head;
        for (std::size_t i = a + 1; i < b; ++i)
            w[i] = ~std::uint64_t{0};
        w[b] |= tail;
    }
    for (std::size_t i = first >> kSpanShift; i <= last >> kSpanShift; ++i)
        summary_[i >> 6] |= std::uint64_t{1} << (i & 63);
}
