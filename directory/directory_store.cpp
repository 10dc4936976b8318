#include "directory/directory_store.h"

#include "directory/exceptions.h"
#include "directory/file_io.h"
#include "directory/parallel_read.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <unistd.h>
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
    ReadInPieces(file.Get(), records_.data(), n * sizeof(TAddressRecord));
}

void TDirectoryStore::LoadNames(const std::filesystem::path& folder) {
    TFileHandle file(PathIn(folder, kNamesFile), fmOpenRead);
    if (!file.IsOpen())
        throw EFOpenError(kNamesFile);
    std::int64_t size = file.Size();
    names_ = TBigArray<char>(size > 0 ? static_cast<std::size_t>(size) : 0);
    std::int64_t got = ReadInPieces(file.Get(), names_.data(), names_.size());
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
    case skPhone: {
        std::int32_t* order = order_.data();
        // Right after the allocation these are fresh pages: filled side by side, like the reads.
        ForEachPiece(static_cast<std::size_t>(recordCount_), std::size_t{1} << 20, std::size_t{1} << 19,
                     [order](std::size_t begin, std::size_t end) {
                         for (std::size_t i = begin; i < end; ++i)
                             order[i] = static_cast<std::int32_t>(i);
                     });
        fileOrder_ = true;
        break;
    }
    }
}

void TDirectoryStore::ReadIndex(const char* fileName) {
    if (recordCount_ == 0)
        return;
    TFileHandle file(PathIn(folder_, fileName), fmOpenRead);
    if (!file.IsOpen())
        return;
    const std::size_t n = static_cast<std::size_t>(recordCount_);
    const int handle = file.Get();
    std::int32_t* order = order_.data();
    const auto count = static_cast<std::int32_t>(n);
    // The entries are checked before they replace the order, so they pass through a small buffer
    // that stays in the cache, a piece of the file at a time, instead of a second order-sized
    // array of fresh pages. Pieces of the order are independent; they are done side by side.
    // Positions beyond a short file keep what they held.
    std::atomic<bool> identity{true};
    ForEachPiece(n, std::size_t{1} << 20, 1, [&](std::size_t begin, std::size_t end) {
        constexpr std::size_t kPiece = std::size_t{1} << 14;  // 64 KB: from the heap, not fresh pages
        std::vector<std::int32_t> piece;
        try {
            piece.resize(std::min(kPiece, end - begin));
        } catch (const std::bad_alloc&) {
            identity = identity && fileOrder_;
            return;  // this part of the order stays what it was
        }
        bool same = true;  // order[i] == i for every position of this part
        std::size_t done = begin;
        while (done < end) {
            const std::size_t want = std::min(piece.size(), end - done);
            const ssize_t got = ::pread(handle, piece.data(), want * sizeof(std::int32_t),
                                        static_cast<off_t>(done * sizeof(std::int32_t)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            // Whole entries only: a short file may end inside one.
            const std::size_t whole = static_cast<std::size_t>(got) / sizeof(std::int32_t);
            // Without a branch, so the compiler can take several entries a step.
            std::int32_t* slots = order + done;
            const auto first = static_cast<std::int32_t>(done);
            unsigned differ = 0;
            for (std::size_t k = 0; k < whole; ++k) {
                const std::int32_t r = piece[k];
                const std::int32_t v = static_cast<std::uint32_t>(r) < static_cast<std::uint32_t>(count) ? r : slots[k];
                slots[k] = v;
                differ |= static_cast<unsigned>(v != first + static_cast<std::int32_t>(k));
            }
            same = same && differ == 0;
            done += whole;
            if (whole == 0)
                break;  // less than one entry left: a short file that ends inside one
        }
        // Positions the file did not reach keep an order that was the file order or not.
        if (!fileOrder_)
            for (std::size_t i = done; i < end && same; ++i)
                same = order[i] == static_cast<std::int32_t>(i);
        if (!same)
            identity = false;
    });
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
