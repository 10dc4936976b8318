#include "output/listing.h"

#include "output/record_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// bytes decoded, each byte of special preceded by escape: CSV doubles its quotes, JSON puts a
// backslash before a quote or a backslash.
void PutEscaped(TOutputBuffer& out, std::string_view bytes, std::string_view special, char escape) {
    for (std::size_t start = 0;;) {
        std::size_t at = bytes.find_first_of(special, start);
        out.PutWin1251(
            bytes.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return;
        out.Put(escape);
        out.Put(bytes[at]);
        start = at + 1;
    }
}

// RFC 4180: quoted only when the field holds a comma or a quote. Shown text holds no line break.
void PutCsvField(TOutputBuffer& out, std::string_view bytes) {
    if (bytes.find_first_of(",\"") == std::string_view::npos) {
        out.PutWin1251(bytes);
        return;
    }
    out.Put('"');
    PutEscaped(out, bytes, "\"", '"');
    out.Put('"');
}

// tsv, the listing of everything: a line is written straight from the record into the buffer's
// room after one check of it, each number in place and the name decoded in the pass that finds its
// end; the street, one of a few thousand lines, is decoded once, not once a record.
class TTsvLines {
public:
    explicit TTsvLines(const TDirectoryStore& store) : store_(store), names_(store.Names()) {
        // Only the first kMaxStreets lines can be a record's street; kept decoded are those of a
        // street's length, as long as they take little memory.
        constexpr int kLines = kMaxStreets;
        constexpr std::size_t kLongestKept = 256;
        constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
        const TStringList& streets = store.Streets();
        const int count = std::min(streets.Count(), kLines);
        lines_.assign(static_cast<std::size_t>(count), TLine{});
        std::string buffer;
        for (int i = 0; i < count && decoded_.size() < kKeptBytes; ++i) {
            const std::string_view line = streets[i];
            if (line.size() > kLongestKept)
                continue;
            buffer.resize(TOutputBuffer::DecodeRoom(line.size()));
            const auto length =
                static_cast<std::size_t>(TOutputBuffer::Decode(buffer.data(), line) - buffer.data());
            lines_[static_cast<std::size_t>(i)] = {decoded_.size(), length, true};
            decoded_.append(buffer.data(), length);
        }
        // A kept line is copied kCopyStep bytes at a time, the last step reaching past its end.
        decoded_.append(kCopyStep, '\0');
    }

    void Put(TOutputBuffer& out, const TAddressRecord& record) const {
        const int streetLine = store_.StreetLineOf(record);
        const TLine* street = Kept(streetLine);
        const std::string_view streetBytes =
            street || streetLine < 0 ? std::string_view() : store_.Streets()[streetLine];
        const std::size_t room = kRoomBesideStreet + (street ? street->length + kCopyStep
                                                             : TOutputBuffer::DecodeRoom(streetBytes.size()));
        if (room > TOutputBuffer::kCapacity) {
            PutSlowly(out, record);  // a street longer than the buffer
            return;
        }
        char* o = out.Reserve(room);
        o = PutDecimal(o, record.Phone);
        *o++ = '\t';
        // The name as NameAt finds it: up to its NUL or the end of the names.
        const std::string_view rest = NameRoom(names_, record.NameOffset);
        const std::size_t limit = std::min(rest.size(), kLongestName);
        std::size_t length = 0;
        o = TOutputBuffer::DecodeToNul(o, rest.data(), limit, length);
        if (length == limit && limit < rest.size()) {
            PutSlowly(out, record);  // nothing of the line is committed yet
            return;
        }
        *o++ = '\t';
        if (street) {
            const char* from = decoded_.data() + street->begin;
            for (std::size_t k = 0; k < street->length; k += kCopyStep)
                std::memcpy(o + k, from + k, kCopyStep);
            o += street->length;
        } else {
            o = TOutputBuffer::Decode(o, streetBytes);
        }
        *o++ = '\t';
        std::size_t houseLength = 0;
        o = TOutputBuffer::DecodeToNul(o, record.House, kHouseBytes, houseLength);
        *o++ = '\t';
        o = PutDecimal(o, record.Kvart);
        *o++ = '\t';
        o = PutDecimal(o, record.PostIndex);
        *o++ = '\n';
        out.Commit(o);
    }

private:
    struct TLine {
        std::size_t begin = 0;
        std::size_t length = 0;
        bool kept = false;
    };
    static constexpr std::size_t kCopyStep = 16;
    // A longer name goes the way of PutRow, which takes it a piece at a time.
    static constexpr std::size_t kLongestName = 256;
    // The three numbers, the six separators, the name at its longest and the house.
    static constexpr std::size_t kRoomBesideStreet = 3 * TRecordTexts::kNumberRoom + 6 +
                                                     TOutputBuffer::DecodeRoom(kLongestName) +
                                                     TOutputBuffer::DecodeRoom(kHouseBytes);

    const TLine* Kept(int line) const {
        if (line < 0 || static_cast<std::size_t>(line) >= lines_.size())
            return nullptr;
        const TLine& l = lines_[static_cast<std::size_t>(line)];
        return l.kept ? &l : nullptr;
    }
    void PutSlowly(TOutputBuffer& out, const TAddressRecord& record) const {
        const TRecordTexts row(store_, record);
        PutRow(out, TListFormat::Tsv, row);
    }

    const TDirectoryStore& store_;
    std::span<const char> names_;
    std::string decoded_;
    std::vector<TLine> lines_;
};

}  // namespace

void PutHeader(TOutputBuffer& out, TListFormat format) {
    out.Put(HeaderLine(format == TListFormat::Csv ? ',' : '\t'));
    out.Put('\n');
}

void PutRow(TOutputBuffer& out, TListFormat format, const TRecordTexts& row) {
    switch (format) {
    case TListFormat::Tsv:
        for (int column = 0; column < kColumnCount; ++column) {
            out.PutWin1251(row[column]);
            out.Put(column + 1 < kColumnCount ? '\t' : '\n');
        }
        break;
    case TListFormat::Csv:
        for (int column = 0; column < kColumnCount; ++column) {
            PutCsvField(out, row[column]);
            out.Put(column + 1 < kColumnCount ? ',' : '\n');
        }
        break;
    case TListFormat::Json:
        // The phone, the apartment and the index are numbers ("%i", "%hd"), the rest strings.
        for (int column = 0; column < kColumnCount; ++column) {
            out.Put(column == 0 ? "{\"" : ",\"");
            out.Put(kColumnNames[static_cast<std::size_t>(column)]);
            out.Put("\":");
            const bool text = column >= 1 && column <= 3;
            if (text) {
                out.Put('"');
                PutEscaped(out, row[column], "\"\\", '\\');
                out.Put('"');
            } else {
                out.Put(row[column]);
            }
        }
        out.Put("}\n");
        break;
    }
}

namespace {

// The names of a listing lie all over their file, and the records of a sparse selection or of an
// order other than the file's all over theirs, and a line waits for both. Each is asked for well
// before its line needs it, so that the misses of many lines overlap instead of coming one after
// the other.
class TRecordFeed {
public:
    TRecordFeed(const TDirectoryStore& store, TRecordNumbers records)
        : records_(records), all_(store.Records().data()), names_(store.Names()) {}

    // Calls put with each record of the selection, in its order.
    template <class Put>
    void ForEach(Put&& put) {
        const std::size_t n = records_.size();
        if (records_.IsFileOrder()) {
            // The records come in the file's order, which the processor reads ahead by itself.
            for (std::size_t k = 0; k < n; ++k) {
                if (k + kNameAhead < n)
                    AskName(all_[k + kNameAhead]);
                put(all_[k]);
            }
            return;
        }
        // Elsewhere the records come a block at a time, copied out of the file ahead of their
        // lines: while one block is written, the records of the block after the next are asked
        // for, and those of the next block, come by then, are copied out and their names asked
        // for. Each asking is one tight loop over a block, so that the misses of its records, each
        // of which also misses the address translation, overlap; asked for a line at a time
        // between the lines' own work, they came nearly one after the other (a listing in the order
        // by address took 1.4 times one in the file order; 1.2 to 1.3 this way).
        Ask(0);
        Ask(1);
        CopyOut(0);
        for (std::size_t b = 0; b * kBlock < n; ++b) {
            Ask(b + 2);
            CopyOut(b + 1);
            const std::size_t count = std::min(kBlock, n - b * kBlock);
            const TAddressRecord* block = copies_[b % 2].data();
            for (std::size_t k = 0; k < count; ++k)
                put(block[k]);
        }
    }

private:
    static constexpr std::size_t kNameAhead = 16;
    static constexpr std::size_t kBlock = 64;

    // Inlined: a function of prefetches alone counts for GCC as one without effects, and its calls
    // would be dropped.
    [[gnu::always_inline]] void AskName(const TAddressRecord& record) const {
        const auto offset = static_cast<std::uint32_t>(record.NameOffset);
        if (offset < names_.size())
            __builtin_prefetch(names_.data() + offset);
    }
    [[gnu::always_inline]] void Ask(std::size_t b) const {
        const std::size_t end = std::min((b + 1) * kBlock, records_.size());
        for (std::size_t k = b * kBlock; k < end; ++k) {
            const char* record = reinterpret_cast<const char*>(all_ + records_[k]);
            __builtin_prefetch(record);
            __builtin_prefetch(record + sizeof(TAddressRecord) - 1);  // a record may span two lines
        }
    }
    void CopyOut(std::size_t b) {
        const std::size_t end = std::min((b + 1) * kBlock, records_.size());
        TAddressRecord* to = copies_[b % 2].data();
        for (std::size_t k = b * kBlock; k < end; ++k) {
            *to = all_[records_[k]];
            AskName(*to++);
        }
    }

    TRecordNumbers records_;
    const TAddressRecord* all_;
    std::span<const char> names_;
    std::array<std::array<TAddressRecord, kBlock>, 2> copies_;
};

}  // namespace

bool WriteRows(std::FILE* stream, const TDirectoryStore& store, TRecordNumbers records, TListFormat format,
               bool header) {
    TOutputBuffer out(stream);
    if (header)
        PutHeader(out, format);
    TRecordFeed feed(store, records);
    if (format == TListFormat::Tsv) {
        const TTsvLines lines(store);
        feed.ForEach([&](const TAddressRecord& record) { lines.Put(out, record); });
    } else {
        TRecordTexts row;
        feed.ForEach([&](const TAddressRecord& record) {
            row.Make(store, record);
            PutRow(out, format, row);
        });
    }
    out.Flush();
    return out.Good();
}
