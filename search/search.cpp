#include "search/search.h"

#include "directory/exceptions.h"
#include "search/name_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// One bit per record, in file order: which records match. Testing the records in file order reads
// them front to back at the speed of memory; the order is walked afterwards over this small map
// instead of over the records themselves.
class TMatchMap {
public:
    explicit TMatchMap(std::size_t n) : words_((n + 63) / 64), size_(n) {}
    std::size_t Size() const { return size_; }
    std::size_t Words() const { return words_.size(); }
    std::uint64_t& Word(std::size_t w) { return words_[w]; }
    std::uint64_t Word(std::size_t w) const { return words_[w]; }
    bool Test(std::size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
    std::size_t Count() const {
        std::size_t n = 0;
        for (std::uint64_t w : words_.span())
            n += static_cast<std::size_t>(std::popcount(w));
        return n;
    }

private:
    TBigArray<std::uint64_t> words_;
    std::size_t size_;
};

// Fills the map 64 records at a time from a test of one record, so each word is written once.
template <class Test>
void MatchEach(std::span<const TAddressRecord> records, TMatchMap& map, Test&& test) {
    const std::size_t n = records.size();
    const TAddressRecord* r = records.data();
    for (std::size_t w = 0; w < map.Words(); ++w) {
        const std::size_t base = w * 64;
        const std::size_t count = n - base < 64 ? n - base : 64;
        std::uint64_t bits = 0;
        for (std::size_t j = 0; j < count; ++j)
            bits |= static_cast<std::uint64_t>(test(r[base + j])) << j;
        map.Word(w) = bits;
    }
}

void MatchAll(const TDirectoryStore& store, const TSearchCriteria& c, TMatchMap& map) {
    std::span<const TAddressRecord> records = store.Records();
    switch (c.Kind) {
    case skPhone: {
        if (c.PhoneWanted <= 0) {
            MatchEach(records, map, [](const TAddressRecord&) { return true; });
            return;
        }
        const std::int32_t phone = c.PhoneWanted;
        MatchEach(records, map, [phone](const TAddressRecord& r) { return r.Phone == phone; });
        return;
    }
    case skAddress: {
        const std::int32_t street = c.StreetWanted;
        const std::int32_t kvart = c.KvartWanted;
        const bool anyHouse = !c.HouseUnmatchable && c.HouseWanted[0] == '\0';
        if (c.HouseUnmatchable)
            return;  // no record's house can equal it, whatever its street
        // Equal houses as NUL-terminated texts: the wanted text and its NUL, at most the ten bytes
        // of the field (a field without a NUL is a text of all ten).
        const std::size_t houseBytes = std::min(::strnlen(c.HouseWanted.data(), c.HouseWanted.size()) + 1,
                                                c.HouseWanted.size());
        const char* house = c.HouseWanted.data();
        MatchEach(records, map, [=](const TAddressRecord& r) {
            return static_cast<std::int32_t>(r.Street) == street &&
                   (anyHouse || std::memcmp(r.House, house, houseBytes) == 0) &&
                   (kvart == 0 || static_cast<std::int32_t>(r.Kvart) == kvart);
        });
        return;
    }
    case skName: {
        if (c.NameUnmatchable || c.NameWanted.empty())
            return;
        const TNameHits hits(store.Names(), c.NameWanted);
        if (hits.None())
            return;
        MatchEach(records, map, [&hits](const TAddressRecord& r) { return hits.Holds(r.NameOffset); });
        return;
    }
    }
    // Any other kind: the rule of one record decides.
    std::span<const char> names = store.Names();
    MatchEach(records, map, [&](const TAddressRecord& r) { return RecordMatches(c, r, names); });
}

TBigArray<std::int32_t> Collect(const TDirectoryStore& store, const TMatchMap& map) {
    std::span<const std::int32_t> order = store.Order();
    if (store.IsFileOrder()) {
        TBigArray<std::int32_t> items(map.Count());
        std::int32_t* out = items.data();
        for (std::size_t w = 0; w < map.Words(); ++w) {
            std::uint64_t bits = map.Word(w);
            const auto base = static_cast<std::int32_t>(w * 64);
            if (bits == ~std::uint64_t{0}) {
                for (std::int32_t j = 0; j < 64; ++j)
                    *out++ = base + j;
                continue;
            }
            while (bits) {
                *out++ = base + std::countr_zero(bits);
                bits &= bits - 1;
            }
        }
        return items;
    }
    // An order read from a short or broken index file may hold a record twice, so the count is
    // that of the positions, not of the records.
    std::size_t count = 0;
    for (std::int32_t r : order)
        count += map.Test(static_cast<std::size_t>(r));
    TBigArray<std::int32_t> items(count);
    std::int32_t* out = items.data();
    for (std::int32_t r : order)
        if (map.Test(static_cast<std::size_t>(r)))
            *out++ = r;
    return items;
}

}  // namespace

void SearchDirectory(const TDirectoryStore& store, const TSearchCriteria& criteria, TChoice& choice) {
    try {
        TMatchMap map(store.Records().size());
        MatchAll(store, criteria, map);
        choice.Assign(Collect(store, map));
    } catch (const std::bad_alloc&) {
        ThrowArrayTooLarge();
    }
}
