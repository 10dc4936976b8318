#include "tools/csv_directory.h"

#include "directory/win1251.h"
#include "tools/quoted_input.h"
#include "tools/typed_text.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

constexpr std::array<std::string_view, 6> kHeader = {"phone", "name", "street", "house", "kvart", "index"};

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
    problem = std::string(what) + (valid ? " holds a character Windows-1251 cannot hold" : " is not valid UTF-8");
    for (std::size_t i = 0; valid && i < text.size(); ++i) {
        // A character outside the Basic Multilingual Plane is a surrogate pair: named by its code point.
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                          text[i + 1] <= 0xDFFF;
        const std::u16string_view c(text.data() + i, pair ? 2 : 1);
        if (!Utf16ToWin1251(c)) {
            const char32_t code = pair ? 0x10000 + ((char32_t{c[0]} - 0xD800) << 10) + (char32_t{c[1]} - 0xDC00) : c[0];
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

}  // namespace

class TCsvReader {
public:
    TCsvReader(TCsvDirectory& out, char delimiter) : out_(out), delimiter_(delimiter) { Restart(); }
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
        if (r->fieldCount_ > 0)
            r->Record();
        r->fieldCount_ = 0;
        r->endedWithLineBreak_ = terminator == '\n';
        r->recordStart_ = r->line_;
    }

    // The text goes to the parser one physical line at a time, so every record knows the line it
    // starts on and a quoting fault can be reported where it is; a piece may end inside a line.
    void FeedLines(std::string_view text) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
            if (!lineOpen_) {
                lineOpen_ = true;
                endedWithLineBreak_ = false;
            }
            std::size_t length = end - pos;
            if (!skipping_ && !Parse(text.substr(pos, length))) {
                Fail(line_, "the quoting is broken (a quote inside an unquoted field, or text after a closing quote)");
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

    void Fail(std::int64_t line, std::string message) {
        out_.Errors.push_back({line, std::move(message)});
    }

    void Record() {
        const std::int64_t line = recordStart_;
        if (!headerSeen_) {
            headerSeen_ = true;
            bool good = fieldCount_ == kHeader.size();
            for (std::size_t i = 0; good && i < kHeader.size(); ++i)
                good = fields_[i] == kHeader[i];
            if (!good)
                Fail(line, "the header must be \"phone,name,street,house,kvart,index\"");
            return;
        }
        if (fieldCount_ != kHeader.size()) {
            Fail(line, "6 fields expected, " + std::to_string(fieldCount_) + " found");
            return;
        }
        std::string problems;
        auto problem = [&](std::string text) {
            if (!problems.empty())
                problems += "; ";
            problems += text;
        };
        TCsvEntry e;
        e.Line = line;
        if (auto phone = ParsePhone(fields_[0]))
            e.Phone = *phone;
        else
            problem("the phone \"" + QuotedInput(fields_[0]) + "\" is not a number");

        auto text = [&](const std::string& field, bool capitals, std::string_view what, std::string_view forbidden,
                        std::string& into) {
            std::string why;
            if (field.find_first_of(forbidden) != std::string::npos) {
                problem(std::string(what) + (forbidden.size() > 1 ? " holds a line break or a NUL" : " holds a NUL"));
                return false;
            }
            std::optional<std::string> bytes = EncodeField(field, capitals, what, why);
            if (!bytes) {
                problem(why);
                return false;
            }
            // Every listing shows a control byte as a space; stored as one, a directory that export
            // writes out builds again to the same bytes.
            for (char& c : *bytes)
                if (static_cast<unsigned char>(c) < 32)
                    c = ' ';
            into = std::move(*bytes);
            return true;
        };
        using namespace std::string_view_literals;
        text(fields_[1], true, "the name", "\0"sv, e.Name);
        text(fields_[2], false, "the street", "\0\r\n"sv, e.Street);
        if (text(fields_[3], true, "the house", "\0"sv, e.House) && e.House.size() > 9)
            problem("the house \"" + QuotedInput(fields_[3]) + "\" is longer than 9 bytes");

        if (auto kvart = ParseShort(fields_[4]))
            e.Kvart = *kvart;
        else
            problem("the apartment \"" + QuotedInput(fields_[4]) + "\" is not a number from -32768 to 32767");
        if (auto index = ParseShort(fields_[5]))
            e.PostIndex = *index;
        else
            problem("the index \"" + QuotedInput(fields_[5]) + "\" is not a number from -32768 to 32767");

        if (problems.empty())
            out_.Entries.push_back(std::move(e));
        else
            out_.Errors.push_back({line, std::move(problems)});
    }

    TCsvDirectory& out_;
    csv_parser parser_{};
    std::vector<std::string> fields_;
    std::size_t fieldCount_ = 0;
    std::int64_t line_ = 1;
    std::int64_t recordStart_ = 1;
    bool endedWithLineBreak_ = false;
    bool headerSeen_ = false;
    char delimiter_;
    bool bomChecked_ = false;
    std::string start_;  // the first bytes, until the byte-order mark is told
    bool lineOpen_ = false;  // a line begun and not yet ended by its LF
    bool skipping_ = false;  // the rest of a line whose quoting broke
};

namespace {

void SortErrors(TCsvDirectory& out) {
    // A missing header is found only at the end of the text, but it belongs to line 1.
    std::stable_sort(out.Errors.begin(), out.Errors.end(),
                     [](const TCsvError& a, const TCsvError& b) { return a.Line < b.Line; });
}

}  // namespace

TCsvDirectoryParser::TCsvDirectoryParser(char delimiter) : reader_(std::make_unique<TCsvReader>(out_, delimiter)) {}
TCsvDirectoryParser::~TCsvDirectoryParser() = default;

void TCsvDirectoryParser::Feed(std::string_view utf8Piece) {
    reader_->Feed(utf8Piece);
}

std::int64_t TCsvDirectoryParser::Lines() const {
    return reader_->Lines();
}

TCsvDirectory TCsvDirectoryParser::Finish() {
    reader_->Finish();
    SortErrors(out_);
    return std::move(out_);
}

TCsvDirectory ParseDirectoryCsv(std::string_view utf8Text, char delimiter) {
    TCsvDirectoryParser parser(delimiter);
    parser.Feed(utf8Text);
    return parser.Finish();
}
