#include "tools/commands.h"

#include "directory/exceptions.h"
#include "directory/file_io.h"
#include "tools/csv_directory.h"
#include "tools/directory_image.h"
#include "tools/quoted_input.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

std::string ReadWholeFile(const std::string& fileName) {
    TFileHandle file(fileName, fmOpenRead);
    if (!file.IsOpen())
        throw EFOpenError(fileName);
    std::int64_t size = file.Size();
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    std::int64_t got = FileRead(file.Get(), text.data(), text.size());
    if (got < 0 || static_cast<std::size_t>(got) != text.size())
        throw Exception("Cannot read file " + fileName);
    return text;
}

// Streets numbered in order of first appearance, names stored once each.
TDirectoryImage MakeImage(const std::vector<TCsvEntry>& entries, std::vector<TCsvError>& errors) {
    TDirectoryImage image;
    image.Records.reserve(entries.size());
    std::unordered_map<std::string, std::int16_t> streetNumbers;
    std::unordered_map<std::string, std::int32_t> nameOffsets;
    for (const TCsvEntry& e : entries) {
        auto street = streetNumbers.find(e.Street);
        if (street == streetNumbers.end()) {
            if (image.Streets.size() >= static_cast<std::size_t>(INT16_MAX)) {
                errors.push_back({e.Line, "more than 32767 streets: a street number must fit 16 bits"});
                continue;
            }
            image.Streets.push_back(e.Street);
            street = streetNumbers.emplace(e.Street, static_cast<std::int16_t>(image.Streets.size())).first;
        }
        auto name = nameOffsets.find(e.Name);
        if (name == nameOffsets.end()) {
            if (image.Names.size() + e.Name.size() + 1 > static_cast<std::size_t>(INT32_MAX)) {
                errors.push_back({e.Line, "the names outgrow the 2 GiB a name offset can reach"});
                continue;
            }
            name = nameOffsets.emplace(e.Name, static_cast<std::int32_t>(image.Names.size())).first;
            image.Names += e.Name;
            image.Names += '\0';
        }
        TAddressRecord r{};
        r.Phone = e.Phone;
        r.NameOffset = name->second;
        std::memcpy(r.House, e.House.data(), e.House.size());  // at most 9 bytes: the NUL stays
        r.Kvart = e.Kvart;
        r.PostIndex = e.PostIndex;
        r.Street = street->second;
        image.Records.push_back(r);
    }
    return image;
}

}  // namespace

int RunBuild(const std::string& out, const std::string& csvFile) {
    TCsvDirectory csv = ParseDirectoryCsv(ReadWholeFile(csvFile));
    TDirectoryImage image = MakeImage(csv.Entries, csv.Errors);
    if (!csv.Errors.empty()) {
        std::stable_sort(csv.Errors.begin(), csv.Errors.end(),
                         [](const TCsvError& a, const TCsvError& b) { return a.Line < b.Line; });
        for (const TCsvError& e : csv.Errors)
            std::fprintf(stderr, "%s:%lld: %s\n", EscapedText(csvFile).c_str(), static_cast<long long>(e.Line),
                         e.Message.c_str());
        std::fprintf(stderr, "%zu line(s) cannot be stored; nothing was written.\n", csv.Errors.size());
        return 1;
    }
    SaveDirectoryImage(out, image);
    std::printf("%zu records, %zu streets, %zu bytes of names written to %s\n", image.Records.size(),
                image.Streets.size(), image.Names.size(), out.c_str());
    return 0;
}
