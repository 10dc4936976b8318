#include "support/directory_fixture.h"

#include "directory/win1251.h"
#include "format/directory_image.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TTempDir::TTempDir() {
    // A name of its own, made with the folder: a name from the process id may be another suite's
    // on a shared machine, or a leftover still in use, which must be neither taken nor removed.
    std::string name = (fs::temp_directory_path() / "phonebook-test-XXXXXX").string();
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("cannot make a folder in " + fs::temp_directory_path().string() + ": " +
                                 std::strerror(errno));
    path_ = name;
    // mkdtemp keeps the folder to its owner; a test that runs a program as another user needs the
    // mode a folder made the ordinary way gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(name.c_str(), 0777 & ~mask);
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
    const std::span<const char> bytes = RecordsFileBytes(records);
    return {bytes.data(), bytes.size()};
}

std::string IndexBytes(const std::vector<std::int32_t>& entries) {
    const std::span<const char> bytes = IndexFileBytes(entries);
    return {bytes.data(), bytes.size()};
}

void WriteDirectory(const fs::path& folder, const std::vector<TFixtureEntry>& entries,
                    const std::vector<std::string>& streets,
                    const std::optional<std::vector<std::int32_t>>& addressOrder,
                    const std::optional<std::vector<std::int32_t>>& nameOrder) {
    TDirectoryImage image;
    std::map<std::string, std::int32_t> offsets;
    for (const TFixtureEntry& e : entries) {
        auto [it, added] = offsets.try_emplace(e.Name, static_cast<std::int32_t>(image.Names.size()));
        if (added) {
            image.Names += e.Name;
            image.Names += '\0';
        }
        image.Records.push_back(MakeRecord(e.Phone, it->second, e.House, e.Kvart, e.PostIndex, e.Street));
    }
    image.Streets = streets;
    // An index file is written only when the test gives it, as the test gives it.
    image.AddressIndex = addressOrder.value_or(std::vector<std::int32_t>{});
    image.NameIndex = nameOrder.value_or(std::vector<std::int32_t>{});
    ForEachImageFile(image, [&](const TImageFile& file) {
        const bool index =
            std::string_view(file.Name) == kAddressIndexFile || std::string_view(file.Name) == kNameIndexFile;
        const bool given = std::string_view(file.Name) == kAddressIndexFile ? addressOrder.has_value()
                                                                            : nameOrder.has_value();
        if (!index || given)
            WriteBytes(folder / file.Name, std::string_view(file.Bytes.data(), file.Bytes.size()));
    });
}

std::string Cp1251(std::string_view utf8) {
    auto bytes = Utf8ToWin1251(utf8);
    if (!bytes)
        throw std::invalid_argument("not Windows-1251 text");
    return *bytes;
}
