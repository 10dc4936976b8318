#pragma once
// A directory made in memory (by build, by sample, by a test) and the bytes of its five data files:
// the one place where a directory's files are put together.

#include "format/record_layout.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TDirectoryImage {
    std::vector<TAddressRecord> Records;  // in file order
    std::string Names;                    // the whole of Address.dbn
    std::vector<std::string> Streets;     // line k is street number k + 1
    // The two index files; when not given, sorted as the browser's orders need (NameOrder,
    // AddressOrder). A test gives its own to write a directory whose orders are wrong.
    std::optional<std::vector<std::int32_t>> AddressIndex;
    std::optional<std::vector<std::int32_t>> NameIndex;
};

// The contents of one data file.
struct TImageFile {
    const char* Name;  // one of kDataFiles
    std::span<const char> Bytes;
};

// How the files are given to write: one at a time on the calling thread in the order of
// kDataFiles, or all at once, each on a thread of its own as soon as its bytes are there (write is
// then called from several threads together; a failure is thrown once all have ended). A file no
// thread can be had for is given on the calling thread.
enum class TImageWrites { InTurn, AtOnce };

// Gives write the five files of image; the records and the names are views of the image, not
// copies. step is told, on the calling thread, what is being waited for: "sorting by address",
// "sorting by name", then "writing" (with the files written so far, at once).
void ForEachImageFile(const TDirectoryImage& image, const std::function<void(const TImageFile&)>& write,
                      const std::function<void(const char* step)>& step = {},
                      TImageWrites writes = TImageWrites::InTurn);

// The bytes of Address.dbs: each street followed by CR LF.
std::string StreetsFileText(const std::vector<std::string>& streets);
// The bytes of Address.dbd of these records.
std::span<const char> RecordsFileBytes(std::span<const TAddressRecord> records);
// The bytes of an index file of these record numbers.
std::span<const char> IndexFileBytes(std::span<const std::int32_t> entries);
