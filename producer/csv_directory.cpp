#include "producer/csv_directory.h"

#include "directory/win1251.h"
#include "format/record_layout.h"
#include "output/quoted_input.h"
#include "output/shown_text.h"
#include "search/typed_text.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// "12-34-56" and "123456": digits, with any "-" dropped; the value must fit a signed 32-bit phone.
std::optional<std::int32_t> ParsePhone(std::string_view text) {
    std::int64_t value = 0;
    bool digits = false;
    for (char c : text) {
        if (c == '-')
            continue;
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        digits = true;
    }
    if (!digits)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// An optional "-" and decimal digits within signed 16 bits; empty is 0.
std::optional<std::int16_t> ParseShort(std::string_view text) {
    if (text.empty())
        return std::int16_t{0};
    bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 32768)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 32767)
        return std::nullopt;
    return static_cast<std::int16_t>(value);
}

// Encodes a field to Windows-1251, in capitals when asked; on failure says why in problem.
std::optional<std::string> EncodeField(std::string_view utf8, bool capitals, std::string_view what,
                                       std::string& problem) {
    std::optional<std::string> bytes = EncodeTyped(utf8, capitals);
    if (bytes)
        return bytes;
    bool valid = true;
    std::u16string text = Utf8ToUtf16(utf8, &valid);
    problem =
        std::string(what) + (valid ? " holds a character Windows-1251 cannot hold" : " is not valid UTF-8");
    for (std::size_t i = 0; valid && i < text.size(); ++i) {
        // A character outside the Basic Multilingual Plane is a surrogate pair: named by its code point.
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        const std::u16string_view c(text.data() + i, pair ? 2 : 1);
        if (!Utf16ToWin1251(c)) {
            const char32_t code =
                pair ? 0x10000 + ((char32_t{c[0]} - 0xD800) << 10) + (char32_t{c[1]} - 0xDC00) : c[0];
            char shown[16];
            std::snprintf(shown, sizeof shown, " (U+%04X)", static_cast<unsigned>(code));
            problem += shown;
            break;
        }
        if (pair)
            ++i;
    }
    return std::nullopt;
}

// Texts kept at addresses that never move, for the keys of the tables of known texts.
class TTextArena {
public:
    std::string_view Keep(std::string_view text) {
        if (text.size() > kBlock / 8) {
            blocks_.push_back(std::make_unique<char[]>(text.size()));
            std::memcpy(blocks_.back().get(), text.data(), text.size());
            std::string_view kept(blocks_.back().get(), text.size());
            if (blocks_.size() > 1)
                std::swap(blocks_.back(), blocks_[blocks_.size() - 2]);  // the open block stays last
            return kept;
        }
        if (left_ < text.size()) {
            blocks_.push_back(std::make_unique<char[]>(kBlock));
            at_ = blocks_.back().get();
            left_ = kBlock;
        }
        if (!text.empty())
            std::memcpy(at_, text.data(), text.size());
        std::string_view kept(at_, text.size());
        at_ += text.size();
        left_ -= text.size();
        return kept;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    std::size_t left_ = 0;
};

// A field's texts as the CSV writes them, each with the number of its stored bytes: a text that
// comes again is neither checked nor encoded again. Only texts that could be stored are here, and
// they are numbered 0, 1, 2... as they come. Open addressing, a slot holding a part of the text's
// hash beside its number: a lookup reads one slot and the text itself, where std::unordered_map
// walks a bucket and its nodes (at 4M lines, 1.9 s became 1.55 s).
class TKnownTexts {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    static std::size_t Hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

    std::uint32_t Find(std::string_view text, std::size_t hash) const {
        if (slots_.empty())
            return kNone;
        const auto tag = static_cast<std::uint32_t>(std::uint64_t{hash} >> 32);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const TSlot& slot = slots_[i];
            if (slot.Number == kNone)
                return kNone;
            if (slot.Tag == tag && texts_[slot.Number] == text)
                return slot.Number;
        }
    }

    // kept stays where it is for the table's life; its number is the next one.
    void Add(std::string_view kept, std::size_t hash) {
        if ((texts_.size() + 1) * 2 > slots_.size())
            Grow();
        texts_.push_back(kept);
        Place(hash, static_cast<std::uint32_t>(texts_.size() - 1));
    }

private:
    struct TSlot {
        std::uint32_t Tag = 0;
        std::uint32_t Number = kNone;
    };

    void Place(std::size_t hash, std::uint32_t number) {
        std::size_t i = hash & mask_;
        while (slots_[i].Number != kNone)
            i = (i + 1) & mask_;
        slots_[i] = {static_cast<std::uint32_t>(std::uint64_t{hash} >> 32), number};
    }

    void Grow() {
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), TSlot{});
        mask_ = slots_.size() - 1;
        for (std::size_t n = 0; n < texts_.size(); ++n)
            Place(Hash(texts_[n]), static_cast<std::uint32_t>(n));
    }

    std::vector<TSlot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::string_view> texts_;  // by number
};

}  // namespace

class TCsvReader {
public:
    TCsvReader(TCsvTable& out, char delimiter)
        : out_(out), delimiter_(delimiter),
          plainLines_(delimiter != '"' && delimiter != '\r' && delimiter != '\n') {
        Restart();
    }
    ~TCsvReader() { csv_free(&parser_); }
    TCsvReader(const TCsvReader&) = delete;
    TCsvReader& operator=(const TCsvReader&) = delete;

    void Feed(std::string_view text) {
        if (!bomChecked_) {
            // The mark may come in pieces: the first three bytes are held until they are all here.
            const std::size_t take = std::min(text.size(), 3 - start_.size());
            start_.append(text.substr(0, take));
            text.remove_prefix(take);
            if (start_.size() < 3)
                return;
            bomChecked_ = true;
            if (start_ != "\xEF\xBB\xBF")
                FeedLines(start_);
        }
        FeedLines(text);
    }

    void Finish() {
        if (!bomChecked_) {
            bomChecked_ = true;
            FeedLines(start_);
        }
        if (lineOpen_) {
            ++line_;  // a last line without its line break
            lineOpen_ = false;
        }
        if (csv_fini(&parser_, OnField, OnRecord, this) != 0)
            Fail(recordStart_, "a quoted field is never closed");
        if (!headerSeen_)
            Fail(1, "the header line \"phone,name,street,house,kvart,index\" is missing");
    }

    // The lines begun so far.
    std::int64_t Lines() const { return line_ - (lineOpen_ ? 0 : 1); }

private:
    // libcsv grows a field's buffer by its block size at a time, 128 bytes unless set: a 10 MB
    // field took some 80,000 reallocations, each copying the whole field. With the block set to
    // the buffer's size before each piece of text, every growth doubles the buffer instead.
    static constexpr std::size_t kPiece = std::size_t{1} << 16;
    static constexpr std::size_t kMinBlock = 128;

    // Parses one physical line in pieces; false when its quoting is broken.
    bool Parse(std::string_view line) {
        while (!line.empty()) {
            const std::size_t length = std::min(line.size(), kPiece);
            csv_set_blk_size(&parser_, std::max(kMinBlock, csv_get_buffer_size(&parser_)));
            if (csv_parse(&parser_, line.data(), length, OnField, OnRecord, this) != length)
                return false;
            line.remove_prefix(length);
        }
        return true;
    }

    static void OnField(void* data, std::size_t length, void* self) {
        auto* r = static_cast<TCsvReader*>(self);
        r->endedWithLineBreak_ = false;
        std::string_view field(static_cast<const char*>(data), data ? length : 0);
        if (r->fieldCount_ < r->fields_.size())
            r->fields_[r->fieldCount_].assign(field);
        else
            r->fields_.emplace_back(field);
        ++r->fieldCount_;
    }

    static void OnRecord(int terminator, void* self) {
        auto* r = static_cast<TCsvReader*>(self);
        if (r->fieldCount_ > 0) {
            r->views_.assign(r->fields_.begin(),
                             r->fields_.begin() + static_cast<std::ptrdiff_t>(r->fieldCount_));
            r->Record(r->views_);
        }
        r->fieldCount_ = 0;
        r->endedWithLineBreak_ = terminator == '\n';
        r->recordStart_ = r->line_;
    }

    // Nearly every line of a real file is a whole record without quotes: split here at its
    // delimiters, as libcsv would split it, instead of a call into this reader for every byte.
    // False, with nothing done, for a line libcsv must read: one that holds a quote or a CR before
    // its end, or that continues what came before.
    bool ParsePlain(std::string_view line) {
        if (!plainLines_ || parser_.pstate != 0 || fieldCount_ != 0)
            return false;  // libcsv is inside a row (state 0: no row begun)
        std::string_view body = line.substr(0, line.size() - 1);
        const bool cr = !body.empty() && body.back() == '\r';
        if (cr)
            body.remove_suffix(1);
        views_.clear();
        std::size_t start = 0;
        for (std::size_t i = 0; i < body.size(); ++i) {
            const char c = body[i];
            if (c == delimiter_) {
                views_.push_back(body.substr(start, i - start));
                start = i + 1;
            } else if (c == '"' || c == '\r') {
                return false;
            }
        }
        if (!body.empty()) {
            views_.push_back(body.substr(start));
            Record(views_);
        }
        // As the record's end at the CR or LF and, after a CR, the empty row at the LF leave it.
        endedWithLineBreak_ = true;
        recordStart_ = line_;
        return true;
    }

    // The text goes to the parser one physical line at a time, so every record knows the line it
    // starts on and a quoting fault can be reported where it is; a piece may end inside a line.
    void FeedLines(std::string_view text) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
            const bool whole = !lineOpen_ && nl != std::string_view::npos;
            if (!lineOpen_) {
                lineOpen_ = true;
                endedWithLineBreak_ = false;
            }
            std::size_t length = end - pos;
            if (whole && ParsePlain(text.substr(pos, length))) {
                // read
            } else if (!skipping_ && !Parse(text.substr(pos, length))) {
                Fail(line_, "the quoting is broken (a quote inside an unquoted field, or text after a "
                            "closing quote)");
                Restart();
                skipping_ = true;  // the rest of the line
            }
            if (nl != std::string_view::npos) {
                if (skipping_ || endedWithLineBreak_)
                    recordStart_ = line_ + 1;
                skipping_ = false;
                lineOpen_ = false;
                ++line_;
            }
            pos = end;
        }
    }

    void Restart() {
        csv_free(&parser_);
        csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL);
        // RFC 4180: blanks around a field are part of it.
        csv_set_space_func(&parser_, [](unsigned char) { return 0; });
        csv_set_delim(&parser_, static_cast<unsigned char>(delimiter_));
        fieldCount_ = 0;
    }

    void Fail(std::int64_t line, std::string message) { out_.Errors.push_back({line, std::move(message)}); }

    // A text field's number in its table, encoded (in capitals when asked) the first time it comes;
    // nullopt, with the reason told to problem, when it cannot be stored.
    template <class Problem>
    std::optional<std::uint32_t> Text(std::string_view field, bool capitals, std::string_view what,
                                      std::string_view forbidden, TKnownTexts& known,
                                      std::vector<std::string>& texts, Problem problem) {
        const std::size_t hash = TKnownTexts::Hash(field);
        if (std::uint32_t number = known.Find(field, hash); number != TKnownTexts::kNone)
            return number;
        if (field.find_first_of(forbidden) != std::string_view::npos) {
            problem(std::string(what) +
                    (forbidden.size() > 1 ? " holds a line break or a NUL" : " holds a NUL"));
            return std::nullopt;
        }
        std::string why;
        std::optional<std::string> bytes = EncodeField(field, capitals, what, why);
        if (!bytes) {
            problem(why);
            return std::nullopt;
        }
        // Stored as shown, so that a directory export writes out builds again to the same bytes.
        for (char& c : *bytes)
            c = ShownByte(c);
        const auto number = static_cast<std::uint32_t>(texts.size());
        texts.push_back(std::move(*bytes));
        known.Add(arena_.Keep(field), hash);
        return number;
    }

    void Record(const std::vector<std::string_view>& fields) {
        const std::int64_t line = recordStart_;
        if (!headerSeen_) {
            headerSeen_ = true;
            bool good = fields.size() == std::size(kColumnNames);
            for (std::size_t i = 0; good && i < std::size(kColumnNames); ++i)
                good = fields[i] == kColumnNames[i];
            if (!good)
                Fail(line, "the header must be \"" + HeaderLine() + "\"");
            return;
        }
        if (fields.size() != std::size(kColumnNames)) {
            Fail(line, std::to_string(kColumnCount) + " fields expected, " + std::to_string(fields.size()) +
                           " found");
            return;
        }
        std::string problems;
        auto problem = [&](std::string text) {
            if (!problems.empty())
                problems += "; ";
            problems += text;
        };
        TCsvRecord e;
        e.Line = line;
        if (auto phone = ParsePhone(fields[0]))
            e.Phone = *phone;
        else
            problem("the phone \"" + QuotedInput(fields[0]) + "\" is not a number");

        using namespace std::string_view_literals;
        if (auto name = Text(fields[1], true, "the name", "\0"sv, knownNames_, out_.Names, problem))
            e.Name = *name;
        if (auto street =
                Text(fields[2], false, "the street", "\0\r\n"sv, knownStreets_, out_.Streets, problem))
            e.Street = *street;
        if (auto house = Text(fields[3], true, "the house", "\0"sv, knownHouses_, out_.Houses, problem)) {
            e.House = *house;
            if (out_.Houses[*house].size() > kMaxHouseLength)
                problem("the house \"" + QuotedInput(fields[3]) + "\" is longer than " +
                        std::to_string(kMaxHouseLength) + " bytes");
        }

        if (auto kvart = ParseShort(fields[4]))
            e.Kvart = *kvart;
        else
            problem("the apartment \"" + QuotedInput(fields[4]) + "\" is not a number from -32768 to 32767");
        if (auto index = ParseShort(fields[5]))
            e.PostIndex = *index;
        else
            problem("the index \"" + QuotedInput(fields[5]) + "\" is not a number from -32768 to 32767");

        if (problems.empty())
            out_.Records.push_back(e);
        else
            out_.Errors.push_back({line, std::move(problems)});
    }

    TCsvTable& out_;
    csv_parser parser_{};
    std::vector<std::string> fields_;
    std::vector<std::string_view> views_;  // the fields of the record at hand
    std::size_t fieldCount_ = 0;
    std::int64_t line_ = 1;
    std::int64_t recordStart_ = 1;
    bool endedWithLineBreak_ = false;
    bool headerSeen_ = false;
    char delimiter_;
    bool bomChecked_ = false;
    std::string start_;      // the first bytes, until the byte-order mark is told
    bool lineOpen_ = false;  // a line begun and not yet ended by its LF
    bool skipping_ = false;  // the rest of a line whose quoting broke
    bool plainLines_;        // the delimiter leaves a line without quotes to ParsePlain
    TTextArena arena_;
    TKnownTexts knownNames_, knownStreets_, knownHouses_;
};

namespace {

void SortErrors(std::vector<TCsvError>& errors) {
    // A missing header is found only at the end of the text, but it belongs to line 1.
    std::stable_sort(errors.begin(), errors.end(),
                     [](const TCsvError& a, const TCsvError& b) { return a.Line < b.Line; });
}

}  // namespace

TCsvDirectoryParser::TCsvDirectoryParser(char delimiter)
    : reader_(std::make_unique<TCsvReader>(out_, delimiter)) {}
TCsvDirectoryParser::~TCsvDirectoryParser() = default;

void TCsvDirectoryParser::Feed(std::string_view utf8Piece) { reader_->Feed(utf8Piece); }

std::int64_t TCsvDirectoryParser::Lines() const { return reader_->Lines(); }

TCsvTable TCsvDirectoryParser::FinishTable() {
    reader_->Finish();
    SortErrors(out_.Errors);
    return std::move(out_);
}

TCsvDirectory TCsvDirectoryParser::Finish() {
    TCsvTable table = FinishTable();
    TCsvDirectory out;
    out.Entries.reserve(table.Records.size());
    for (const TCsvRecord& r : table.Records)
        out.Entries.push_back({r.Phone, table.Names[r.Name], table.Streets[r.Street], table.Houses[r.House],
                               r.Kvart, r.PostIndex, r.Line});
    out.Errors = std::move(table.Errors);
    return out;
}

TCsvDirectory ParseDirectoryCsv(std::string_view utf8Text, char delimiter) {
    TCsvDirectoryParser parser(delimiter);
    parser.Feed(utf8Text);
    return parser.Finish();
}
