#pragma once
// How many digits a phone has, and the mask the search dialog gives its phone field: the six
// digit positions "00-00-00" for a directory whose phones have six digits or fewer, and for a
// longer one the extra positions in the first group ("000-00-00" for seven).

#include "format/on_threads.h"
#include "format/record_layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr int kShortPhoneDigits = 6;
// A signed 32-bit phone has at most ten digits.
inline constexpr int kMostPhoneDigits = 10;

// The digits of a phone as the grid shows it, its sign left out.
inline int PhoneDigits(std::int32_t phone) {
    std::int64_t value = phone < 0 ? -std::int64_t{phone} : phone;
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// The digits of the longest phone of the records, at least kShortPhoneDigits.
inline int LongestPhoneDigits(std::span<const TAddressRecord> records) {
    std::int32_t least = 0, most = 0;
    for (const TAddressRecord& r : records) {
        least = r.Phone < least ? r.Phone : least;
        most = r.Phone > most ? r.Phone : most;
    }
    const int digits = std::max(PhoneDigits(least), PhoneDigits(most));
    return digits > kShortPhoneDigits ? digits : kShortPhoneDigits;
}

// The same, a large city's records in a few parts at once: one core reads memory slower than a few.
inline int LongestPhoneDigitsInParts(std::span<const TAddressRecord> records) {
    constexpr std::size_t kRecordsAPart = std::size_t{1} << 20;
    constexpr std::size_t kMostParts = 4;
    const std::size_t parts = std::clamp<std::size_t>(records.size() / kRecordsAPart, 1, kMostParts);
    const std::size_t step = records.size() / parts;
    std::array<int, kMostParts> digits{};
    RunInParts(parts, [&](std::size_t p) {
        const std::size_t begin = p * step;
        digits[p] =
            LongestPhoneDigits(records.subspan(begin, p + 1 == parts ? records.size() - begin : step));
    });
    return *std::max_element(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(parts));
}

// The mask of the phone field with so many digit positions, "00-00-00" for six or fewer.
inline std::string PhoneMask(int digits) {
    const int first = digits > kShortPhoneDigits ? digits - 4 : 2;
    return std::string(static_cast<std::size_t>(first), '0') + "-00-00";
}
