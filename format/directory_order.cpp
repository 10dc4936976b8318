#include "format/directory_order.h"

#include "format/key_numbers.h"
#include "format/on_threads.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <utility>

namespace {

constexpr unsigned char kYoUpper = 0xA8;  // Ё
constexpr unsigned char kYoLower = 0xB8;  // ё
constexpr unsigned char kYeUpper = 0xC5;  // Е
constexpr unsigned char kYeLower = 0xE5;  // е

struct TWeights {
    std::array<std::uint16_t, 256> Primary{};
    std::array<std::uint16_t, 256> Secondary{};
    TWeights() {
        for (int b = 0; b < 256; ++b) {
            std::uint16_t p = static_cast<std::uint16_t>(b);
            if (b >= 'A' && b <= 'Z')
                p = static_cast<std::uint16_t>(0x200 + (b - 'A'));
            else if (b >= 'a' && b <= 'z')
                p = static_cast<std::uint16_t>(0x200 + (b - 'a'));
            else if (b >= 0xC0 && b <= 0xDF)
                p = static_cast<std::uint16_t>(0x300 + (b - 0xC0));
            else if (b >= 0xE0)
                p = static_cast<std::uint16_t>(0x300 + (b - 0xE0));
            Primary[static_cast<std::size_t>(b)] = p;
            Secondary[static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(2 * b);
        }
        Primary[kYoUpper] = Primary[kYeUpper];
        Primary[kYoLower] = Primary[kYeLower];
        Secondary[kYoUpper] = static_cast<std::uint16_t>(2 * kYeUpper + 1);
        Secondary[kYoLower] = static_cast<std::uint16_t>(2 * kYeLower + 1);
    }
};

const TWeights kWeights;

std::uint16_t Primary(char c) { return kWeights.Primary[static_cast<unsigned char>(c)]; }

int Sign(int v) { return (v > 0) - (v < 0); }

// The tie-break between texts of equal weight: position by position, Е before Ё, then by byte.
int CompareSecondary(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int d = kWeights.Secondary[static_cast<unsigned char>(a[i])] -
                kWeights.Secondary[static_cast<unsigned char>(b[i])];
        if (d != 0)
            return Sign(d);
    }
    return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The record numbers sorted by their keys, ties by record number: a stable LSD radix sort, 16 bits a
// pass, passes whose digit is the same for every key skipped, where std::sort of (key, record)
// pairs compares each key many times over.
std::vector<std::int32_t> SortedByKey(std::vector<std::uint64_t>& keys) {
    const std::size_t n = keys.size();
    std::vector<std::int32_t> values(n);
    std::iota(values.begin(), values.end(), 0);
    if (n < 2)
        return values;
    std::vector<std::uint64_t> keysTmp(n);
    std::vector<std::int32_t> valuesTmp(n);
    std::vector<std::size_t> count(std::size_t{1} << 16);
    for (int shift = 0; shift < 64; shift += 16) {
        std::fill(count.begin(), count.end(), 0);
        for (std::uint64_t k : keys)
            ++count[(k >> shift) & 0xFFFF];
        if (count[(keys[0] >> shift) & 0xFFFF] == n)
            continue;
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t at = count[(keys[i] >> shift) & 0xFFFF]++;
            keysTmp[at] = keys[i];
            valuesTmp[at] = values[i];
        }
        keys.swap(keysTmp);
        values.swap(valuesTmp);
    }
    return values;
}

// A list of distinct texts this long is sorted in kSortParts parts at once, then merged two by two:
// the sort of a list whose names all differ was the largest part of its build on one core. The
// parts are fixed, not the machine's cores, so that texts compare() ties (houses "1" and "01") come
// out in the same order everywhere.
constexpr std::size_t kParallelSortFrom = std::size_t{1} << 16;
constexpr std::size_t kSortParts = 8;  // a power of two: the merges go two by two

template <class T, class Less>
void SortInParts(std::vector<T>& items, Less less) {
    if (items.size() < kParallelSortFrom) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::array<typename std::vector<T>::iterator, kSortParts + 1> bounds;
    for (std::size_t p = 0; p <= kSortParts; ++p)
        bounds[p] = items.begin() + static_cast<std::ptrdiff_t>(items.size() * p / kSortParts);
    RunInParts(kSortParts, [&](std::size_t p) { std::sort(bounds[p], bounds[p + 1], less); });
    for (std::size_t width = 1; width < kSortParts; width *= 2)
        RunInParts(kSortParts / (2 * width), [&](std::size_t m) {
            const std::size_t first = 2 * width * m;
            std::inplace_merge(bounds[first], bounds[first + width], bounds[first + 2 * width], less);
        });
}

// Ranks of a list of texts: equal texts share a rank, and ranks follow less (of two texts' numbers).
template <class Less>
std::vector<std::uint32_t> RanksBy(const std::vector<std::string_view>& texts, Less less) {
    std::vector<std::uint32_t> sorted(texts.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    SortInParts(sorted, less);
    std::vector<std::uint32_t> rank(texts.size());
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && texts[sorted[i]] != texts[sorted[i - 1]])
            ++r;
        rank[sorted[i]] = r;
    }
    return rank;
}

template <class Compare>
std::vector<std::uint32_t> Ranks(const std::vector<std::string_view>& texts, Compare compare) {
    return RanksBy(texts, [&](std::uint32_t a, std::uint32_t b) { return compare(texts[a], texts[b]) < 0; });
}

// The primary weights as bytes in their order, from 1 (0 ends a text), for keys of a text's start.
struct TPrimaryBytes {
    std::array<std::uint8_t, 256> Byte{};
    TPrimaryBytes() {
        std::array<std::uint16_t, 256> weights = kWeights.Primary;
        std::sort(weights.begin(), weights.end());
        const auto end = std::unique(weights.begin(), weights.end());
        for (int b = 0; b < 256; ++b)
            Byte[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(
                1 + (std::lower_bound(weights.begin(), end, kWeights.Primary[static_cast<std::size_t>(b)]) -
                     weights.begin()));
    }
};

// The first 16 characters' primary weights of a text, as two numbers that compare as
// ComparePrimary compares those characters (a shorter text first): most comparisons of a sort are
// settled by them without reading the texts.
struct TPrimaryKey {
    std::uint64_t High = 0, Low = 0;
    auto operator<=>(const TPrimaryKey&) const = default;
};

TPrimaryKey PrimaryKeyOf(std::string_view text) {
    static const TPrimaryBytes bytes;
    TPrimaryKey key;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint64_t b = i < text.size() ? bytes.Byte[static_cast<unsigned char>(text[i])] : 0;
        (i < 8 ? key.High : key.Low) |= b << (8 * (7 - i % 8));
    }
    return key;
}

// Ranks by CompareCollated, the texts' keys compared first: each text's key beside its number, so
// that a comparison settled by the keys reads nothing else.
std::vector<std::uint32_t> CollatedRanks(const std::vector<std::string_view>& texts) {
    struct TKeyed {
        TPrimaryKey Key;
        std::uint32_t Text;
    };
    const std::size_t n = texts.size();
    std::vector<TKeyed> items(n);
    const std::size_t parts = n < kParallelSortFrom ? 1 : kSortParts;
    RunInParts(parts, [&](std::size_t p) {
        for (std::size_t i = n * p / parts; i < n * (p + 1) / parts; ++i)
            items[i] = {PrimaryKeyOf(texts[i]), static_cast<std::uint32_t>(i)};
    });
    SortInParts(items, [&](const TKeyed& a, const TKeyed& b) {
        if (a.Key != b.Key)
            return a.Key < b.Key;
        return CompareCollated(texts[a.Text], texts[b.Text]) < 0;
    });
    std::vector<std::uint32_t> rank(n);
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Texts of two keys differ; of one key, they may still.
        if (i > 0 && (items[i].Key != items[i - 1].Key || texts[items[i].Text] != texts[items[i - 1].Text]))
            ++r;
        rank[items[i].Text] = r;
    }
    return rank;
}

// The distinct texts of a field, each with a number of its own, and each record's number: the texts
// are compared once each, however many records share them.
template <class Key, class Text>
std::vector<std::uint32_t> Distinct(std::span<const TAddressRecord> records, Key key, Text text,
                                    std::vector<std::string_view>& texts) {
    TKeyNumbers<decltype(key(records[0]))> ids;
    std::vector<std::uint32_t> idOf(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        bool added = false;
        idOf[i] = ids.Number(key(records[i]), added);
        if (added)
            texts.push_back(text(records[i]));
    }
    return idOf;
}

}  // namespace

namespace {

// The letters alone: case ignored, Ё as Е; a text before its own continuation.
int ComparePrimary(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int d = Primary(a[i]) - Primary(b[i]);
        if (d != 0)
            return Sign(d);
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return 0;
}

}  // namespace

int CompareCollated(std::string_view a, std::string_view b) {
    if (int d = ComparePrimary(a, b); d != 0)
        return d;
    return CompareSecondary(a, b);
}

int CompareStreetLines(std::string_view a, std::string_view b) {
    if (int d = ComparePrimary(a, b); d != 0)
        return d;
    return Sign(a.compare(b));  // char_traits<char> compares as unsigned bytes
}

int CompareHouses(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            if (int d = a.substr(i, ei - i).compare(b.substr(j, ej - j)); d != 0)
                return Sign(d);
            i = ei;
            j = ej;
            continue;
        }
        if (int d = Primary(a[i]) - Primary(b[j]); d != 0)
            return Sign(d);
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return CompareCollated(a, b);
}

std::vector<std::int32_t> NameOrder(std::span<const TAddressRecord> records, std::span<const char> names) {
    // Records that share an offset share a name: the offsets in use are marked in a bitmap of the
    // names, and an offset's number is the count of marks before it (an offset outside the names,
    // whose name is empty, is the one number after them), where a table of the offsets read
    // every record's slot at random.
    const std::size_t words = names.size() / 64 + 1;
    std::vector<std::uint64_t> used(words);
    bool outside = false;
    for (const TAddressRecord& r : records) {
        if (r.NameOffset < 0 || static_cast<std::size_t>(r.NameOffset) >= names.size()) {
            outside = true;
            continue;
        }
        const auto at = static_cast<std::size_t>(r.NameOffset);
        used[at / 64] |= std::uint64_t{1} << (at % 64);
    }
    std::vector<std::uint32_t> before(words);
    std::vector<std::string_view> texts;
    std::uint32_t count = 0;
    for (std::size_t w = 0; w < words; ++w) {
        before[w] = count;
        for (std::uint64_t bits = used[w]; bits != 0; bits &= bits - 1) {
            const auto at =
                static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            texts.push_back(NameAt(names, at));
        }
        count += static_cast<std::uint32_t>(std::popcount(used[w]));
    }
    if (outside)
        texts.emplace_back();
    auto nameOf = [&](const TAddressRecord& r) {
        if (r.NameOffset < 0 || static_cast<std::size_t>(r.NameOffset) >= names.size())
            return count;
        const auto at = static_cast<std::size_t>(r.NameOffset);
        const std::uint64_t below = used[at / 64] & ((std::uint64_t{1} << (at % 64)) - 1);
        return before[at / 64] + static_cast<std::uint32_t>(std::popcount(below));
    };
    const std::vector<std::uint32_t> rank = CollatedRanks(texts);
    std::vector<std::uint64_t> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        keys[i] = rank[nameOf(records[i])];
    return SortedByKey(keys);
}

std::vector<std::int32_t> AddressOrder(std::span<const TAddressRecord> records,
                                       std::span<const std::string> streets) {
    std::vector<std::string_view> streetTexts;
    const std::vector<std::uint32_t> streetOf = Distinct(
        records, [](const TAddressRecord& r) { return r.Street; },
        [streets](const TAddressRecord& r) {
            // A number without a line counts as an empty name.
            return r.Street >= 1 && static_cast<std::size_t>(r.Street) <= streets.size()
                       ? std::string_view(streets[static_cast<std::size_t>(r.Street - 1)])
                       : std::string_view();
        },
        streetTexts);
    const std::vector<std::uint32_t> streetRank = CollatedRanks(streetTexts);

    std::vector<std::string_view> houseTexts;
    const std::vector<std::uint32_t> houseOf = Distinct(
        records, [](const TAddressRecord& r) { return HouseText(r); },
        [](const TAddressRecord& r) { return HouseText(r); }, houseTexts);
    const std::vector<std::uint32_t> houseRank = Ranks(houseTexts, CompareHouses);

    std::vector<std::uint64_t> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        keys[i] = std::uint64_t{streetRank[streetOf[i]]} << 48 | std::uint64_t{houseRank[houseOf[i]]} << 16 |
                  static_cast<std::uint16_t>(records[i].Kvart + 32768);
    return SortedByKey(keys);
}
