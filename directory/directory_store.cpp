#include "directory/directory_store.h"

#include "directory/exceptions.h"
#include "directory/file_io.h"

#include <climits>
#include <cstring>
#include <new>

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
    // The entries are checked before they replace the order, so they land in a scratch array
    // first; it goes back to the system as soon as the order is updated.
    TBigArray<std::int32_t> entries;
    try {
        entries = TBigArray<std::int32_t>(n);
    } catch (const EOutOfMemory&) {
        return;  // the order stays what it was
    }
    std::int64_t got = FileRead(file.Get(), entries.data(), n * sizeof(std::int32_t));
    if (got <= 0)
        return;
    const std::size_t whole = static_cast<std::size_t>(got) / sizeof(std::int32_t);
    bool identity = fileOrder_;
    for (std::size_t i = 0; i < whole; ++i) {
        std::int32_t r = entries[i];
        if (r >= 0 && r < recordCount_ && order_[i] != r) {
            order_[i] = r;
            identity = false;
        }
    }
    if (!identity) {
        // Only a complete walk can tell that the order came back to the file order.
        identity = true;
        for (std::size_t i = 0; i < n && identity; ++i)
            identity = order_[i] == static_cast<std::int32_t>(i);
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
