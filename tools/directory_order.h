#pragma once
// How the producer sorts the two index files. The browser never sorts; build and sample write
// Address.ina and Address.iad in these orders.
//
// Texts compare in Russian alphabetical order: signs and digits first (by byte), then Latin
// letters, then Cyrillic from А to Я with Ё beside Е (it weighs as Е; only between otherwise equal
// texts does Е come before Ё), letter case ignored until everything else is equal.

#include "directory/address_record.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Negative, zero or positive as a stands before, with or after b; zero only for equal bytes.
int CompareCollated(std::string_view a, std::string_view b);
// The street list's order: as CompareCollated, but texts equal under it (letter case, Ё for Е) by
// their Windows-1251 bytes, so that the order of equal streets never depends on where they came from.
int CompareStreetLines(std::string_view a, std::string_view b);
// Houses in natural order: runs of digits by their value ("2" before "10"), the rest as above, and a
// house before its own continuation ("33" before "33-А"); zero only for equal bytes.
int CompareHouses(std::string_view a, std::string_view b);

// The order by name: by the name's text, ties by record number. names is the whole names image.
std::vector<std::int32_t> NameOrder(std::span<const TAddressRecord> records, std::span<const char> names);
// The order by address: by the street's name (line Street of streets; a number without a line
// counts as an empty name), then the house, then the apartment, ties by record number.
std::vector<std::int32_t> AddressOrder(std::span<const TAddressRecord> records,
                                       std::span<const std::string> streets);
