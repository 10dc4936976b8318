#include "producer/csv_image.h"

#include "directory/exceptions.h"
#include "directory/win1251.h"
#include "format/directory_order.h"
#include "format/on_threads.h"
#include "output/quoted_input.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

std::string ShownCsvName(const TCsvSource& source) {
    return source.Path == "-" ? "(standard input)" : source.Path;
}

namespace {

constexpr std::size_t kBlock = std::size_t{2} << 20;

}  // namespace

const char* EncodingName(TCsvEncoding encoding) {
    switch (encoding) {
    case TCsvEncoding::Cp1251: return "Windows-1251";
    case TCsvEncoding::Utf16: return "UTF-16";
    case TCsvEncoding::Utf8: break;
    }
    return "UTF-8";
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

// How far the blocks are UTF-8: its characters beyond ASCII, the places where it is not and the
// line of the first, a character cut by a block's end taken whole with the next.
class TUtf8Scan {
public:
    void Take(std::string_view piece) {
        // A character cut by the block's end is taken whole with the bytes it lacks.
        while (!carried_.empty() && !piece.empty()) {
            const std::size_t lacks = LengthOf(static_cast<unsigned char>(carried_[0])) - carried_.size();
            std::string whole = std::exchange(carried_, {});
            whole.append(piece.substr(0, lacks));
            piece.remove_prefix(std::min(lacks, piece.size()));
            Scan(whole);
        }
        if (!piece.empty())
            ScanInParts(piece);
    }
    // Whether the text ended where a character does.
    bool Ended() const { return carried_.empty(); }
    std::int64_t Bad() const { return bad_; }
    std::int64_t Multi() const { return multi_; }
    std::int64_t FirstBadLine() const { return firstBadLine_; }
    unsigned char FirstBadByte() const { return firstBadByte_; }
    std::int64_t Lines() const { return lineFeeds_ + 1; }

private:
    // The bytes of the character that b begins, checked by CharAt; 0 for a byte that begins none.
    static std::size_t LengthOf(unsigned char b) {
        return b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    }

    // A large block is scanned in parts on threads, each part ending just after an ASCII byte:
    // the scan takes every ASCII byte on its own, whatever came before it, so a scan that starts
    // after one finds what the scan of the whole would find from there.
    void ScanInParts(std::string_view text) {
        static constexpr std::size_t kParts = 8;
        if (text.size() < kParallelFrom) {
            Scan(text);
            return;
        }
        std::array<std::size_t, kParts + 1> ends{};
        for (std::size_t p = 1; p < kParts; ++p) {
            std::size_t end = std::max(ends[p - 1], text.size() * p / kParts);
            while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)
                ++end;
            ends[p] = std::min(text.size(), end + 1);
        }
        ends[kParts] = text.size();
        std::array<TUtf8Scan, kParts> parts;
        RunInParts(kParts,
                   [&](std::size_t p) { parts[p].Scan(text.substr(ends[p], ends[p + 1] - ends[p])); });
        for (const TUtf8Scan& part : parts) {
            if (part.bad_ > 0 && bad_ == 0) {
                firstBadLine_ = lineFeeds_ + part.firstBadLine_;
                firstBadByte_ = part.firstBadByte_;
            }
            bad_ += part.bad_;
            multi_ += part.multi_;
            lineFeeds_ += part.lineFeeds_;
            // Only the part that reaches the text's end may end inside a character, and it is the
            // last only when no run of bytes beyond ASCII took it past the later parts' starts.
            if (!part.carried_.empty())
                carried_ = part.carried_;
        }
    }
    static constexpr std::size_t kParallelFrom = std::size_t{1} << 18;

    void Scan(std::string_view text) {
        std::size_t i = 0;
        const std::size_t n = text.size();
        while (i < n) {
            // Eight ASCII bytes at a time: most of a list is digits and punctuation.
            if (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, text.data() + i, 8);
                if ((word & 0x8080808080808080ULL) == 0) {
                    i += 8;
                    continue;
                }
            }
            const auto b = static_cast<unsigned char>(text[i]);
            if (b < 0x80) {
                ++i;
                continue;
            }
            // Two bytes, as every Cyrillic letter is.
            if (b >= 0xC2 && b <= 0xDF && i + 1 < n &&
                (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
                ++multi_;
                i += 2;
                continue;
            }
            const std::size_t length = LengthOf(b);
            if (length > 0 && i + length > n && Continues(text.substr(i), b)) {
                carried_.assign(text.substr(i));
                break;
            }
            if (length > 0 && Continues(text.substr(i, length), b)) {
                ++multi_;
                i += length;
                continue;
            }
            if (bad_++ == 0) {
                firstBadLine_ =
                    lineFeeds_ +
                    std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i), '\n') + 1;
                firstBadByte_ = b;
            }
            ++i;
        }
        lineFeeds_ += std::count(text.begin(), text.end(), '\n');
    }

    // Whether the bytes after lead b are the continuation its character needs, as far as they go.
    static bool Continues(std::string_view c, unsigned char b) {
        for (std::size_t k = 1; k < c.size(); ++k) {
            const auto next = static_cast<unsigned char>(c[k]);
            unsigned char low = 0x80, high = 0xBF;
            if (k == 1) {
                low = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
                high = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
            }
            if (next < low || next > high)
                return false;
        }
        return true;
    }

    std::string carried_;
    std::int64_t bad_ = 0, multi_ = 0, lineFeeds_ = 0, firstBadLine_ = 0;
    unsigned char firstBadByte_ = 0;
};

// UTF-16 of either byte order into UTF-8, a block at a time: a byte or a surrogate pair cut by a
// block's end is taken with the next. A byte-order mark sets the order; little-endian without one.
class TUtf16Decoder {
public:
    std::string Decode(std::string_view piece) {
        std::string out;
        out.reserve(piece.size() * 3 / 2);
        for (char byte : piece) {
            if (!haveByte_) {
                byte_ = static_cast<unsigned char>(byte);
                haveByte_ = true;
                continue;
            }
            haveByte_ = false;
            const auto other = static_cast<unsigned char>(byte);
            if (first_) {
                first_ = false;
                // Without a mark, the zero byte of a Latin letter or digit tells the order.
                bigEndian_ = (byte_ == 0xFE && other == 0xFF) || (byte_ == 0 && other != 0);
            }
            Put(bigEndian_ ? char16_t((byte_ << 8) | other) : char16_t((other << 8) | byte_), out);
        }
        return out;
    }
    // Whether the text ended where a character does.
    bool Ended() const { return !haveByte_ && high_ == 0; }

private:
    void Put(char16_t unit, std::string& out) {
        char32_t code = unit;
        if (high_ != 0) {
            const char16_t high = high_;
            high_ = 0;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{unit} - 0xDC00));
                return;
            }
            AppendUtf8(out, 0xFFFD);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            code = 0xFFFD;
        AppendUtf8(out, code);
    }

    bool first_ = true, bigEndian_ = false, haveByte_ = false;
    unsigned char byte_ = 0;
    char16_t high_ = 0;
};

bool StartsUtf16(std::string_view piece) {
    return piece.starts_with("\xFF\xFE") || piece.starts_with("\xFE\xFF");
}

}  // namespace

TCsvFile ReadCsvFile(const TCsvSource& source, const TCsvProgress& progress) {
    const bool fromStdin = source.Path == "-";
    const int fd = fromStdin ? STDIN_FILENO : ::open(source.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Exception(EscapedText(ShownCsvName(source)) + ": cannot open: " + std::strerror(errno));
    // Closed however the reading ends, a throw of the parser's or of the progress display's too.
    const std::unique_ptr<const int, void (*)(const int*)> closing(fromStdin ? nullptr : &fd,
                                                                   [](const int* f) { ::close(*f); });
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::uint64_t total = regular ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Standard input redirected from a file starts where the shell left it.
    const off_t start = regular ? ::lseek(fd, 0, SEEK_CUR) : -1;

    TCsvFile out;
    out.Encoding = source.Encoding.value_or(TCsvEncoding::Utf8);
    auto parser = std::make_unique<TCsvDirectoryParser>(source.Options);
    parser->Expect(total);
    std::vector<char> block(kBlock);
    std::uint64_t done = 0;
    TUtf16Decoder utf16;
    auto feed = [&](std::string_view piece) {
        done += piece.size();
        switch (out.Encoding) {
        case TCsvEncoding::Cp1251:
            parser->Feed(Win1251ToUtf8(piece));  // one byte, one character: a block may end anywhere
            break;
        case TCsvEncoding::Utf16: parser->Feed(utf16.Decode(piece)); break;
        case TCsvEncoding::Utf8: parser->Feed(piece); break;
        }
        if (progress)
            progress(parser->Lines(), done, total);
        return true;
    };

    int error = 0;
    std::optional<TCsvError> refusal;
    if (source.Encoding) {
        // Windows-1251 asked for a file that is UTF-8 with letters is said to the user.
        TUtf8Scan scan;
        const bool check = *source.Encoding == TCsvEncoding::Cp1251;
        error = ReadBlocks(fd, block, [&](std::string_view piece) {
            if (!check)
                return feed(piece);
            TBeside scanning([&] { scan.Take(piece); });
            feed(piece);
            scanning.Wait();
            return true;
        });
        out.Utf8Throughout = check && scan.Bad() == 0 && scan.Ended() && scan.Multi() > 0;
    } else {
        TUtf8Scan scan;
        bool first = true;
        std::string kept;  // standard input so far, which cannot be read a second time
        error = ReadBlocks(fd, block, [&](std::string_view piece) {
            if (first && StartsUtf16(piece))
                out.Encoding = TCsvEncoding::Utf16;
            first = false;
            if (out.Encoding == TCsvEncoding::Utf16)
                return feed(piece);
            if (start < 0)
                kept.append(piece);
            // Past the first byte that is not UTF-8 the file is only scanned, to judge it whole. A
            // block is scanned while it is read: where it is not UTF-8, what was read of it goes
            // with the rest, as the text is then refused or read again as Windows-1251.
            if (scan.Bad() > 0) {
                scan.Take(piece);
                return true;
            }
            TBeside scanning([&] { scan.Take(piece); });
            feed(piece);
            scanning.Wait();
            return true;
        });
        const bool utf8 = out.Encoding == TCsvEncoding::Utf8 && scan.Bad() == 0 && scan.Ended();
        // UTF-8 for all its letters but a few: a mended or pasted-in line, not another encoding.
        const bool mostlyUtf8 = scan.Multi() > 0 && scan.Bad() * 10 < scan.Multi();
        if (error == 0 && out.Encoding == TCsvEncoding::Utf8 && !utf8 && mostlyUtf8) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "\\x%02X", scan.FirstBadByte());
            if (scan.Bad() > 0)
                refusal = TCsvError{
                    scan.FirstBadLine(),
                    "not valid UTF-8 at line " + std::to_string(scan.FirstBadLine()) + " (the byte " + byte +
                        "), the rest is UTF-8: " + std::to_string(scan.Bad()) + " such place(s) in all",
                    kNoColumn,
                    TCsvReason::NotUtf8,
                    {}};
            else
                refusal = TCsvError{scan.Lines(),
                                    "the file ends inside a UTF-8 character: it was cut short",
                                    kNoColumn,
                                    TCsvReason::Cut,
                                    {}};
        } else if (error == 0 && out.Encoding == TCsvEncoding::Utf8 && !utf8) {
            out.Encoding = TCsvEncoding::Cp1251;
            parser = std::make_unique<TCsvDirectoryParser>(source.Options);
            parser->Expect(total);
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
    if (error != 0)
        throw Exception("Cannot read " + EscapedText(ShownCsvName(source)) + ": " + std::strerror(error));
    if (refusal) {
        out.Table.Errors.push_back(std::move(*refusal));
        return out;
    }
    out.Table = parser->FinishTable();
    if (out.Encoding == TCsvEncoding::Utf16 && !utf16.Ended())
        out.Table.Errors.push_back({parser->Lines(),
                                    "the file ends inside a UTF-16 character: it was cut short",
                                    kNoColumn,
                                    TCsvReason::Cut,
                                    {}});
    return out;
}

namespace {

// The parts the work on a table of records is shared out in.
constexpr std::size_t kRecordParts = 8;

}  // namespace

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
    // No street is no name of the alphabet: last, so that the dialog's first street (chosen by its
    // reset) is a real one.
    std::sort(streets.begin(), streets.end(), [](std::string_view a, std::string_view b) {
        if (a.empty() || b.empty())
            return b.empty() && !a.empty();
        return CompareStreetLines(a, b) < 0;
    });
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

    constexpr std::int32_t kNoOffset = -1;
    const std::size_t n = entries.size();
    auto entryAt = [&](std::size_t k) -> const TCsvRecord& {
        return entries[order.empty() ? k : static_cast<std::size_t>(order[k])];
    };
    // Each position's name, gathered in parts; then, in one pass in the file order, each name's
    // offset where it first comes; then the names' bytes and the records made in parts.
    std::vector<std::uint32_t> nameAt(n);
    RunInParts(kRecordParts, [&](std::size_t p) {
        for (std::size_t k = n * p / kRecordParts; k < n * (p + 1) / kRecordParts; ++k)
            nameAt[k] = entryAt(k).Name;
    });
    std::vector<std::int32_t> offsetOf(csv.Names.size(), kNoOffset);  // by the table's number
    std::vector<std::uint32_t> stored;                                // the names in their order
    std::size_t size = 0;
    for (std::size_t k = 0; k < n; ++k) {
        std::int32_t& offset = offsetOf[nameAt[k]];
        if (offset != kNoOffset)
            continue;
        const std::size_t length = csv.Names[nameAt[k]].size();
        if (size + length + 1 > static_cast<std::size_t>(INT32_MAX)) {
            errors.push_back({entryAt(k).Line,
                              "the names outgrow the 2 GiB a name offset can reach",
                              1,
                              TCsvReason::NamesTooLarge,
                              {}});
            return image;
        }
        offset = static_cast<std::int32_t>(size);
        stored.push_back(nameAt[k]);
        size += length + 1;
    }
    image.Names.resize(size);
    RunInParts(kRecordParts, [&](std::size_t p) {
        for (std::size_t i = stored.size() * p / kRecordParts; i < stored.size() * (p + 1) / kRecordParts;
             ++i) {
            // The NUL is there; an empty name may have no bytes to point at.
            const std::string_view name = csv.Names[stored[i]];
            if (!name.empty())
                std::memcpy(image.Names.data() + offsetOf[stored[i]], name.data(), name.size());
        }
    });
    image.Records.resize(n);
    RunInParts(kRecordParts, [&](std::size_t p) {
        for (std::size_t k = n * p / kRecordParts; k < n * (p + 1) / kRecordParts; ++k) {
            const TCsvRecord& e = entryAt(k);
            TAddressRecord& r = image.Records[k];
            r = TAddressRecord{};
            r.Phone = e.Phone;
            r.NameOffset = offsetOf[nameAt[k]];
            // At most kMaxHouseLength bytes: the NUL stays; an empty house may have no bytes to point at.
            const std::string_view house = csv.Houses[e.House];
            if (!house.empty())
                std::memcpy(r.House, house.data(), house.size());
            r.Kvart = e.Kvart;
            r.PostIndex = e.PostIndex;
            r.Street = streetOf[e.Street];
        }
    });
    return image;
}
