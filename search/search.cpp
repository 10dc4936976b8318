#include "search/search.h"

#include "directory/exceptions.h"

#include <bit>
#include <new>
#include <vector>

namespace {

// One bit per record, in file order: which records match. Testing the records in file order reads
// them front to back at the speed of memory; the order is walked afterwards over this small map
// instead of over the records themselves.
class TMatchMap {
public:
    explicit TMatchMap(std::size_t n) : words_((n + 63) / 64, 0) {}
    void Set(std::size_t i) { words_[i >> 6] |= std::uint64_t{1} << (i & 63); }
    bool Test(std::size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
    std::size_t Count() const {
        std::size_t n = 0;
        for (std::uint64_t w : words_)
            n += static_cast<std::size_t>(std::popcount(w));
        return n;
    }

private:
    std::vector<std::uint64_t> words_;
};

void MatchAll(const TDirectoryStore& store, const TSearchCriteria& c, TMatchMap& map) {
    std::span<const TAddressRecord> records = store.Records();
    std::span<const char> names = store.Names();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (RecordMatches(c, records[i], names))
            map.Set(i);
}

TBigArray<std::int32_t> Collect(const TDirectoryStore& store, const TMatchMap& map) {
    std::span<const std::int32_t> order = store.Order();
    if (store.IsFileOrder()) {
        TBigArray<std::int32_t> items(map.Count());
        std::size_t k = 0;
        for (std::size_t i = 0; i < order.size(); ++i)
            if (map.Test(i))
                items[k++] = static_cast<std::int32_t>(i);
        return items;
    }
    // An order read from a short or broken index file may hold a record twice, so the count is
    // that of the positions, not of the records.
    std::size_t count = 0;
    for (std::int32_t r : order)
        count += map.Test(static_cast<std::size_t>(r));
    TBigArray<std::int32_t> items(count);
    std::size_t k = 0;
    for (std::int32_t r : order)
        if (map.Test(static_cast<std::size_t>(r)))
            items[k++] = r;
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
