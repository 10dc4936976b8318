#include "producer/csv_image.h"

#include "directory/exceptions.h"
#include "directory/win1251.h"
#include "format/directory_order.h"
#include "output/quoted_input.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

std::string ShownCsvName(const TCsvSource& source) {
    return source.Path == "-" ? "(standard input)" : source.Path;
}

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

const char* EncodingName(TCsvEncoding encoding) {
    return encoding == TCsvEncoding::Cp1251 ? "Windows-1251" : "UTF-8";
}

namespace {

// Reads fd to its end or until take says no, a block at a time; the errno of a failed read, else 0.
template <class Take>
int ReadBlocks(int fd, std::vector<char>& block, Take take) {
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0 || !take(std::string_view(block.data(), static_cast<std::size_t>(n))))
            return 0;
    }
}

// Whether the blocks so far are UTF-8, a character cut by a block's end taken whole with the next.
class TUtf8Check {
public:
    bool Take(std::string_view piece) {
        std::size_t cut = 0;
        if (!carried_.empty()) {
            // The rest of the cut character, from its first byte's count of bytes.
            const auto lead = static_cast<unsigned char>(carried_[0]);
            const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
            const std::size_t take = std::min(piece.size(), length - carried_.size());
            carried_.append(piece.substr(0, take));
            piece.remove_prefix(take);
            if (!IsUtf8Prefix(carried_, cut))
                return false;
            if (cut > 0)
                return true;  // still cut: the piece was shorter than the character's rest
            carried_.clear();
        }
        if (!IsUtf8Prefix(piece, cut))
            return false;
        carried_.assign(piece.substr(piece.size() - cut));
        return true;
    }
    // Whether the text ended where a character does.
    bool Ended() const { return carried_.empty(); }

private:
    std::string carried_;
};

}  // namespace

TCsvFile ReadCsvFile(const TCsvSource& source, const TCsvProgress& progress) {
    const bool fromStdin = source.Path == "-";
    int fd = fromStdin ? STDIN_FILENO : ::open(source.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(source.Path);
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::uint64_t total = regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Standard input redirected from a file starts where the shell left it.
    const off_t start = regular ? ::lseek(fd, 0, SEEK_CUR) : -1;

    TCsvFile out;
    out.Encoding = source.Encoding.value_or(TCsvEncoding::Utf8);
    auto parser = std::make_unique<TCsvDirectoryParser>(source.Options);
    std::vector<char> block(kBlock);
    std::uint64_t done = 0;
    auto feed = [&](std::string_view piece) {
        done += piece.size();
        if (out.Encoding == TCsvEncoding::Cp1251)
            parser->Feed(Win1251ToUtf8(piece));  // one byte, one character: a block may end anywhere
        else
            parser->Feed(piece);
        if (progress)
            progress(parser->Lines(), done, total);
        return true;
    };

    int error = 0;
    if (source.Encoding) {
        error = ReadBlocks(fd, block, feed);
    } else {
        TUtf8Check check;
        bool utf8 = true;
        std::string kept;  // standard input so far, which cannot be read a second time
        error = ReadBlocks(fd, block, [&](std::string_view piece) {
            if (start < 0)
                kept.append(piece);
            if (!check.Take(piece))
                return utf8 = false;
            return feed(piece);
        });
        utf8 = utf8 && check.Ended();
        if (error == 0 && !utf8) {
            out.Encoding = TCsvEncoding::Cp1251;
            parser = std::make_unique<TCsvDirectoryParser>(source.Options);
            done = 0;
            if (start >= 0 && ::lseek(fd, start, SEEK_SET) != start) {
                error = errno;
            } else {
                if (start < 0) {
                    feed(kept);
                    std::string().swap(kept);
                }
                error = ReadBlocks(fd, block, feed);
            }
        }
    }
    if (!fromStdin)
        ::close(fd);
    if (error != 0)
        throw Exception("Cannot read " + EscapedText(ShownCsvName(source)) + ": " + std::strerror(error));
    out.Table = parser->FinishTable();
    return out;
}

TDirectoryImage MakeCsvImage(const TCsvTable& csv, std::vector<TCsvError>& errors) {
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
        if (streets.size() >= static_cast<std::size_t>(kMaxStreets)) {
            const std::string shown = QuotedInput(Win1251ToUtf8(street));
            errors.push_back({e.Line,
                              "the street \"" + shown + "\" is beyond the " + std::to_string(kMaxStreets) +
                                  " streets the file format holds",
                              2, TCsvReason::TooManyStreets, shown});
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

    // The file order: by phone number, equal phones as they came.
    const std::vector<TCsvRecord>& entries = csv.Records;
    const std::vector<std::int32_t> order =
        PhoneOrder(entries.size(), [&entries](std::size_t i) { return entries[i].Phone; });

    image.Records.reserve(entries.size());
    constexpr std::int32_t kNoOffset = -1;
    std::unordered_map<std::string_view, std::int32_t> nameOffsets;
    std::vector<std::int32_t> offsetOf(csv.Names.size(), kNoOffset);  // by the table's number
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const TCsvRecord& e = entries[order.empty() ? k : static_cast<std::size_t>(order[k])];
        std::int32_t& offset = offsetOf[e.Name];
        if (offset == kNoOffset) {
            const std::string_view name = csv.Names[e.Name];
            auto known = nameOffsets.find(name);
            if (known == nameOffsets.end()) {
                if (image.Names.size() + name.size() + 1 > static_cast<std::size_t>(INT32_MAX)) {
                    errors.push_back({e.Line, "the names outgrow the 2 GiB a name offset can reach", 1,
                                      TCsvReason::NamesTooLarge, {}});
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
        std::memcpy(r.House, house.data(), house.size());  // at most kMaxHouseLength bytes: the NUL stays
        r.Kvart = e.Kvart;
        r.PostIndex = e.PostIndex;
        r.Street = streetOf[e.Street];
        image.Records.push_back(r);
    }
    return image;
}
