#pragma once
// The layout of the directory's five data files: the fixed 24-byte record of Address.dbd, the
// index entries of Address.iad and Address.ina, and the limits every writer and checker keeps to.

#include "format/columns.h"

#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

// Fields are little-endian in the file and the records are read straight into memory, so the code
// is right only where the host is little-endian too; the assertion turns a build for any other host
// into a compile error instead of a directory of scrambled numbers.
static_assert(std::endian::native == std::endian::little,
              "Address.dbd is read in place: the host must be little-endian");

// The five files of a directory, by the names the browser opens them with.
inline constexpr const char* kRecordsFile = "Address.dbd";
inline constexpr const char* kNamesFile = "Address.dbn";
inline constexpr const char* kStreetsFile = "Address.dbs";
inline constexpr const char* kAddressIndexFile = "Address.iad";
inline constexpr const char* kNameIndexFile = "Address.ina";
inline constexpr const char* kDataFiles[] = {kRecordsFile, kNamesFile, kStreetsFile, kAddressIndexFile,
                                             kNameIndexFile};

// The streets file's lines end in CR LF.
inline constexpr std::string_view kStreetLineEnd = "\r\n";

struct TAddressRecord {
    std::int32_t Phone;       // the number's digits as one decimal integer
    std::int32_t NameOffset;  // byte offset of the name in Address.dbn
    char House[10];           // up to 9 bytes and a NUL; bytes after the first NUL are ignored
    std::int16_t Kvart;       // apartment
    std::int16_t PostIndex;
    std::int16_t Street;  // 1-based line of Address.dbs
};

static_assert(sizeof(TAddressRecord) == 24);
static_assert(alignof(TAddressRecord) <= 4);
static_assert(offsetof(TAddressRecord, Phone) == 0);
static_assert(offsetof(TAddressRecord, NameOffset) == 4);
static_assert(offsetof(TAddressRecord, House) == 8);
static_assert(offsetof(TAddressRecord, Kvart) == 18);
static_assert(offsetof(TAddressRecord, PostIndex) == 20);
static_assert(offsetof(TAddressRecord, Street) == 22);

inline constexpr std::size_t kRecordSize = sizeof(TAddressRecord);
// An index file is one record number (int32, little-endian) for each record, in the order's sequence.
inline constexpr std::size_t kIndexEntrySize = sizeof(std::int32_t);
inline constexpr std::size_t kHouseBytes = sizeof(TAddressRecord::House);
// The longest house a record can hold: its field keeps a NUL after it.
inline constexpr std::size_t kMaxHouseLength = kHouseBytes - 1;
// A record's street number is a signed 16-bit line number from 1.
inline constexpr int kMaxStreets = INT16_MAX;

// The house text: up to the first NUL, or all 10 bytes when the field holds none.
inline std::string_view HouseText(const TAddressRecord& r) {
    std::size_t n = 0;
    while (n < sizeof r.House && r.House[n] != '\0')
        ++n;
    return {r.House, n};
}

// Where the name at a byte offset of a names image is looked for: the bytes from the offset to the
// end of the image; empty when the offset lies outside it.
inline std::string_view NameRoom(std::span<const char> names, std::int32_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= names.size())
        return {};
    return {names.data() + offset, names.size() - static_cast<std::size_t>(offset)};
}

// The name at a byte offset of a names image: up to the next NUL, or to the end of the image when
// none follows; empty when the offset lies outside the image.
inline std::string_view NameAt(std::span<const char> names, std::int32_t offset) {
    const std::string_view rest = NameRoom(names, offset);
    const char* begin = rest.data();
    const std::size_t room = rest.size();
    // A name is a few dozen bytes and a listing finds millions of ends: eight bytes a step while
    // eight remain in the image, where memchr's set-up for the whole rest of it cost more than the
    // search.
    std::size_t n = 0;
    for (; room - n >= 8; n += 8) {
        std::uint64_t w;
        std::memcpy(&w, begin + n, 8);
        const std::uint64_t zero = (w - 0x0101010101010101u) & ~w & 0x8080808080808080u;
        if (zero != 0)
            return {begin, n + static_cast<std::size_t>(std::countr_zero(zero)) / 8};
    }
    while (n < room && begin[n] != '\0')
        ++n;
    return {begin, n};
}
