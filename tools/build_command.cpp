#include "tools/commands.h"

#include "directory/exceptions.h"
#include "directory/win1251.h"
#include "tools/csv_directory.h"
#include "tools/directory_image.h"
#include "tools/directory_order.h"
#include "tools/progress.h"
#include "tools/quoted_input.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string ProgressText(std::int64_t lines, std::uint64_t done, std::uint64_t total) {
    std::string text = std::to_string(lines) + " lines read";
    if (total > 0)
        text += " (" + std::to_string(std::min<std::uint64_t>(100, done * 100 / total)) + "%)";
    return text;
}

// Reads the CSV a block at a time (a file, or standard input for "-") into the parser, decoding
// Windows-1251 first when asked.
TCsvTable ReadCsv(const TBuildOptions& o, const std::string& shownName, TProgress& progress) {
    const bool fromStdin = o.Csv == "-";
    int fd = fromStdin ? STDIN_FILENO : ::open(o.Csv.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(o.Csv);
    struct stat st {};
    const std::uint64_t total =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;

    TCsvDirectoryParser parser(o.Delimiter[0]);
    std::vector<char> block(kBlock);
    std::uint64_t done = 0;
    int error = 0;
    for (;;) {
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        done += static_cast<std::uint64_t>(n);
        std::string_view piece(block.data(), static_cast<std::size_t>(n));
        if (o.Encoding == "cp1251")
            parser.Feed(Win1251ToUtf8(piece));  // one byte, one character: a block may end anywhere
        else
            parser.Feed(piece);
        progress.Show(ProgressText(parser.Lines(), done, total));
    }
    if (!fromStdin)
        ::close(fd);
    if (error != 0)
        throw Exception("Cannot read " + shownName + ": " + std::strerror(error));
    return parser.FinishTable();
}

// Records sorted by phone (stable), streets in the street list's alphabetical order, each name
// stored once in the order of the first record that carries it. Texts are looked up by their bytes
// once per number of the table, not once per record.
TDirectoryImage MakeImage(const TCsvTable& csv, std::vector<TCsvError>& errors) {
    constexpr std::int16_t kUnknown = -1;
    TDirectoryImage image;
    std::unordered_map<std::string_view, std::int16_t> streetNumbers;
    std::vector<std::string_view> streets;
    std::vector<std::int16_t> streetOf(csv.Streets.size(), kUnknown);  // by the table's number
    for (const TCsvRecord& e : csv.Records) {
        if (streetOf[e.Street] != kUnknown)
            continue;
        const std::string_view street = csv.Streets[e.Street];
        if (streetNumbers.contains(street)) {
            streetOf[e.Street] = 0;
            continue;
        }
        if (streets.size() >= static_cast<std::size_t>(INT16_MAX)) {
            errors.push_back({e.Line, "more than 32767 streets: a street number must fit 16 bits"});
            continue;
        }
        streetNumbers.emplace(street, 0);
        streets.push_back(street);
        streetOf[e.Street] = 0;
    }
    if (!errors.empty())
        return image;
    std::sort(streets.begin(), streets.end(),
              [](std::string_view a, std::string_view b) { return CompareStreetLines(a, b) < 0; });
    for (std::size_t i = 0; i < streets.size(); ++i) {
        streetNumbers[streets[i]] = static_cast<std::int16_t>(i + 1);
        image.Streets.emplace_back(streets[i]);
    }
    for (std::size_t i = 0; i < streetOf.size(); ++i)
        if (streetOf[i] != kUnknown)
            streetOf[i] = streetNumbers.at(csv.Streets[i]);

    // (phone, line of the CSV): sorted, the file order by phone number, equal phones as they came.
    const std::vector<TCsvRecord>& entries = csv.Records;
    std::vector<std::pair<std::int32_t, std::int32_t>> order(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        order[i] = {entries[i].Phone, static_cast<std::int32_t>(i)};
    if (!std::is_sorted(order.begin(), order.end()))
        std::sort(order.begin(), order.end());

    image.Records.reserve(entries.size());
    constexpr std::int32_t kNoOffset = -1;
    std::unordered_map<std::string_view, std::int32_t> nameOffsets;
    std::vector<std::int32_t> offsetOf(csv.Names.size(), kNoOffset);  // by the table's number
    for (const auto& [phone, at] : order) {
        const TCsvRecord& e = entries[static_cast<std::size_t>(at)];
        std::int32_t& offset = offsetOf[e.Name];
        if (offset == kNoOffset) {
            const std::string_view name = csv.Names[e.Name];
            auto known = nameOffsets.find(name);
            if (known == nameOffsets.end()) {
                if (image.Names.size() + name.size() + 1 > static_cast<std::size_t>(INT32_MAX)) {
                    errors.push_back({e.Line, "the names outgrow the 2 GiB a name offset can reach"});
                    continue;
                }
                known = nameOffsets.emplace(name, static_cast<std::int32_t>(image.Names.size())).first;
                image.Names += name;
                image.Names += '\0';
            }
            offset = known->second;
        }
        TAddressRecord r{};
        r.Phone = e.Phone;
        r.NameOffset = offset;
        const std::string& house = csv.Houses[e.House];
        std::memcpy(r.House, house.data(), house.size());  // at most 9 bytes: the NUL stays
        r.Kvart = e.Kvart;
        r.PostIndex = e.PostIndex;
        r.Street = streetOf[e.Street];
        image.Records.push_back(r);
    }
    return image;
}

}  // namespace

int RunBuild(const TBuildOptions& o) {
    const std::string shownName = o.Csv == "-" ? "(standard input)" : o.Csv;
    TProgress progress;
    TCsvTable csv = ReadCsv(o, shownName, progress);
    progress.Show(std::to_string(csv.Records.size()) + " records read; sorting");
    TDirectoryImage image = MakeImage(csv, csv.Errors);
    if (!csv.Errors.empty()) {
        progress.Done();
        std::stable_sort(csv.Errors.begin(), csv.Errors.end(),
                         [](const TCsvError& a, const TCsvError& b) { return a.Line < b.Line; });
        for (const TCsvError& e : csv.Errors)
            std::fprintf(stderr, "%s:%lld: %s\n", EscapedText(shownName).c_str(),
                         static_cast<long long>(e.Line), e.Message.c_str());
        std::fprintf(stderr, "%zu line(s) cannot be stored; nothing was written.\n", csv.Errors.size());
        return 1;
    }
    csv = {};
    SaveDirectoryImage(o.Out, image,
                       [&](const char* step) { progress.Show(std::string(step) + " " + o.Out); });
    progress.Done();
    std::printf("%zu records, %zu streets, %zu bytes of names written to %s\n", image.Records.size(),
                image.Streets.size(), image.Names.size(), o.Out.c_str());
    return 0;
}
