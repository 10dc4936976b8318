#include "search/name_scan.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PHONEBOOK_HAVE_AVX2_SCAN 1
#endif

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
        const void* nul = from < at ? ::memrchr(names_ + from, '\0', at - from) : nullptr;
        if (!open_ || nul) {
            if (open_)
                add(first_, last_);
            first_ = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - names_) + 1 : 0;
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
    const char* names_;
    std::size_t reach_;
    bool open_ = false;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

template <class OnHit>
void FindPortable(const char* s, std::size_t n, const char* t, std::size_t m, OnHit&& hit) {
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

#ifdef PHONEBOOK_HAVE_AVX2_SCAN
// Tests 32 starting places at a time on the text's first and last byte, then compares the rest of
// the text only where both agree.
template <class OnHit>
__attribute__((target("avx2"))) void FindAvx2(const char* s, std::size_t n, const char* t, std::size_t m,
                                               OnHit&& hit) {
    if (n < m)
        return;
    const std::size_t lastStart = n - m;
    const __m256i first = _mm256_set1_epi8(t[0]);
    const __m256i last = _mm256_set1_epi8(t[m - 1]);
    std::size_t i = 0;
    for (; i + 31 <= lastStart; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + m - 1));
        auto mask = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (m <= 2 || std::memcmp(s + at + 1, t + 1, m - 2) == 0)
                if (!hit(at))
                    return;
            mask &= mask - 1;
        }
    }
    for (; i <= lastStart; ++i)
        if (s[i] == t[0] && std::memcmp(s + i, t, m) == 0)
            if (!hit(i))
                return;
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

TNameHits::TNameHits(std::span<const char> names, std::string_view text) {
    const std::size_t reach = std::min<std::size_t>(names.size(), std::size_t{INT32_MAX} + 1);
    size_ = static_cast<std::uint32_t>(reach);
    // A name never holds a NUL, so a text with one is in no name.
    if (!text.empty() && text.find('\0') == std::string_view::npos && text.size() <= names.size()) {
        TRangeBuilder builder(names.data(), reach);
        auto add = [this](std::size_t first, std::size_t last) { Add(first, last); };
        auto hit = [&](std::size_t at) { return builder.Hit(at, add); };
#ifdef PHONEBOOK_HAVE_AVX2_SCAN
        if (HaveAvx2())
            FindAvx2(names.data(), names.size(), text.data(), text.size(), hit);
        else
#endif
            FindPortable(names.data(), names.size(), text.data(), text.size(), hit);
        builder.Finish(add);
    }
    ranges_.push_back({UINT32_MAX, UINT32_MAX});

    const std::size_t blocks = reach == 0 ? 0 : ((reach - 1) >> kBlockShift) + 1;
    firstInBlock_.resize(blocks + 1);
    std::size_t j = 0;
    for (std::size_t b = 0; b <= blocks; ++b) {
        const std::uint64_t start = std::uint64_t{b} << kBlockShift;
        while (ranges_[j].Last < start)
            ++j;
        firstInBlock_[b] = static_cast<std::uint32_t>(j);
    }
}

void TNameHits::Add(std::size_t first, std::size_t last) {
    ranges_.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
}

const TNameHits::Range* TNameHits::Seek(const Range* from, std::uint32_t offset) const {
    // The range sought ends in this block or is the first to end after it.
    const Range* end = ranges_.data() + firstInBlock_[(offset >> kBlockShift) + 1] + 1;
    return std::lower_bound(from, end, offset, [](const Range& r, std::uint32_t o) { return r.Last < o; });
}
