#include "directory/directory_store.h"

#include "directory/exceptions.h"
#include "directory/file_io.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::string PathIn(const std::filesystem::path& folder, const char* fileName) {
    return folder.empty() ? std::string(fileName) : (folder / fileName).string();
}

}  // namespace

void TDirectoryStore::LoadDirectory(const std::filesystem::path& folder) {
    Release();
    folder_ = folder;
    try {
        LoadRecords(folder);
        LoadNames(folder);
        LoadStreets(folder);
    } catch (const std::bad_alloc&) {
        Release();
        ThrowArrayTooLarge();
    } catch (const EOutOfMemory&) {
        Release();
        throw;
    }
}

void TDirectoryStore::LoadRecords(const std::filesystem::path& folder) {
    TFileHandle file(PathIn(folder, kRecordsFile), fmOpenRead);
    if (!file.IsOpen())
        throw EFOpenError(kRecordsFile);
    std::int64_t size = file.Size();
    std::uint64_t n = size > 0 ? static_cast<std::uint64_t>(size) / sizeof(TAddressRecord) : 0;
    if (n > static_cast<std::uint64_t>(INT32_MAX))
        ThrowArrayTooLarge();

    order_ = TBigArray<std::int32_t>(n);
    records_ = TBigArray<TAddressRecord>(n);
    recordCount_ = static_cast<std::int32_t>(n);
    SetOrder(skPhone);

    // Whole records only: the bytes of a trailing partial record are never read.
    FileRead(file.Get(), records_.data(), n * sizeof(TAddressRecord));
}

void TDirectoryStore::LoadNames(const std::filesystem::path& folder) {
    TFileHandle file(PathIn(folder, kNamesFile), fmOpenRead);
    if (!file.IsOpen())
        throw EFOpenError(kNamesFile);
    std::int64_t size = file.Size();
    names_ = TBigArray<char>(size > 0 ? static_cast<std::size_t>(size) : 0);
    std::int64_t got = FileRead(file.Get(), names_.data(), names_.size());
    (void)got;  // a short read leaves zero bytes, which read as empty names
}

void TDirectoryStore::LoadStreets(const std::filesystem::path& folder) {
    streets_.Clear();
    streets_.LoadFromFile(PathIn(folder, kStreetsFile), kStreetsFile);
}

void TDirectoryStore::SetOrder(TSearchKind kind) {
    switch (kind) {
    case skAddress: ReadIndex(kAddressIndexFile); break;
    case skName: ReadIndex(kNameIndexFile); break;
    case skPhone:
        for (std::int32_t i = 0; i < recordCount_; ++i)
            order_[static_cast<std::size_t>(i)] = i;
        fileOrder_ = true;
        break;
    }
}

void TDirectoryStore::ReadIndex(const char* fileName) {
    if (recordCount_ == 0)
        return;
    TFileHandle file(PathIn(folder_, fileName), fmOpenRead);
    if (!file.IsOpen())
        return;
    const std::size_t n = static_cast<std::size_t>(recordCount_);
    // The entries are checked before they replace the order, so they pass through a small buffer
    // that stays in the cache, a piece of the file at a time, instead of a second order-sized array
    // of fresh pages.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::vector<std::int32_t> piece;
    try {
        piece.resize(std::min(kPiece, n));
    } catch (const std::bad_alloc&) {
        return;  // the order stays what it was
    }
    std::int32_t* order = order_.data();
    const auto count = static_cast<std::int32_t>(n);
    bool identity = true;  // of the positions the file has replaced so far
    std::size_t done = 0;
    while (done < n) {
        const std::size_t want = std::min(piece.size(), n - done);
        std::int64_t got = FileRead(file.Get(), piece.data(), want * sizeof(std::int32_t));
        if (got <= 0)
            break;
        // A piece that ends inside an entry: the rest of it comes first in the next read.
        std::size_t whole = static_cast<std::size_t>(got) / sizeof(std::int32_t);
        std::size_t spare = static_cast<std::size_t>(got) % sizeof(std::int32_t);
        for (std::size_t k = 0; k < whole; ++k) {
            const std::int32_t r = piece[k];
            std::int32_t& slot = order[done + k];
            if (r >= 0 && r < count)
                slot = r;
            identity &= slot == static_cast<std::int32_t>(done + k);
        }
        done += whole;
        if (spare != 0) {
            // Only a short file ends inside an entry; anything after it is not there to read.
            break;
        }
        if (whole < want)
            break;
    }
    if (identity && !fileOrder_) {
        // Positions the file did not reach keep entries of an order that was not the file order.
        for (std::size_t i = done; i < n && identity; ++i)
            identity = order[i] == static_cast<std::int32_t>(i);
    }
    fileOrder_ = identity;
}

void TDirectoryStore::Release() {
    streets_.Clear();
    names_.reset();
    records_.reset();
    order_.reset();
    recordCount_ = 0;
    fileOrder_ = true;
}

std::string_view TDirectoryStore::NameOf(const TAddressRecord& r) const {
    if (r.NameOffset < 0 || static_cast<std::size_t>(r.NameOffset) >= names_.size())
        return {};
    const char* begin = names_.data() + r.NameOffset;
    std::size_t room = names_.size() - static_cast<std::size_t>(r.NameOffset);
    const void* nul = std::memchr(begin, '\0', room);
    return {begin, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : room};
}

std::string_view TDirectoryStore::StreetOf(const TAddressRecord& r) const {
    if (r.Street < 1 || r.Street > streets_.Count())
        return {};
    return streets_.Strings(r.Street - 1);
}
