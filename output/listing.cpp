#include "output/listing.h"

#include "output/record_text.h"

#include <algorithm>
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

// tsv, the listing of everything: a line is written straight into the buffer's room after one
// check of it, and the street, one of a few thousand lines, is decoded once, not once a record.
class TTsvLines {
public:
    explicit TTsvLines(const TStringList& streets) {
        // Only the first kMaxStreets lines can be a record's street; kept decoded are those of a
        // street's length, as long as they take little memory.
        constexpr int kLines = kMaxStreets;
        constexpr std::size_t kLongestKept = 256;
        constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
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
    }

    void Put(TOutputBuffer& out, const TRecordTexts& row) const {
        const TLine* street = Kept(row.StreetLine());
        const std::string_view name = row[1];
        const std::string_view house = row[3];
        const std::size_t room = kNumbersRoom + TOutputBuffer::DecodeRoom(name.size()) +
                                 TOutputBuffer::DecodeRoom(house.size()) +
                                 (street ? street->length : TOutputBuffer::DecodeRoom(row[2].size()));
        if (room > TOutputBuffer::kCapacity) {
            PutRow(out, TListFormat::Tsv, row);  // a name or street longer than the buffer
            return;
        }
        char* o = out.Reserve(room);
        o = CopyNumber(o, row[0]);
        *o++ = '\t';
        o = TOutputBuffer::Decode(o, name);
        *o++ = '\t';
        o = street ? Copy(o, std::string_view(decoded_).substr(street->begin, street->length))
                   : TOutputBuffer::Decode(o, row[2]);
        *o++ = '\t';
        o = TOutputBuffer::Decode(o, house);
        *o++ = '\t';
        o = CopyNumber(o, row[4]);
        *o++ = '\t';
        o = CopyNumber(o, row[5]);
        *o++ = '\n';
        out.Commit(o);
    }

private:
    struct TLine {
        std::size_t begin = 0;
        std::size_t length = 0;
        bool kept = false;
    };
    // The three numbers, each copied as TRecordTexts::kNumberRoom bytes, and the six separators.
    static constexpr std::size_t kNumbersRoom = 3 * TRecordTexts::kNumberRoom + 6;

    const TLine* Kept(int line) const {
        if (line < 0 || static_cast<std::size_t>(line) >= lines_.size())
            return nullptr;
        const TLine& l = lines_[static_cast<std::size_t>(line)];
        return l.kept ? &l : nullptr;
    }
    static char* CopyNumber(char* out, std::string_view number) {
        std::memcpy(out, number.data(), TRecordTexts::kNumberRoom);
        return out + number.size();
    }
    static char* Copy(char* out, std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }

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

// The records of a sparse selection or of an order other than the file's lie all over their file,
// and the names of any selection all over theirs, and a line waits for both. Each record is asked
// for kRecordAhead lines ahead and its name kNameAhead lines ahead, by when its record has come,
// while the lines before them are written: the misses of many lines overlap instead of coming one
// after the other (a listing in the order by name takes a quarter of the time it took).
class TReadAhead {
public:
    TReadAhead(const TDirectoryStore& store, TRecordNumbers records)
        : records_(records), all_(store.Records().data()), names_(store.Names()) {}

    // Inlined early: a function of prefetches alone counts for GCC as one without effects, and
    // its calls would be dropped.
    [[gnu::always_inline]] void Before(std::size_t k) const {
        const std::size_t n = records_.size();
        if (k + kRecordAhead < n) {
            const char* record = reinterpret_cast<const char*>(all_ + records_[k + kRecordAhead]);
            __builtin_prefetch(record);
            __builtin_prefetch(record + sizeof(TAddressRecord) - 1);  // a record may span two lines
        }
        if (k + kNameAhead < n) {
            const auto offset = static_cast<std::uint32_t>(all_[records_[k + kNameAhead]].NameOffset);
            if (offset < names_.size())
                __builtin_prefetch(names_.data() + offset);
        }
    }

private:
    static constexpr std::size_t kNameAhead = 16;
    static constexpr std::size_t kRecordAhead = 48;
    TRecordNumbers records_;
    const TAddressRecord* all_;
    std::span<const char> names_;
};

}  // namespace

bool WriteRows(std::FILE* stream, const TDirectoryStore& store, TRecordNumbers records, TListFormat format,
               bool header) {
    TOutputBuffer out(stream);
    if (header)
        PutHeader(out, format);
    std::span<const TAddressRecord> all = store.Records();
    const TReadAhead ahead(store, records);
    const std::size_t n = records.size();
    TRecordTexts row;
    if (format == TListFormat::Tsv) {
        const TTsvLines lines(store.Streets());
        for (std::size_t k = 0; k < n; ++k) {
            ahead.Before(k);
            row.Make(store, all[static_cast<std::size_t>(records[k])]);
            lines.Put(out, row);
        }
    } else {
        for (std::size_t k = 0; k < n; ++k) {
            ahead.Before(k);
            row.Make(store, all[static_cast<std::size_t>(records[k])]);
            PutRow(out, format, row);
        }
    }
    out.Flush();
    return out.Good();
}
