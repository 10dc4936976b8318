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

// Gives write the five files of image, one at a time in the order of kDataFiles; the records and
// the names are views of the image, not copies. step is told "sorting" before the orders are made
// and "writing" before the first file.
void ForEachImageFile(const TDirectoryImage& image, const std::function<void(const TImageFile&)>& write,
                      const std::function<void(const char* step)>& step = {});

// The bytes of Address.dbs: each street followed by CR LF.
std::string StreetsFileText(const std::vector<std::string>& streets);
// The bytes of Address.dbd of these records.
std::span<const char> RecordsFileBytes(std::span<const TAddressRecord> records);
// The bytes of an index file of these record numbers.
std::span<const char> IndexFileBytes(std::span<const std::int32_t> entries);
