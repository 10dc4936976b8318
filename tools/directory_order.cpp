#include "tools/directory_order.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>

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

// Stable LSD radix sort of values by keys (both of the same length), 16 bits a pass; passes whose
// digit is the same for every key are skipped.
void StableSortByKey(std::vector<std::uint64_t>& keys, std::vector<std::int32_t>& values) {
    const std::size_t n = keys.size();
    if (n < 2)
        return;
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
}

// Ranks of a list of texts: equal texts share a rank, and ranks follow compare.
template <class Compare>
std::vector<std::uint32_t> Ranks(const std::vector<std::string_view>& texts, Compare compare) {
    std::vector<std::uint32_t> sorted(texts.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compare(texts[a], texts[b]) < 0; });
    std::vector<std::uint32_t> rank(texts.size());
    std::uint32_t r = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && texts[sorted[i]] != texts[sorted[i - 1]])
            ++r;
        rank[sorted[i]] = r;
    }
    return rank;
}

// The distinct house texts of the records, each with a number of its own: an open-addressing table
// over the ten bytes of the field, for tens of millions of lookups.
class THouseTable {
public:
    std::uint32_t Id(const TAddressRecord& r) {
        std::string_view h = HouseText(r);
        std::uint64_t lo = 0, hi = 0;
        std::memcpy(&lo, h.data(), std::min<std::size_t>(h.size(), 8));
        if (h.size() > 8)
            std::memcpy(&hi, h.data() + 8, h.size() - 8);
        hi |= static_cast<std::uint64_t>(h.size()) << 32;
        if (2 * (texts_.size() + 1) > slots_.size())
            Grow();
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(lo, hi) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.Id == kEmpty) {
                s = {lo, hi, static_cast<std::uint32_t>(texts_.size())};
                texts_.push_back(h);
                return s.Id;
            }
            if (s.Lo == lo && s.Hi == hi)
                return s.Id;
        }
    }
    const std::vector<std::string_view>& Texts() const { return texts_; }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
    struct Slot {
        std::uint64_t Lo = 0, Hi = 0;
        std::uint32_t Id = kEmpty;
    };
    static std::size_t Hash(std::uint64_t lo, std::uint64_t hi) {
        std::uint64_t h = (lo ^ (hi * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(1024, old.size() * 2), Slot{});
        std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.Id == kEmpty)
                continue;
            std::size_t i = Hash(s.Lo, s.Hi) & mask;
            while (slots_[i].Id != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    std::vector<std::string_view> texts_;
};

std::vector<std::int32_t> Identity(std::size_t n) {
    std::vector<std::int32_t> v(n);
    std::iota(v.begin(), v.end(), 0);
    return v;
}

}  // namespace

int CompareCollated(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int d = Primary(a[i]) - Primary(b[i]);
        if (d != 0)
            return Sign(d);
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return CompareSecondary(a, b);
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
    // Records that share an offset share a name: group them by offset first, so that each name is
    // compared once however many records point at it.
    std::vector<std::uint64_t> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        keys[i] = static_cast<std::uint32_t>(records[i].NameOffset);
    std::vector<std::int32_t> byOffset = Identity(records.size());
    StableSortByKey(keys, byOffset);

    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> groupOf(records.size());
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        if (i == 0 || keys[i] != keys[i - 1])
            texts.push_back(NameAt(names, records[static_cast<std::size_t>(byOffset[i])].NameOffset));
        groupOf[static_cast<std::size_t>(byOffset[i])] = static_cast<std::uint32_t>(texts.size() - 1);
    }
    std::vector<std::uint32_t> rank = Ranks(texts, CompareCollated);

    for (std::size_t r = 0; r < records.size(); ++r)
        keys[r] = rank[groupOf[r]];
    std::vector<std::int32_t> order = Identity(records.size());
    StableSortByKey(keys, order);
    return order;
}

std::vector<std::int32_t> AddressOrder(std::span<const TAddressRecord> records,
                                       std::span<const std::string> streets) {
    // Street numbers are 16 bits: a rank for each of the numbers in use.
    std::vector<bool> used(1 << 16);
    for (const TAddressRecord& r : records)
        used[static_cast<std::uint16_t>(r.Street)] = true;
    std::vector<std::string_view> streetTexts;
    std::vector<std::uint16_t> streetNumbers;
    for (std::size_t u = 0; u < used.size(); ++u) {
        if (!used[u])
            continue;
        std::int32_t number = static_cast<std::int16_t>(static_cast<std::uint16_t>(u));
        streetNumbers.push_back(static_cast<std::uint16_t>(u));
        streetTexts.push_back(number >= 1 && static_cast<std::size_t>(number) <= streets.size()
                                  ? std::string_view(streets[static_cast<std::size_t>(number - 1)])
                                  : std::string_view());
    }
    std::vector<std::uint32_t> streetRank = Ranks(streetTexts, CompareCollated);
    std::vector<std::uint32_t> rankOfNumber(1 << 16);
    for (std::size_t k = 0; k < streetNumbers.size(); ++k)
        rankOfNumber[streetNumbers[k]] = streetRank[k];

    THouseTable houses;
    std::vector<std::uint32_t> houseOf(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        houseOf[i] = houses.Id(records[i]);
    std::vector<std::uint32_t> houseRank = Ranks(houses.Texts(), CompareHouses);

    std::vector<std::uint64_t> keys(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TAddressRecord& r = records[i];
        keys[i] = static_cast<std::uint64_t>(rankOfNumber[static_cast<std::uint16_t>(r.Street)]) << 48 |
                  static_cast<std::uint64_t>(houseRank[houseOf[i]]) << 16 |
                  static_cast<std::uint16_t>(r.Kvart + 32768);
    }
    std::vector<std::int32_t> order = Identity(records.size());
    StableSortByKey(keys, order);
    return order;
}
