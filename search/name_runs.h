#pragma once
// A name search answered a page at a time, without a pass over the records. The order by name
// holds the records of one name side by side: once, at the load, the runs of that order whose
// records share a name offset are noted, each with where it starts, and the runs are sorted by
// their offsets. A search then finds the offsets whose names hold the text in the names alone
// (NameRanges), takes the runs of those offsets, sums their lengths for the count and gathers
// only the rows of the page asked for. The answer is the walk's (SearchDirectory's) in every
// order, which holds only while each order lists every record once: Make checks that.

#include "directory/big_array.h"
#include "directory/directory_store.h"
#include "search/criteria.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// A page of a name search's answer.
struct TNamePage {
    std::int32_t Count = 0;          // the matches, all of them
    std::vector<std::int32_t> Rows;  // the record numbers of the matches from the page's first on
};

class TNameRuns {
public:
    using TTable = std::shared_ptr<const TBigArray<std::int32_t>>;

    // The runs of the order by name over store's records: byName is its table as read, none for
    // the file order, and nullopt when it cannot be read. No runs when it does not list every
    // record once. byAddress, given the same way, is kept to answer in its order when it too
    // lists every record once. The records and each order are read once, a window at a time,
    // and their pages let go after it (ReadOnce): a load leaves none of them held. Raises
    // EOutOfMemory when memory for the runs cannot be had.
    static std::unique_ptr<const TNameRuns> Make(const TDirectoryStore& store,
                                                 const std::optional<TTable>& byName,
                                                 const std::optional<TTable>& byAddress);

    // The matches of the name search criteria in the order of kind, from the match numbered from
    // on, at most limit of them; none when that order is not one this can answer in (the search
    // must then walk the records). store is the one given to Make. Raises EOutOfMemory when memory
    // for the page cannot be had.
    std::optional<TNamePage> Page(const TDirectoryStore& store, const TSearchCriteria& criteria,
                                  TSearchKind kind, std::size_t from, std::size_t limit) const;

    // The memory the runs take beside the orders.
    std::size_t Bytes() const;

private:
    TNameRuns() = default;
    // The runs, by number, whose offsets hold the text of criteria, and the sum of their lengths.
    std::vector<std::uint32_t> Hits(const TDirectoryStore& store, const TSearchCriteria& criteria,
                                    std::size_t& matches) const;

    // An entry of an order as a record number. An order's table may be its file's pages, which
    // can be written over after the check at the load: an entry that names no record is taken as
    // record 0, as the store takes it.
    std::int32_t RecordOf(std::int32_t entry) const { return RecordOrZero(entry, n_); }
    // The record at position p of the order by name.
    std::int32_t NameOrderAt(std::size_t p) const {
        return byName_ ? RecordOf((*byName_)[p]) : static_cast<std::int32_t>(p);
    }

    std::uint32_t n_ = 0;         // the records
    TTable byName_;               // none for the file order
    TTable byAddress_;            // none for the file order
    bool byAddressOnce_ = false;  // whether the order by address lists every record once
    // Run k holds the positions start_[k] to start_[k + 1] - 1 of the order by name.
    std::vector<std::uint32_t> start_;
    // The runs' offsets in increasing order, and the run each belongs to.
    std::vector<std::int32_t> offsets_;
    std::vector<std::uint32_t> runOf_;
};

// True when order holds each of the record numbers 0 to count - 1 exactly once; a pass made once
// (ReadOnce), which lets a mapped order's pages go after it.
bool ListsEachRecordOnce(std::span<const std::int32_t> order, std::size_t count);
