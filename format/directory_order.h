#pragma once
// How the producer sorts the two index files. The browser never sorts; build and sample write
// Address.ina and Address.iad in these orders.
//
// Texts compare in Russian alphabetical order: signs and digits first (by byte), then Latin
// letters, then Cyrillic from А to Я with Ё beside Е (it weighs as Е; only between otherwise equal
// texts does Е come before Ё), letter case ignored until everything else is equal.

#include "format/record_layout.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Negative, zero or positive as a stands before, with or after b; zero only for equal bytes.
int CompareCollated(std::string_view a, std::string_view b);
// The street list's order: as CompareCollated, but texts equal under it (letter case, Ё for Е) by
// their Windows-1251 bytes, so that the order of equal streets never depends on where they came from.
int CompareStreetLines(std::string_view a, std::string_view b);
// Houses in natural order: runs of digits by their value ("2" before "10"), the rest as above, and a
// house before its own continuation ("33" before "33-А"); zero only for equal bytes.
int CompareHouses(std::string_view a, std::string_view b);

// The file order of a directory: by phone as a signed number, equal phones in the order given.
// The positions 0 to n - 1 by phoneOf(position); empty when they are in that order already.
template <class PhoneOf>
std::vector<std::int32_t> PhoneOrder(std::size_t n, PhoneOf phoneOf) {
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i)
        sorted = phoneOf(i - 1) <= phoneOf(i);
    if (sorted)
        return {};
    // Two stable counting passes of 16 bits over the phone with its sign bit flipped, the phone and
    // its position packed in one number, so that a pass reads one array front to back.
    std::vector<std::uint64_t> packed(n), other(n);
    for (std::size_t i = 0; i < n; ++i)
        packed[i] =
            std::uint64_t{static_cast<std::uint32_t>(std::int32_t{phoneOf(i)}) ^ 0x80000000u} << 32 | i;
    std::vector<std::size_t> count(std::size_t{1} << 16);
    for (int shift : {32, 48}) {
        std::fill(count.begin(), count.end(), 0);
        for (std::uint64_t p : packed)
            ++count[(p >> shift) & 0xFFFFu];
        std::size_t sum = 0;
        for (std::size_t& c : count)
            sum += std::exchange(c, sum);
        for (std::uint64_t p : packed)
            other[count[(p >> shift) & 0xFFFFu]++] = p;
        packed.swap(other);
    }
    std::vector<std::int32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::int32_t>(packed[i] & 0xFFFFFFFFu);
    return order;
}
// The record numbers of records in the file order; empty when that is the order they stand in.
inline std::vector<std::int32_t> PhoneOrder(std::span<const TAddressRecord> records) {
    return PhoneOrder(records.size(), [records](std::size_t i) { return records[i].Phone; });
}

// The order by name: by the name's text, ties by record number. names is the whole names image.
std::vector<std::int32_t> NameOrder(std::span<const TAddressRecord> records, std::span<const char> names);
// The order by address: by the street's name (line Street of streets; a number without a line
// counts as an empty name), then the house, then the apartment, ties by record number.
std::vector<std::int32_t> AddressOrder(std::span<const TAddressRecord> records,
                                       std::span<const std::string> streets);
