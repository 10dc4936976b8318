#include "search/name_runs.h"

#include "directory/exceptions.h"
#include "search/name_scan.h"

#include <algorithm>
#include <bit>
#include <new>
#include <numeric>

namespace {

// A map of a bit a record: the matches marked from their runs, for an order that is walked over
// it rather than gathered.
class TRecordBits {
public:
    explicit TRecordBits(std::size_t n) : words_((n + 63) / 64, 0) {}
    void Set(std::int32_t r) {
        const auto i = static_cast<std::size_t>(r);
        words_[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
    bool Test(std::int32_t r) const {
        const auto i = static_cast<std::size_t>(r);
        return (words_[i >> 6] >> (i & 63)) & 1;
    }
    const std::vector<std::uint64_t>& Words() const { return words_; }

private:
    std::vector<std::uint64_t> words_;
};

}  // namespace

bool ListsEachRecordOnce(std::span<const std::int32_t> order, std::size_t count) {
    if (order.size() != count)
        return false;
    TRecordBits seen(count);
    bool once = true;
    ReadOnce(order, [&](std::span<const std::int32_t> window) {
        for (std::size_t i = 0; i < window.size() && once; ++i) {
            const std::int32_t r = window[i];
            once = r >= 0 && static_cast<std::size_t>(r) < count && !seen.Test(r);
            if (once)
                seen.Set(r);
        }
    });
    return once;
}

std::unique_ptr<const TNameRuns> TNameRuns::Make(const TDirectoryStore& store,
                                                 const std::optional<TTable>& byName,
                                                 const std::optional<TTable>& byAddress) {
    const std::span<const TAddressRecord> records = store.Records();
    const std::size_t n = records.size();
    auto once = [n](const TTable& table) { return !table || ListsEachRecordOnce(table->Span(), n); };
    if (!byName || !once(*byName))
        return nullptr;
    try {
        std::unique_ptr<TNameRuns> runs(new TNameRuns);
        runs->n_ = static_cast<std::uint32_t>(n);
        runs->byName_ = *byName;
        if (byAddress && once(*byAddress)) {
            runs->byAddress_ = *byAddress;
            runs->byAddressOnce_ = true;
        }
        std::vector<std::int32_t> offsetOfRun;
        std::size_t i = 0;  // the position of the order by name
        auto next = [&](std::int32_t offset) {
            if (i == 0 || offset != offsetOfRun.back()) {
                runs->start_.push_back(static_cast<std::uint32_t>(i));
                offsetOfRun.push_back(offset);
            }
            ++i;
        };
        // The passes read each file once, in its own order: the name order's walk reads the
        // offsets gathered from the records, not the records themselves at random, which would
        // bring every page of them in at once.
        if (!runs->byName_) {
            ReadOnce(records, [&next](std::span<const TAddressRecord> window) {
                for (const TAddressRecord& r : window)
                    next(r.NameOffset);
            });
        } else {
            TBigArray<std::int32_t> offsetOf(n);
            std::size_t r = 0;
            ReadOnce(records, [&offsetOf, &r](std::span<const TAddressRecord> window) {
                for (const TAddressRecord& record : window)
                    offsetOf[r++] = record.NameOffset;
            });
            ReadOnce(runs->byName_->Span(), [&](std::span<const std::int32_t> window) {
                for (const std::int32_t entry : window)
                    next(offsetOf[static_cast<std::size_t>(runs->RecordOf(entry))]);
            });
        }
        runs->start_.push_back(static_cast<std::uint32_t>(n));
        runs->start_.shrink_to_fit();
        runs->runOf_.resize(offsetOfRun.size());
        std::iota(runs->runOf_.begin(), runs->runOf_.end(), 0u);
        // Runs of one offset (a name order that is not by the name's text) stay in their order.
        std::stable_sort(
            runs->runOf_.begin(), runs->runOf_.end(),
            [&offsetOfRun](std::uint32_t a, std::uint32_t b) { return offsetOfRun[a] < offsetOfRun[b]; });
        runs->offsets_.reserve(offsetOfRun.size());
        for (const std::uint32_t k : runs->runOf_)
            runs->offsets_.push_back(offsetOfRun[k]);
        return runs;
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}

std::size_t TNameRuns::Bytes() const {
    return start_.capacity() * sizeof(std::uint32_t) + offsets_.capacity() * sizeof(std::int32_t) +
           runOf_.capacity() * sizeof(std::uint32_t);
}

std::vector<std::uint32_t> TNameRuns::Hits(const TDirectoryStore& store, const TSearchCriteria& criteria,
                                           std::size_t& matches) const {
    matches = 0;
    std::vector<std::uint32_t> hits;
    const TNameTest test(criteria);
    if (test.TakesNone())
        return hits;
    const std::vector<TNameRange> ranges = NameRanges(store.Names(), test);
    // Both the ranges and the offsets ascend: each range's first run is sought from where the last
    // range's search ended, in steps that double, so close ranges cost a step or two each.
    const auto begin = offsets_.begin();
    std::size_t j = 0;
    const std::size_t runs = offsets_.size();
    for (const TNameRange& range : ranges) {
        const auto first = static_cast<std::int64_t>(range.First);
        const auto last = static_cast<std::int64_t>(range.Last);
        if (j < runs && offsets_[j] < first) {
            std::size_t below = j;  // an offset before the range
            std::size_t step = 1;
            while (below + step < runs && offsets_[below + step] < first) {
                below += step;
                step *= 2;
            }
            const std::size_t end = std::min(runs, below + step);
            j = static_cast<std::size_t>(std::lower_bound(begin + static_cast<std::ptrdiff_t>(below) + 1,
                                                          begin + static_cast<std::ptrdiff_t>(end), first) -
                                         begin);
        }
        for (; j < runs && offsets_[j] <= last; ++j) {
            const std::uint32_t k = runOf_[j];
            hits.push_back(k);
            matches += start_[k + 1] - start_[k];
        }
    }
    return hits;
}

std::optional<TNamePage> TNameRuns::Page(const TDirectoryStore& store, const TSearchCriteria& criteria,
                                         TSearchKind kind, std::size_t from, std::size_t limit) const {
    if (kind == skAddress && !byAddressOnce_)
        return std::nullopt;
    // An order that is the file order is answered as the file order.
    if ((kind == skAddress && !byAddress_) || (kind == skName && !byName_))
        kind = skPhone;
    try {
        std::size_t matches = 0;
        std::vector<std::uint32_t> hits = Hits(store, criteria, matches);
        TNamePage page;
        page.Count = static_cast<std::int32_t>(matches);
        if (from >= matches)
            return page;
        const std::size_t end = from + std::min(limit, matches - from);
        page.Rows.reserve(end - from);
        const std::size_t n = store.Records().size();
        auto gatherInto = [&](auto&& put) {
            for (const std::uint32_t k : hits)
                for (std::uint32_t p = start_[k]; p < start_[k + 1]; ++p)
                    put(NameOrderAt(p));
        };
        if (kind == skName) {
            // Run numbers follow the positions of the order.
            std::sort(hits.begin(), hits.end());
            std::size_t seen = 0;
            for (const std::uint32_t k : hits) {
                const std::size_t a = start_[k];
                const std::size_t length = start_[k + 1] - a;
                for (std::size_t i = std::max(from, seen); i < std::min(end, seen + length); ++i)
                    page.Rows.push_back(NameOrderAt(a + i - seen));
                seen += length;
                if (seen >= end)
                    break;
            }
        } else if (kind == skPhone && matches < n / 32) {
            // Few matches: their record numbers gathered take less than a map of all the records,
            // and the page is picked from them by rank.
            std::vector<std::int32_t> all;
            all.reserve(matches);
            gatherInto([&all](std::int32_t r) { all.push_back(r); });
            const auto first = all.begin() + static_cast<std::ptrdiff_t>(from);
            const auto last = all.begin() + static_cast<std::ptrdiff_t>(end);
            if (last != all.end())
                std::nth_element(all.begin(), last, all.end());
            if (first != all.begin())
                std::nth_element(all.begin(), first, last);
            std::sort(first, last);
            page.Rows.assign(first, last);
        } else {
            TRecordBits bits(n);
            gatherInto([&bits](std::int32_t r) { bits.Set(r); });
            std::size_t seen = 0;
            if (kind == skPhone) {
                const std::vector<std::uint64_t>& words = bits.Words();
                for (std::size_t w = 0; w < words.size() && seen < end; ++w) {
                    std::uint64_t word = words[w];
                    const auto ones = static_cast<std::size_t>(std::popcount(word));
                    if (seen + ones <= from) {
                        seen += ones;
                        continue;
                    }
                    for (; word && seen < end; word &= word - 1, ++seen)
                        if (seen >= from)
                            page.Rows.push_back(static_cast<std::int32_t>(w * 64) + std::countr_zero(word));
                }
            } else {
                for (const std::int32_t entry : byAddress_->Span()) {
                    const std::int32_t r = RecordOf(entry);
                    if (!bits.Test(r))
                        continue;
                    if (seen >= from)
                        page.Rows.push_back(r);
                    if (++seen == end)
                        break;
                }
            }
        }
        return page;
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
}
