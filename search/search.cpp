#include "search/search.h"

#include "directory/exceptions.h"
#include "format/on_threads.h"
#include "search/name_scan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

// One bit per record, in file order: which records match. Testing the records in file order reads
// them front to back at the speed of memory; the order is walked afterwards over this small map
// instead of over the records themselves.
class TMatchMap {
public:
    // From the heap, not fresh pages: the map is small, and memory the heap already holds costs
    // no page faults.
    explicit TMatchMap(std::size_t n) : words_((n + 63) / 64) {}
    std::size_t Words() const { return words_.size(); }
    std::uint64_t& Word(std::size_t w) { return words_[w]; }
    std::uint64_t Word(std::size_t w) const { return words_[w]; }
    bool Test(std::size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }

private:
    std::vector<std::uint64_t> words_;
};

// A pass over the records of a big city, or over an order of them, is bound by how fast one core
// reads memory, and a few cores read several times as fast: where the caller allows threads, such
// a pass is cut into parts, one a thread. Each part but the last is a whole number of 64 entries,
// so that parts writing a map of a bit an entry write words of their own.
std::atomic<unsigned> gPartsForTest{0};

class TParts {
public:
    TParts(std::size_t n, TSearchThreads threads) : n_(n) {
        const unsigned cores =
            threads == TSearchThreads::One ? 1u : std::max(1u, std::thread::hardware_concurrency());
        const unsigned forced = gPartsForTest.load(std::memory_order_relaxed);
        if (threads == TSearchThreads::Several && forced > 0)
            count_ = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(n / 64, forced)));
        else
            count_ = static_cast<unsigned>(
                std::max<std::size_t>(1, std::min<std::size_t>({n / kEntriesAThread, cores, kMostThreads})));
        step_ = (n / count_ + 63) / 64 * 64;
    }

    unsigned Count() const { return count_; }
    std::size_t Begin(unsigned k) const { return std::min(n_, k * step_); }
    std::size_t Size(unsigned k) const {
        return (k + 1 == count_ ? n_ : std::min(n_, Begin(k) + step_)) - Begin(k);
    }

    // Calls part(k) for every part, each on a thread of its own but the first, which is this
    // thread's; a part no thread can be had for is done here too. Returns when all are done.
    template <class Part>
    void Run(Part&& part) const {
        if (count_ == 1) {
            part(0u);
            return;
        }
        RunInParts(count_, [&](std::size_t k) { part(static_cast<unsigned>(k)); });
    }

private:
    // Below this a thread's start would eat what it saves (the row "phone / address / name search
    // in the file order on several threads" of bench/README.md measures a pass at 1M, 4M and 16M).
    // A part also brings in its records' pages, which is most of a first pass's work.
    static constexpr std::size_t kEntriesAThread = std::size_t{1} << 17;
    static constexpr unsigned kMostThreads = 8;  // past this the memory, not the cores, sets the pace
    std::size_t n_;
    unsigned count_ = 1;
    std::size_t step_ = 0;
};

// The sum of what pass gives for each part of the entries, given the part and the number of its
// first entry.
template <class T, class Pass>
std::size_t InParts(std::span<const T> entries, TSearchThreads threads, Pass&& pass) {
    const TParts parts(entries.size(), threads);
    std::vector<std::size_t> sums(parts.Count(), 0);
    parts.Run(
        [&](unsigned k) { sums[k] = pass(entries.subspan(parts.Begin(k), parts.Size(k)), parts.Begin(k)); });
    std::size_t sum = 0;
    for (const std::size_t v : sums)
        sum += v;
    return sum;
}

// Fills the map 64 records at a time from a test of one record, so each word is written once.
// Gives the number of matches.
template <class Test>
std::size_t MatchEach(std::span<const TAddressRecord> records, std::size_t first, TMatchMap& map,
                      const Test& test) {
    const std::size_t n = records.size();
    const TAddressRecord* r = records.data();
    const std::size_t whole = n / 64;
    const std::size_t word = first / 64;  // a whole number of words: see TParts
    std::size_t count = 0;
    for (std::size_t w = 0; w < whole; ++w, r += 64) {
        std::uint64_t bits = 0;
        for (unsigned j = 0; j < 64; ++j) {
            const bool t = test(r[j]);
            bits |= static_cast<std::uint64_t>(t) << j;
            count += t;
        }
        map.Word(word + w) = bits;
    }
    if (n % 64) {
        std::uint64_t bits = 0;
        for (std::size_t j = 0; j < n % 64; ++j) {
            const bool t = test(r[j]);
            bits |= static_cast<std::uint64_t>(t) << j;
            count += t;
        }
        map.Word(word + whole) = bits;
    }
    return count;
}

// The number of records that pass the test, with no map: a count needs nothing more.
template <class Test>
std::size_t CountEach(std::span<const TAddressRecord> records, const Test& test) {
    std::size_t count = 0;
    for (const TAddressRecord& r : records)
        count += test(r);
    return count;
}

// Each kind's test of one record (criteria.h), applied to all the records in file order: each(test)
// gives the number of records that pass it.
template <class Each>
std::size_t ForEachRecord(const TDirectoryStore& store, const TSearchCriteria& c, Each&& each) {
    switch (c.Kind) {
    case skPhone: {
        const TPhoneTest phone(c);
        if (phone.TakesAll())
            return each([](const TAddressRecord&) { return true; });
        return each(phone);
    }
    case skAddress: {
        const TAddressTest address(c);
        if (address.TakesNone())
            return 0;
        return each(address);
    }
    case skName: {
        // The test of each record's name, decided for all the names at once.
        const TNameTest name(c);
        if (name.TakesNone())
            return 0;
        const TNameHits hits(store.Names(), name);
        if (hits.None())
            return 0;
        return each([&hits](const TAddressRecord& r) { return hits.Holds(r.NameOffset); });
    }
    }
    // Any other kind: the rule of one record decides.
    std::span<const char> names = store.Names();
    return each([&](const TAddressRecord& r) { return RecordMatches(c, r, names); });
}

std::size_t MatchAll(const TDirectoryStore& store, const TSearchCriteria& c, TMatchMap& map,
                     TSearchThreads threads) {
    return ForEachRecord(store, c, [&](const auto& test) {
        return InParts(store.Records(), threads,
                       [&](std::span<const TAddressRecord> part, std::size_t first) {
                           return MatchEach(part, first, map, test);
                       });
    });
}

// The matches in the file order: the record numbers of the set bits, front to back.
TBigArray<std::int32_t> CollectInFileOrder(const TMatchMap& map, std::size_t matches) {
    TBigArray<std::int32_t> items(matches);
    std::int32_t* out = items.Data();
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

// The matches of one part of an order, written from to on; gives their number. Where the matches
// lie in few words of the map (busy false), the summary turns most positions away, and its test is
// nearly always the same, so it costs no mispredictions; elsewhere every position writes its record
// number and only a match moves on, so the walk has no branch to mispredict. An entry not below
// records (an order mapped from a file written over since) is taken as record 0.
std::size_t CollectPart(std::span<const std::int32_t> order, std::uint32_t records, const TMatchMap& map,
                        const std::vector<std::uint64_t>& summary, bool busy, std::int32_t* to) {
    std::size_t k = 0;
    if (!busy) {
        for (const std::int32_t e : order) {
            const std::int32_t r = RecordOrZero(e, records);
            const auto w = static_cast<std::size_t>(r) >> 6;
            if ((summary[w >> 6] >> (w & 63)) & 1 && map.Test(static_cast<std::size_t>(r)))
                to[k++] = r;
        }
    } else {
        for (const std::int32_t e : order) {
            const std::int32_t r = RecordOrZero(e, records);
            to[k] = r;
            k += map.Test(static_cast<std::size_t>(r));
        }
    }
    return k;
}

// The matches in an order read from an index file, position by position. Such an order, from a
// short or broken file, may hold a record twice, so the count is that of the positions, known only
// at the end of the walk: the array is taken at its most, one entry a position, and cut to the
// count. The order is walked in parts, each writing its matches from its own first position on,
// and the parts' matches are then moved up behind each other; the pages beyond them are given
// back, and those no match reached are never touched.
TBigArray<std::int32_t> CollectInOrder(std::span<const std::int32_t> order, const TMatchMap& map,
                                       std::size_t matches, TSearchThreads threads) {
    if (matches == 0)
        return TBigArray<std::int32_t>(0);  // no record matched: no position can
    TBigArray<std::int32_t> items(order.size());
    std::int32_t* out = items.Data();
    // An order holds a position for every record: its size is the records'.
    const auto records = static_cast<std::uint32_t>(order.size());
    // A bit a word of the map, set when the word holds a match: a summary small enough to stay in
    // the nearest cache while the order streams past.
    std::vector<std::uint64_t> summary((map.Words() + 63) / 64);
    std::size_t busyWords = 0;
    for (std::size_t w = 0; w < map.Words(); ++w) {
        const bool busy = map.Word(w) != 0;
        summary[w >> 6] |= static_cast<std::uint64_t>(busy) << (w & 63);
        busyWords += busy;
    }
    const bool busy = busyWords >= map.Words() / 16;
    const TParts parts(order.size(), threads);
    std::vector<std::size_t> found(parts.Count(), 0);
    parts.Run([&](unsigned p) {
        found[p] = CollectPart(order.subspan(parts.Begin(p), parts.Size(p)), records, map, summary, busy,
                               out + parts.Begin(p));
    });
    std::size_t k = found[0];
    for (unsigned p = 1; p < parts.Count(); ++p) {
        std::memmove(out + k, out + parts.Begin(p), found[p] * sizeof(std::int32_t));
        k += found[p];
    }
    items.Shrink(k);
    return items;
}

}  // namespace

namespace {

// The search over an order: the file order when fileOrder, else table's, which may be the store's.
void SearchOrder(const TDirectoryStore& store, bool fileOrder,
                 const std::shared_ptr<const TBigArray<std::int32_t>>& table, const TSearchCriteria& criteria,
                 TChoice& choice, TSearchThreads threads) {
    try {
        // Every record matching means every position does: the order itself is the selection.
        auto takeAll = [&] {
            if (fileOrder)
                choice.AssignFileOrder(store.RecordCount());  // front to back: no array
            else
                choice.AssignOrder(table);
        };
        // Any phone (the whole directory listed) takes every record: neither a pass nor a map,
        // which at its size of a bit a record would be the largest thing the search holds.
        if (criteria.Kind == skPhone && TPhoneTest(criteria).TakesAll()) {
            takeAll();
            return;
        }
        TMatchMap map(store.Records().size());
        const std::size_t matches = MatchAll(store, criteria, map, threads);
        if (matches == store.Records().size())
            takeAll();
        else
            choice.Assign(fileOrder ? CollectInFileOrder(map, matches)
                                    : CollectInOrder(table->Span(), map, matches, threads));
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

}  // namespace

void SearchDirectory(const TDirectoryStore& store, const TSearchCriteria& criteria, TChoice& choice,
                     TSearchThreads threads) {
    SearchOrder(store, store.IsFileOrder(), store.OrderTable(), criteria, choice, threads);
}

void SearchDirectory(const TDirectoryStore& store,
                     const std::shared_ptr<const TBigArray<std::int32_t>>& order,
                     const TSearchCriteria& criteria, TChoice& choice, TSearchThreads threads) {
    SearchOrder(store, order == nullptr, order, criteria, choice, threads);
}

std::int32_t CountMatches(const TDirectoryStore& store, const TSearchCriteria& criteria,
                          TSearchThreads threads) {
    try {
        if (store.IsFileOrder())
            return static_cast<std::int32_t>(ForEachRecord(store, criteria, [&](const auto& test) {
                return InParts(
                    store.Records(), threads,
                    [&](std::span<const TAddressRecord> part, std::size_t) { return CountEach(part, test); });
            }));
        // An order from an index file may list a record twice or leave it out: its positions are
        // counted, over the map, as the selection would hold them.
        TMatchMap map(store.Records().size());
        if (MatchAll(store, criteria, map, threads) == 0)
            return 0;
        const auto records = static_cast<std::uint32_t>(store.Records().size());
        return static_cast<std::int32_t>(InParts(
            store.Order().Table(), threads, [&map, records](std::span<const std::int32_t> part, std::size_t) {
                std::size_t count = 0;
                for (const std::int32_t e : part)
                    count += map.Test(static_cast<std::size_t>(RecordOrZero(e, records)));
                return count;
            }));
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

void SetSearchPartsForTest(unsigned parts) { gPartsForTest.store(parts, std::memory_order_relaxed); }
