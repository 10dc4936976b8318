#pragma once
// The directory's fixed 24-byte record, exactly as it stands in Address.dbd.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

// Fields are little-endian in the file and the records are read straight into memory, so the code
// is right only where the host is little-endian too; the assertion turns a build for any other host
// into a compile error instead of a directory of scrambled numbers.
static_assert(std::endian::native == std::endian::little,
              "Address.dbd is read in place: the host must be little-endian");

enum TSearchKind : int { skAddress = 1, skName = 2, skPhone = 3 };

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

// The house text: up to the first NUL, or all 10 bytes when the field holds none.
inline std::string_view HouseText(const TAddressRecord& r) {
    std::size_t n = 0;
    while (n < sizeof r.House && r.House[n] != '\0')
        ++n;
    return {r.House, n};
}

// The name at a byte offset of a names image: up to the next NUL, or to the end of the image when
// none follows; empty when the offset lies outside the image.
inline std::string_view NameAt(std::span<const char> names, std::int32_t offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= names.size())
        return {};
    const char* begin = names.data() + offset;
    const std::size_t room = names.size() - static_cast<std::size_t>(offset);
    const void* nul = std::memchr(begin, '\0', room);
    return {begin, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : room};
}
