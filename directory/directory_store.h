#pragma once
// The whole directory in memory: the records of Address.dbd, the names of Address.dbn, the streets
// of Address.dbs and the current order (file order, or one of the two index files).

#include "directory/big_array.h"
#include "directory/directory_set.h"
#include "directory/file_io.h"
#include "directory/record_numbers.h"
#include "directory/string_list.h"
#include "format/orders.h"
#include "format/record_layout.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// A data file's path as it is opened and named in messages: the bare name in the current folder
// (an empty folder), else the folder and the name joined.
std::string DataFilePath(const std::filesystem::path& folder, std::string_view fileName);

class TDirectoryStore {
public:
    // Loads the five files of folder (empty: the current directory, by bare name). Reads the
    // records, sets the file order, reads the names, then the streets. A file that cannot be opened,
    // or whose end cannot be found, raises EFOpenError with its name as opened (folder joined with
    // the file's name, the bare name without a folder) and loading stops there;
    // a records file with more records than a record number can reach raises Exception before
    // anything is allocated and leaves the store empty; memory that cannot be had
    // raises EOutOfMemory and leaves the store empty. Either way the store stays usable: what
    // was loaded before the failure is kept and the parts not reached are empty.
    // A folder written by build is read from the one set its "current" showed at the start, and
    // that set is held until Release or the next load: the sorts read the same edition's index files.
    void LoadDirectory(const std::filesystem::path& folder = {});

    // Makes the order of kind current. skPhone is the file order; skAddress and skName read
    // Address.iad / Address.ina anew. A missing index file changes nothing; a short one replaces
    // only the positions it reaches; entries outside 0 to N - 1 leave their position as it was.
    // Never throws for a file; nothing is reported. A file of a built set with N entries that all
    // name a record is mapped and is the order's table itself; any other is copied into a table of
    // the store's,
    // which may need to be new (the first time, after a mapped order, or while a selection shows
    // the old one): when memory for it cannot be had, EOutOfMemory, and the order stays.
    void SetOrder(TSearchKind kind);

    // Releases everything, the hold on the set too; the store is empty afterwards.
    void Release();

    // The set the files were loaded from, kept also when the load failed: a caller that looks at
    // the files themselves (their sizes, check's findings) looks at the same edition.
    const TDirectorySet& Set() const { return set_; }

    std::int32_t RecordCount() const { return recordCount_; }
    // The current order, position by position. The file order needs no table until an index file
    // has been copied into one; from then on that table stays and holds whichever order is
    // current (back to the file order while a selection shows it, or after a mapped order, the
    // file order has none again). Each entry is checked as it is read: a mapped order's file may
    // be written over.
    TRecordNumbers Order() const {
        return order_ ? TRecordNumbers(order_->Span(), static_cast<std::uint32_t>(recordCount_))
                      : TRecordNumbers::FileOrder(static_cast<std::size_t>(recordCount_));
    }
    // The table behind Order(), for a selection of every position to share (none for the file
    // order without one). While it is shared, a change of order makes a new table, so the
    // selection keeps showing what it showed. A mapped order's table is its file's pages: every
    // reader takes an entry not below its Size() (the records' count) as record 0.
    std::shared_ptr<const TBigArray<std::int32_t>> OrderTable() const { return order_; }
    std::span<const TAddressRecord> Records() const { return records_.Span(); }
    std::span<const char> Names() const { return names_.Span(); }
    const TStringList& Streets() const { return streets_; }
    // True while the current order is the file order (Order[i] == i for every i).
    bool IsFileOrder() const { return fileOrder_; }

    // The record at position i of the current order; 0 <= i < RecordCount().
    const TAddressRecord& OrderedRecords(std::int32_t i) const {
        const auto at = static_cast<std::size_t>(i);
        if (!order_)
            return records_[at];
        const auto r = static_cast<std::uint32_t>((*order_)[at]);
        return records_[r < records_.Size() ? r : 0];
    }

    // A record's name: from its NameOffset up to the next NUL, or to the end of the names when no
    // NUL follows; empty when the offset lies outside the names.
    std::string_view NameOf(const TAddressRecord& r) const;
    // A record's street: line Street - 1 of the streets, empty when it has no line.
    std::string_view StreetOf(const TAddressRecord& r) const;
    // The 0-based line of the streets that StreetOf gives, or -1 when the record's has none.
    int StreetLineOf(const TAddressRecord& r) const {
        return r.Street < 1 || r.Street > streets_.Count() ? -1 : r.Street - 1;
    }

private:
    void LoadRecords();
    void LoadNames();
    void LoadStreets();
    void ReadIndex(const char* fileName);
    bool MapIndex(const TFileHandle& file, const char* fileName, std::size_t n);
    // Empties the store and keeps the set: what failed to load can still be looked at in it.
    void ReleaseData();

    // None while no index file has replaced the file order; shared with a selection of every
    // position (TChoice::AssignOrder).
    std::shared_ptr<TBigArray<std::int32_t>> order_;
    bool orderMapped_ = false;  // order_ is an index file mapped read-only: never written
    TBigArray<TAddressRecord> records_;
    TBigArray<char> names_;
    TStringList streets_;
    std::int32_t recordCount_ = 0;
    bool fileOrder_ = true;
    // The set the files were loaded from, held for the sorts to come (see directory_set.h).
    TDirectorySet set_;
    std::filesystem::path folder_;  // as given, for the names of its files in messages
};
