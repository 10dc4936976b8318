#include "directory/directory_store.h"

#include "directory/exceptions.h"
#include "directory/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

// A record number is signed 32-bit, and the grid counts one row more than the records (its title
// row): a records file beyond that is refused by its count, before any memory is asked for.
void CheckRecordCount(std::uint64_t records) {
    if (records > static_cast<std::uint64_t>(INT32_MAX) - 1)
        throw Exception("Address.dbd holds more records than the directory can address");
}

// A file whose end cannot be found (a procfs file, say) cannot be read whole: it is not taken as empty.
std::int64_t SizeOf(const TFileHandle& file, const std::string& path) {
    std::int64_t size = file.Size();
    if (size < 0)
        throw EFOpenError(path);
    return size;
}

// A table for an order of n positions, with the entries of copy when given. Raises EOutOfMemory.
// The copy's entries are checked again on their way: copy may be a mapped order whose file was
// written over after it was checked.
std::shared_ptr<TBigArray<std::int32_t>> NewOrderTable(const TBigArray<std::int32_t>* copy, std::size_t n) {
    std::shared_ptr<TBigArray<std::int32_t>> table;
    try {
        table = std::make_shared<TBigArray<std::int32_t>>(n);
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    if (copy) {
        const std::int32_t* from = copy->Data();
        std::int32_t* to = table->Data();
        const auto records = static_cast<std::uint32_t>(n);
        for (std::size_t i = 0; i < n; ++i)
            to[i] = RecordOrZero(from[i], records);
    }
    return table;
}

// Whether each of the n entries names one of the n records, and whether each is its own position's.
struct TIndexCheck {
    bool Valid = false;
    bool FileOrder = false;
};
TIndexCheck CheckIndex(const std::int32_t* entries, std::size_t n) {
    // Without a branch, so the compiler can take several entries a step.
    unsigned outside = 0;
    unsigned differ = 0;
    const auto count = static_cast<std::uint32_t>(n);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto r = static_cast<std::uint32_t>(entries[i]);
        outside |= static_cast<unsigned>(r >= count);
        differ |= static_cast<unsigned>(r != i);
    }
    return {outside == 0, differ == 0};
}

// Copies whole entries of an index file over slots, the positions first on: an entry outside the
// records keeps what its position held (its own record number in a fresh table). Gives whether
// every position now holds its own record number. Without a branch, so the compiler can take
// several entries a step.
bool ReplaceEntries(std::int32_t* slots, const std::int32_t* entries, std::size_t whole, std::size_t first,
                    bool fresh, std::int32_t count) {
    const auto from = static_cast<std::int32_t>(first);
    unsigned differ = 0;
    for (std::size_t k = 0; k < whole; ++k) {
        const std::int32_t r = entries[k];
        const std::int32_t own = from + static_cast<std::int32_t>(k);
        const std::int32_t before = fresh ? own : slots[k];
        const std::int32_t v = static_cast<std::uint32_t>(r) < static_cast<std::uint32_t>(count) ? r : before;
        slots[k] = v;
        differ |= static_cast<unsigned>(v != own);
    }
    return differ == 0;
}

}  // namespace

std::string DataFilePath(const std::filesystem::path& folder, std::string_view fileName) {
    return folder.empty() ? std::string(fileName) : (folder / fileName).string();
}

void TDirectoryStore::LoadDirectory(const std::filesystem::path& folder) {
    Release();
    // Every file of this load, and every index file read for a sort later, comes from one set.
    folder_ = folder;
    set_.Open(folder);
    try {
        LoadRecords();
        LoadNames();
        LoadStreets();
    } catch (const std::bad_alloc&) {
        ReleaseData();
        ThrowOutOfMemory();
    } catch (const EOutOfMemory&) {
        ReleaseData();
        throw;
    }
}

void TDirectoryStore::LoadRecords() {
    const std::string path = DataFilePath(folder_, kRecordsFile);
    TFileHandle file(set_.OpenFile(kRecordsFile));
    if (!file.IsOpen())
        throw EFOpenError(path, errno);
    const std::uint64_t n = static_cast<std::uint64_t>(SizeOf(file, path)) / sizeof(TAddressRecord);
    CheckRecordCount(n);

    // Whole records only: the bytes of a trailing partial record are never read. Their pages come
    // in as they are read, on the thread that reads them: the kernel puts a file's pages in place
    // a page at a time on the one thread that asks, so pages put in at the load cost a pass of
    // their own, where a search's parts bring in each its own share at once, and a first page of
    // the grid or a name search brings in only the records it shows.
    records_ = TBigArray<TAddressRecord>::FromFile(file.Get(), n, TPagesIn::OnFirstRead);
    recordCount_ = static_cast<std::int32_t>(n);
    SetOrder(skPhone);
}

void TDirectoryStore::LoadNames() {
    const std::string path = DataFilePath(folder_, kNamesFile);
    TFileHandle file(set_.OpenFile(kNamesFile));
    if (!file.IsOpen())
        throw EFOpenError(path, errno);
    // A file shorter than its size said leaves zero bytes, which read as empty names. Its pages come
    // in as they are read: a search by phone or by address reads no name, and a listing or the
    // grid reads the names of its lines only; a scan of every name takes a fault for each 64 KB
    // (the row of TPagesIn::OnFirstRead in bench/README.md measures both).
    names_ = TBigArray<char>::FromFile(file.Get(), static_cast<std::size_t>(SizeOf(file, path)),
                                       TPagesIn::OnFirstRead);
}

void TDirectoryStore::LoadStreets() {
    streets_.Clear();
    streets_.LoadFromFile(TFileHandle(set_.OpenFile(kStreetsFile)), DataFilePath(folder_, kStreetsFile));
}

void TDirectoryStore::SetOrder(TSearchKind kind) {
    const TOrderTraits* order = OrderOf(kind);
    if (!order)
        return;
    if (order->IndexFile) {
        ReadIndex(order->IndexFile);
        return;
    }
    // A table made for an index file is kept and made the file order again: it would have to be
    // made anew at the next sort, and a view of the order taken earlier still reads it. A table a
    // selection shows is left to the selection: the file order needs none.
    if (orderMapped_ || order_.use_count() > 1) {
        order_.reset();
        orderMapped_ = false;
    } else if (order_) {
        std::int32_t* numbers = order_->Data();
        for (std::size_t i = 0; i < order_->Size(); ++i)
            numbers[i] = static_cast<std::int32_t>(i);
    }
    fileOrder_ = true;
}

void TDirectoryStore::ReadIndex(const char* fileName) {
    if (recordCount_ == 0)
        return;
    TFileHandle file(set_.OpenFile(fileName));
    if (!file.IsOpen())
        return;
    const std::size_t n = static_cast<std::size_t>(recordCount_);
    const int handle = file.Get();
    if (MapIndex(file, fileName, n))
        return;
    // Until the first sort the file order has no table; it is made when the file gives an entry,
    // and a position the file does not replace gets its own record number, as the file order has it.
    // A table a selection shows is not written: the order goes on in a copy of it.
    const bool fresh = !order_;
    bool same = true;  // order[i] == i for every position the file reached
    std::size_t done = 0;
    // Each entry is checked as it is copied into the table, so no entry reaches the order unchecked,
    // whatever the file holds or comes to hold later.
    auto take = [&](const std::int32_t* entries, std::size_t whole) {
        if (done == 0 && (fresh || orderMapped_ || order_.use_count() > 1)) {
            order_ = NewOrderTable(fresh ? nullptr : order_.get(), n);
            orderMapped_ = false;
        }
        same = ReplaceEntries(order_->Data() + done, entries, whole, done, fresh, recordCount_) && same;
        done += whole;
    };
    // Read through a small buffer that stays in the cache rather than a second order-sized array
    // of fresh pages. Positions beyond a short file keep what they held.
    constexpr std::size_t kPiece = std::size_t{1} << 14;  // 64 KB
    std::vector<std::int32_t> piece;
    try {
        piece.resize(std::min(kPiece, n));
    } catch (const std::bad_alloc&) {
        return;  // the order stays what it was
    }
    while (done < n) {
        const std::size_t want = std::min(piece.size(), n - done);
        const std::int64_t got = FileRead(handle, piece.data(), want * sizeof(std::int32_t));
        // Whole entries only: a short file may end inside one.
        const std::size_t whole = got > 0 ? static_cast<std::size_t>(got) / sizeof(std::int32_t) : 0;
        if (whole == 0)
            break;
        take(piece.data(), whole);
        if (static_cast<std::size_t>(got) < want * sizeof(std::int32_t))
            break;  // the end of a short file
    }
    if (done == 0)
        return;  // nothing replaced: the order stays what it was
    std::int32_t* order = order_->Data();
    if (fresh)
        for (std::size_t i = done; i < n; ++i)
            order[i] = static_cast<std::int32_t>(i);
    // Positions the file did not reach keep an order that was the file order or not.
    else if (!fileOrder_)
        for (std::size_t i = done; i < n && same; ++i)
            same = order[i] == static_cast<std::int32_t>(i);
    fileOrder_ = same;
}

// An index file of a set build made, with an entry for every record, each naming a record, is the
// order as it stands: it is mapped and shared with the page cache, and costs no fresh table. Such a
// file is never written again, so the order and a selection sharing it keep what they showed.
// Any other file is copied entry by entry (ReadIndex): a plain folder's file may be written over in
// place, and the positions a short file leaves, or a selection, must keep the entries it held
// before. The readers of a mapped order still check each entry as they read it (TRecordNumbers'
// bound, OrderedRecords, the search's walks): a set's file can be written over all the same by
// someone who may write it, and what is read then must still be a record.
bool TDirectoryStore::MapIndex(const TFileHandle& file, const char* fileName, std::size_t n) {
    if (!set_.InSet(fileName))
        return false;
    const std::int64_t size = file.Size();
    if (size < 0 || static_cast<std::uint64_t>(size) / sizeof(std::int32_t) < n)
        return false;
    TBigArray<std::int32_t> mapped = TBigArray<std::int32_t>::MapOf(file.Get(), n);
    if (!mapped.Data())
        return false;
    const TIndexCheck check = CheckIndex(mapped.Data(), n);
    if (!check.Valid)
        return false;
    try {
        order_ = std::make_shared<TBigArray<std::int32_t>>(std::move(mapped));
    } catch (const std::bad_alloc&) {
        ThrowOutOfMemory();
    }
    orderMapped_ = true;
    fileOrder_ = check.FileOrder;
    return true;
}

void TDirectoryStore::Release() {
    set_.Close();
    ReleaseData();
}

void TDirectoryStore::ReleaseData() {
    streets_.Clear();
    names_.Reset();
    records_.Reset();
    order_.reset();
    orderMapped_ = false;
    recordCount_ = 0;
    fileOrder_ = true;
}

std::string_view TDirectoryStore::NameOf(const TAddressRecord& r) const {
    return NameAt(names_.Span(), r.NameOffset);
}

std::string_view TDirectoryStore::StreetOf(const TAddressRecord& r) const {
    const int line = StreetLineOf(r);
    return line < 0 ? std::string_view() : streets_.Strings(line);
}
