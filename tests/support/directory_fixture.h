#pragma once
// Small directories for tests: a temporary folder that removes itself, and the five data files
// written from a list of entries.

#include "format/record_layout.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The working folder moved to a folder for a scope: the browser opens its files by bare name.
class TCurrentDir {
public:
    explicit TCurrentDir(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~TCurrentDir() { std::filesystem::current_path(saved_); }
    TCurrentDir(const TCurrentDir&) = delete;
    TCurrentDir& operator=(const TCurrentDir&) = delete;

private:
    std::filesystem::path saved_;
};

void WriteBytes(const std::filesystem::path& file, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& file);

TAddressRecord MakeRecord(std::int32_t phone, std::int32_t nameOffset, std::string_view house,
                          std::int16_t kvart, std::int16_t postIndex, std::int16_t street);
std::string RecordBytes(const std::vector<TAddressRecord>& records);
std::string IndexBytes(const std::vector<std::int32_t>& entries);

// One entry of a fixture directory; texts are Windows-1251 bytes.
struct TFixtureEntry {
    std::int32_t Phone = 0;
    std::string Name;
    std::int16_t Street = 1;
    std::string House;
    std::int16_t Kvart = 0;
    std::int16_t PostIndex = 0;
};

// Writes Address.dbd, .dbn and .dbs of the entries and streets (each name stored once, in order of
// first use), and the two index files when given.
void WriteDirectory(const std::filesystem::path& folder, const std::vector<TFixtureEntry>& entries,
                    const std::vector<std::string>& streets,
                    const std::optional<std::vector<std::int32_t>>& addressOrder = std::nullopt,
                    const std::optional<std::vector<std::int32_t>>& nameOrder = std::nullopt);

// Windows-1251 bytes of a UTF-8 literal, for readable Cyrillic fixtures.
std::string Cp1251(std::string_view utf8);
