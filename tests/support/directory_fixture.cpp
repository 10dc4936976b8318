#include "support/directory_fixture.h"

#include "directory/win1251.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("phonebook-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TTempDir::~TTempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TAddressRecord MakeRecord(std::int32_t phone, std::int32_t nameOffset, std::string_view house,
                          std::int16_t kvart, std::int16_t postIndex, std::int16_t street) {
    TAddressRecord r{};
    r.Phone = phone;
    r.NameOffset = nameOffset;
    std::memcpy(r.House, house.data(), std::min(house.size(), sizeof r.House));
    r.Kvart = kvart;
    r.PostIndex = postIndex;
    r.Street = street;
    return r;
}

std::string RecordBytes(const std::vector<TAddressRecord>& records) {
    std::string out(records.size() * sizeof(TAddressRecord), '\0');
    if (!records.empty())
        std::memcpy(out.data(), records.data(), out.size());
    return out;
}

std::string IndexBytes(const std::vector<std::int32_t>& entries) {
    std::string out(entries.size() * 4, '\0');
    if (!entries.empty())
        std::memcpy(out.data(), entries.data(), out.size());
    return out;
}

void WriteDirectory(const fs::path& folder, const std::vector<TFixtureEntry>& entries,
                    const std::vector<std::string>& streets,
                    const std::optional<std::vector<std::int32_t>>& addressOrder,
                    const std::optional<std::vector<std::int32_t>>& nameOrder) {
    std::string names;
    std::map<std::string, std::int32_t> offsets;
    std::vector<TAddressRecord> records;
    for (const TFixtureEntry& e : entries) {
        auto [it, added] = offsets.try_emplace(e.Name, static_cast<std::int32_t>(names.size()));
        if (added) {
            names += e.Name;
            names += '\0';
        }
        records.push_back(MakeRecord(e.Phone, it->second, e.House, e.Kvart, e.PostIndex, e.Street));
    }
    std::string streetText;
    for (const std::string& s : streets)
        streetText += s + "\r\n";
    WriteBytes(folder / "Address.dbd", RecordBytes(records));
    WriteBytes(folder / "Address.dbn", names);
    WriteBytes(folder / "Address.dbs", streetText);
    if (addressOrder)
        WriteBytes(folder / "Address.iad", IndexBytes(*addressOrder));
    if (nameOrder)
        WriteBytes(folder / "Address.ina", IndexBytes(*nameOrder));
}

std::string Cp1251(std::string_view utf8) {
    auto bytes = Utf8ToWin1251(utf8);
    if (!bytes)
        throw std::invalid_argument("not Windows-1251 text");
    return *bytes;
}
