#include "format/directory_order.h"

#include "format/key_numbers.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <system_error>
#include <thread>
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

// A list of distinct texts this long is sorted in kSortParts parts at once, then merged: the sort of
// a list whose names all differ was the largest part of its build on one core. The parts are
// fixed, not the machine's cores, so that texts compare() ties (houses "1" and "01") come out in
// the same order everywhere.
constexpr std::size_t kParallelSortFrom = std::size_t{1} << 16;
constexpr std::size_t kSortParts = 4;  // the merges below are of four parts

template <class Less>
void SortInParts(std::vector<std::uint32_t>& items, Less less) {
    if (items.size() < kParallelSortFrom) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::array<std::vector<std::uint32_t>::iterator, kSortParts + 1> bounds;
    for (std::size_t p = 0; p <= kSortParts; ++p)
        bounds[p] = items.begin() + static_cast<std::ptrdiff_t>(items.size() * p / kSortParts);
    // A part no thread can be had for is done here, as every pass in parts does.
    {
        std::vector<std::jthread> sorts;
        std::size_t p = 1;
        for (; p < kSortParts; ++p) {
            try {
                sorts.emplace_back([&, p] { std::sort(bounds[p], bounds[p + 1], less); });
            } catch (const std::system_error&) {
                break;
            }
        }
        for (; p < kSortParts; ++p)
            std::sort(bounds[p], bounds[p + 1], less);
        std::sort(bounds[0], bounds[1], less);
    }
    {
        const auto mergeSecond = [&] { std::inplace_merge(bounds[2], bounds[3], bounds[4], less); };
        std::jthread second;
        try {
            second = std::jthread(mergeSecond);
        } catch (const std::system_error&) {
            mergeSecond();
        }
        std::inplace_merge(bounds[0], bounds[1], bounds[2], less);
    }
    std::inplace_merge(bounds[0], bounds[2], bounds[4], less);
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

// Ranks by CompareCollated, the texts' keys compared first.
std::vector<std::uint32_t> CollatedRanks(const std::vector<std::string_view>& texts) {
    std::vector<TPrimaryKey> keys(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        keys[i] = PrimaryKeyOf(texts[i]);
    return RanksBy(texts, [&](std::uint32_t a, std::uint32_t b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        return CompareCollated(texts[a], texts[b]) < 0;
    });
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
    // Records that share an offset share a name.
    std::vector<std::string_view> texts;
    const std::vector<std::uint32_t> nameOf = Distinct(
        records, [](const TAddressRecord& r) { return r.NameOffset; },
        [names](const TAddressRecord& r) { return NameAt(names, r.NameOffset); }, texts);
    const std::vector<std::uint32_t> rank = CollatedRanks(texts);
    std::vector<std::uint64_t> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        keys[i] = rank[nameOf[i]];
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
