#pragma once
// A demo city for the benchmark when phonebook-cli is not at hand: the five files of a directory
// of n lines, names in capitals, index files sorted by name and by address.

#include <cstdint>
#include <filesystem>

void WriteBenchCity(const std::filesystem::path& out, std::int64_t records, std::uint64_t seed);
