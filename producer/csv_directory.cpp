#include "producer/csv_directory.h"

#include "producer/csv_address.h"

#include "directory/typed_text.h"
#include "directory/win1251.h"
#include "format/record_layout.h"
#include "output/quoted_input.h"
#include "output/shown_text.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// A column's names besides its key and its grid title (kColumns): what spreadsheets, 1C and
// address books commonly head it with, full and short. Compared as FoldedColumnTitle folds a
// header's field, so letter case, Ё and runs of blanks need no rows of their own; no two columns'
// titles may fold alike. README and phonebook-cli(1) list this table.
struct TColumnTitle {
    TColumn Column;
    std::string_view Title;
};
constexpr TColumnTitle kColumnTitles[] = {
    {TColumn::Phone, "телефон"},
    {TColumn::Phone, "номер телефона"},
    {TColumn::Phone, "тел."},
    {TColumn::Phone, "тел"},
    {TColumn::Phone, "№ тел."},
    {TColumn::Phone, "телефоны"},
    {TColumn::Phone, "номер"},
    {TColumn::Phone, "telephone"},
    {TColumn::Phone, "phone number"},
    {TColumn::Phone, "tel"},
    {TColumn::Phone, "tel."},
    {TColumn::Name, "имя"},
    {TColumn::Name, "ФИО"},
    {TColumn::Name, "Ф.И.О."},
    {TColumn::Name, "фамилия"},
    {TColumn::Name, "фамилия, имя, отчество"},
    {TColumn::Name, "фамилия имя отчество"},
    {TColumn::Name, "абонент"},
    {TColumn::Name, "организация"},
    {TColumn::Name, "наименование"},
    {TColumn::Name, "название"},
    {TColumn::Name, "full name"},
    {TColumn::Name, "organization"},
    {TColumn::Name, "company"},
    {TColumn::Street, "ул."},
    {TColumn::Street, "ул"},
    {TColumn::Street, "street name"},
    {TColumn::House, "д."},
    {TColumn::House, "д"},
    {TColumn::House, "№ дома"},
    {TColumn::House, "номер дома"},
    {TColumn::House, "house number"},
    {TColumn::House, "building"},
    {TColumn::Kvart, "кварт."},
    {TColumn::Kvart, "квартира"},
    {TColumn::Kvart, "кв."},
    {TColumn::Kvart, "кв"},
    {TColumn::Kvart, "№ кв."},
    {TColumn::Kvart, "№ квартиры"},
    {TColumn::Kvart, "номер квартиры"},
    {TColumn::Kvart, "apartment"},
    {TColumn::Kvart, "apt"},
    {TColumn::Kvart, "apt."},
    {TColumn::Kvart, "flat"},
    {TColumn::Index, "почтовый индекс"},
    {TColumn::Index, "postcode"},
    {TColumn::Index, "postal code"},
    {TColumn::Index, "zip"},
    {TColumn::Index, "zip code"},
};

// The titles of one field that holds the whole address, read when no street column is given.
constexpr std::string_view kAddressTitles[] = {"address", "Адрес", "адрес абонента", "почтовый адрес"};

}  // namespace

std::vector<std::string_view> AddressTitles() {
    return {std::begin(kAddressTitles), std::end(kAddressTitles)};
}

bool IsAddressTitle(std::string_view field) {
    const std::u16string folded = FoldedColumnTitle(field);
    return !folded.empty() && std::any_of(std::begin(kAddressTitles), std::end(kAddressTitles),
                                          [&](std::string_view t) { return FoldedColumnTitle(t) == folded; });
}

std::u16string FoldedColumnTitle(std::string_view utf8) {
    bool valid = true;
    const std::u16string text = Utf8ToUtf16(utf8, &valid);
    std::u16string folded;
    if (!valid)
        return folded;
    bool blank = false;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t' || c == u'\u00A0') {
            blank = !folded.empty();
            continue;
        }
        if (blank)
            folded += u' ';
        blank = false;
        c = UpperChar(c);
        folded += c == u'Ё' ? u'Е' : c;
    }
    return folded;
}

int CsvColumn(std::string_view field) {
    static const std::vector<std::pair<std::u16string, int>> known = [] {
        std::vector<std::pair<std::u16string, int>> titles;
        for (int c = 0; c < kColumnCount; ++c)
            for (std::string_view title : ColumnTitles(c))
                titles.emplace_back(FoldedColumnTitle(title), c);
        return titles;
    }();
    const std::u16string folded = FoldedColumnTitle(field);
    if (folded.empty())
        return kNoColumn;
    for (const auto& [title, column] : known)
        if (title == folded)
            return column;
    return kNoColumn;
}

namespace {

// The fields of one header line split at delimiter, quotes taken as RFC 4180 takes them.
std::vector<std::string> SplitHeader(std::string_view line, char delimiter) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else
                quoted = !quoted;
        } else if (c == delimiter && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

constexpr char kDelimiters[] = {',', ';', '\t'};

// The lines among which the header is looked for when the first one is none.
constexpr std::size_t kHeaderSearchLines = 10;

// The columns of kColumns a record cannot be stored without: the phone, the name, the street.
constexpr int kRequiredColumns = 3;

// The delimiter that splits the header line into the most known names, then into the most fields;
// the comma when none splits it.
char ChooseDelimiter(std::string_view headerLine) {
    if (!headerLine.empty() && headerLine.back() == '\r')
        headerLine.remove_suffix(1);
    char best = ',';
    std::size_t bestKnown = 0, bestFields = 0;
    for (char d : kDelimiters) {
        const std::vector<std::string> fields = SplitHeader(headerLine, d);
        const auto known = static_cast<std::size_t>(std::count_if(
            fields.begin(), fields.end(), [](const std::string& f) { return CsvColumn(f) != kNoColumn; }));
        if (known > bestKnown || (known == bestKnown && fields.size() > bestFields)) {
            best = d;
            bestKnown = known;
            bestFields = fields.size();
        }
    }
    return best;
}

// A phone as read: its number, or why it is none.
struct TPhoneRead {
    TCsvReason Fault = TCsvReason::Header;  // Header: no fault
    std::int32_t Phone = 0;
    bool Shortened = false;      // cut to its last digits as asked
    std::string_view Extension;  // the extension a refused phone ends with
};

// Whether text, lowercased, begins with the mark of an extension ("доб. 12", "ext 12", "#12"); the
// mark's length when it does, 0 when not.
std::size_t ExtensionMark(std::string_view text) {
    using namespace std::string_view_literals;
    for (std::string_view mark : {"доб"sv, "Доб"sv, "ДОБ"sv, "ext"sv, "Ext"sv, "EXT"sv, "#"sv})
        if (text.starts_with(mark))
            return mark.size();
    return 0;
}

bool IsExtension(std::string_view rest) {
    const std::size_t mark = ExtensionMark(rest);
    if (mark == 0)
        return false;
    rest.remove_prefix(mark);
    if (rest.starts_with('.'))
        rest.remove_prefix(1);
    bool digits = false;
    for (char c : rest) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c != ' ' && c != '-')
            return false;
    }
    return digits;
}

// "12-34-56", "123456", "371 23 45", "(343) 3712345": digits, with spaces, "-", "(" and ")"
// dropped; the value must fit a signed 32-bit phone. With keepDigits, a longer number (a country
// or area code in front) keeps its last keepDigits digits, a "+" before it then allowed.
TPhoneRead ParsePhone(std::string_view text, int keepDigits) {
    TPhoneRead read;
    std::string digits;
    const std::size_t first = text.find_first_not_of(' ');
    const bool plus = first != std::string_view::npos && text[first] == '+';
    for (std::size_t i = plus ? first + 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' || c == ' ' || c == '(' || c == ')')
            continue;
        if (c < '0' || c > '9') {
            if (!digits.empty() && IsExtension(text.substr(i))) {
                read.Fault = TCsvReason::Extension;
                read.Extension = text.substr(i);
            } else {
                read.Fault = TCsvReason::NotNumber;
            }
            return read;
        }
        // Leading zeros vanish in the number; a huge run of them must not grow the text.
        if (digits != "0")
            digits += c;
        else
            digits.back() = c;
    }
    if (digits.empty()) {
        read.Fault = TCsvReason::NotNumber;
        return read;
    }
    const auto keep = static_cast<std::size_t>(keepDigits);
    if (keep > 0 && digits.size() > keep) {
        digits.erase(0, digits.size() - keep);
        read.Shortened = true;
    } else if (plus) {
        read.Fault = TCsvReason::CountryCode;
        return read;
    }
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) {
            read.Fault = TCsvReason::TooLarge;
            return read;
        }
    }
    read.Phone = static_cast<std::int32_t>(value);
    return read;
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

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Why a 16-bit field is refused: a number out of range, or none at all.
TCsvReason NumberFault(std::string_view text) {
    if (text.starts_with('-'))
        text.remove_prefix(1);
    return AllDigits(text) ? TCsvReason::OutOfRange : TCsvReason::NotNumber;
}

// The limit of a 16-bit field as refusals name it.
constexpr std::string_view kShortRange =
    " is not a number from -32768 to 32767, the range the file format holds";

// Encodes a field to Windows-1251, in capitals when asked; on failure says why in problem.
std::optional<std::string> EncodeField(std::string_view utf8, bool capitals, std::string_view what,
                                       std::string& problem) {
    std::optional<std::string> bytes = EncodeTyped(utf8, capitals ? TLetters::Capitals : TLetters::AsTyped);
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

constexpr std::uint32_t kNotKnown = std::numeric_limits<std::uint32_t>::max();

// A text's hash, eight bytes at a time: a table of names hashes every field of a list.
std::uint64_t TextHash(std::string_view text) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = text.size() * kMul;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ w) * kMul;
        h ^= h >> 29;
    }
    if (i < text.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + i, text.size() - i);
        h = (h ^ w) * kMul;
    }
    h ^= h >> 32;
    h *= kMul;
    return h ^ (h >> 29);
}

// A field's texts, each with its number: a text that comes again is neither checked nor encoded
// again. Only texts that could be stored are here, numbered 0, 1, 2... as they come; texts[n] is
// text n. Open addressing, a slot holding a part of the text's hash beside its number: a lookup
// reads one slot and the text itself, where std::unordered_map walks a bucket and its nodes.
template <class Texts>
class TKnownTexts {
public:
    static constexpr std::uint32_t kNone = kNotKnown;

    explicit TKnownTexts(const Texts& texts) : texts_(texts) {}

    std::uint32_t Find(std::string_view text, std::uint64_t hash) const {
        if (slots_.empty())
            return kNone;
        const auto tag = static_cast<std::uint32_t>(hash);
        for (std::size_t i = tag & mask_;; i = (i + 1) & mask_) {
            const TSlot& slot = slots_[i];
            if (slot.Number == kNone)
                return kNone;
            if (slot.Tag == tag && texts_[slot.Number] == text)
                return slot.Number;
        }
    }

    // What a lookup of hash will read, brought into the cache ahead of it: its first slot; the view
    // of the text there (the slot fetched before); the text's bytes (the view fetched before).
    void FetchSlot(std::uint64_t hash) const {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[static_cast<std::uint32_t>(hash) & mask_]);
    }
    void FetchView(std::uint64_t hash) const {
        if (slots_.empty())
            return;
        const TSlot& slot = slots_[static_cast<std::uint32_t>(hash) & mask_];
        if (slot.Number != kNone)
            __builtin_prefetch(&texts_[slot.Number]);
    }
    void FetchText(std::uint64_t hash) const {
        if (slots_.empty())
            return;
        const TSlot& slot = slots_[static_cast<std::uint32_t>(hash) & mask_];
        if (slot.Number != kNone)
            __builtin_prefetch(texts_[slot.Number].data());
    }

    // Room for this many texts without growing.
    void Reserve(std::size_t count) {
        std::size_t size = 64;
        while (size < 2 * count)
            size *= 2;
        if (size > slots_.size()) {
            std::vector<TSlot> old = std::move(slots_);
            slots_.assign(size, TSlot{});
            mask_ = size - 1;
            for (const TSlot& slot : old)
                if (slot.Number != kNone)
                    Place(slot.Tag, slot.Number);
        }
    }

    // Text number (the last of texts) is known by hash from now on.
    void Add(std::uint32_t number, std::uint64_t hash) {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        ++count_;
        Place(static_cast<std::uint32_t>(hash), number);
    }

private:
    struct TSlot {
        std::uint32_t Tag = 0;
        std::uint32_t Number = kNone;
    };

    // A slot's place follows from its tag, the hash's low half: the table grows without hashing
    // its texts again.
    void Place(std::uint32_t tag, std::uint32_t number) {
        std::size_t i = tag & mask_;
        while (slots_[i].Number != kNone)
            i = (i + 1) & mask_;
        slots_[i] = {tag, number};
    }

    void Grow() {
        std::vector<TSlot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, old.size() * 2), TSlot{});
        mask_ = slots_.size() - 1;
        for (const TSlot& slot : old)
            if (slot.Number != kNone)
                Place(slot.Tag, slot.Number);
    }

    const Texts& texts_;
    std::vector<TSlot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// The stored bytes of the characters of two UTF-8 bytes (lead 0xC2 to 0xDF), as typed and in
// capitals; 0 where Windows-1251 holds none: the Cyrillic letters of a list come through here
// without a call a character.
struct TTwoByteCodes {
    std::array<std::array<unsigned char, 64>, 32> AsTyped{}, Capitals{};
    TTwoByteCodes() {
        for (unsigned lead = 0xC2; lead <= 0xDF; ++lead)
            for (unsigned next = 0x80; next <= 0xBF; ++next) {
                const char c[2] = {static_cast<char>(lead), static_cast<char>(next)};
                const std::string_view text(c, 2);
                for (bool capitals : {false, true}) {
                    const std::optional<std::string> e =
                        Utf8ToWin1251(text, capitals ? TLetters::Capitals : TLetters::AsTyped);
                    (capitals ? Capitals : AsTyped)[lead - 0xC0][next - 0x80] =
                        e && e->size() == 1 ? static_cast<unsigned char>((*e)[0]) : 0;
                }
            }
    }
};

// A field's stored bytes (encoded, in capitals when asked, as shown) into out, as Utf8ToWin1251
// and ShownByte make them; false, out undefined, for a character beyond ASCII and the two-byte
// ones Windows-1251 holds: the caller then takes the long way, which also says why.
bool EncodeQuick(std::string_view utf8, bool capitals, std::string& out) {
    static const TTwoByteCodes codes;
    const auto& table = capitals ? codes.Capitals : codes.AsTyped;
    out.resize(utf8.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out[n++] = ShownByte(static_cast<char>(capitals && b >= 'a' && b <= 'z' ? b - 0x20 : b));
            ++i;
            continue;
        }
        if (b < 0xC2 || b > 0xDF || i + 1 >= utf8.size())
            return false;
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (next < 0x80 || next > 0xBF)
            return false;
        const unsigned char e = table[b - 0xC0][next - 0x80];
        if (e == 0)
            return false;
        out[n++] = ShownByte(static_cast<char>(e));
        i += 2;
    }
    out.resize(n);
    return true;
}

}  // namespace

class TCsvReader {
public:
    TCsvReader(TCsvTable& out, TCsvOptions options)
        : out_(out), options_(options), delimiter_(options.Delimiter) {}
    // A reader of the lines after those first has read, from the start of a line on, in a table of
    // its own; its lines are counted from 1 and its texts numbered from 0.
    TCsvReader(TCsvTable& out, const TCsvReader& first)
        : out_(out), headerSeen_(true), headerFields_(first.headerFields_), options_(first.options_),
          delimiter_(first.delimiter_), started_(true), headerLine_(first.headerLine_),
          plainLines_(first.plainLines_) {
        out_.Header = first.out_.Header;
        Restart();
    }
    ~TCsvReader() { csv_free(&parser_); }

    // Past its header, at the start of a line: what is left may be read in parts of whole lines.
    bool ReadyForParts() const { return started_ && headerSeen_ && !headerRefused_ && plainLines_; }
    bool InLine() const { return lineOpen_; }
    // Every CR a line's end: the text of the parts has them made LF first.
    bool CrOnly() const { return crOnly_; }
    // Whole lines, their CRs already made LF where they end lines.
    void FeedPart(std::string_view text) {
        // Room for a record a line, made once, where growing twice at a time left the old room
        // behind in this thread's heap.
        if (out_.Records.empty()) {
            const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
            out_.Records.reserve(lines);
            out_.Names.Reserve(lines);
            knownNames_.Reserve(lines);
        }
        FeedLines(text);
    }
    // At the start of a line with no record begun: a reader of the next lines from their start
    // reads them as this one would.
    bool Clean() const { return !lineOpen_ && !skipping_ && parser_.pstate == 0 && fieldCount_ == 0; }
    // The lines ended so far.
    std::int64_t LinesEnded() const { return line_ - 1; }

    std::size_t RecordCount() const { return out_.Records.size(); }
    // Room for this many records in all, where there is less.
    void Reserve(std::size_t records) {
        if (records > out_.Records.capacity())
            out_.Records.reserve(records);
    }

    // The records of part (a reader of the lines after this one's, its line 1 this reader's line
    // base + 1) after these, their texts numbered in these tables; part is spent afterwards.
    void Absorb(TCsvReader& part, std::int64_t base) {
        TCsvTable& in = part.out_;
        const std::vector<std::uint32_t> names = Numbered(in.Names, out_.Names, knownNames_);
        const std::vector<std::uint32_t> houses = Numbered(in.Houses, out_.Houses, knownHouses_);
        std::vector<std::uint32_t> streets(in.Streets.size());
        for (std::size_t i = 0; i < streets.size(); ++i) {
            const std::string_view raw = part.rawStreets_[i];
            const std::uint64_t hash = TextHash(raw);
            streets[i] = knownStreets_.Find(raw, hash);
            if (streets[i] == kNotKnown) {
                bytes_.assign(in.Streets[i]);
                const bool moved = part.streetMoved_[i];
                out_.MovedStreetTypes += moved;
                streets[i] = NewStreet(raw, hash, moved);
            }
        }
        std::vector<TCsvRecord>& records = out_.Records;
        if (records.capacity() < records.size() + in.Records.size())
            records.reserve(std::max(records.size() + in.Records.size(), records.capacity() * 2));
        for (TCsvRecord r : in.Records) {
            r.Line += base;
            r.Name = names[r.Name];
            r.Street = streets[r.Street];
            r.House = houses[r.House];
            records.push_back(r);
        }
        std::vector<TCsvRecord>().swap(in.Records);
        for (TCsvError& e : in.Errors) {
            e.Line += base;
            out_.Errors.push_back(std::move(e));
        }
        out_.ShortenedIndexes += in.ShortenedIndexes;
        out_.ShortenedPhones += in.ShortenedPhones;
        out_.BlankRows += in.BlankRows;
    }
    TCsvReader(const TCsvReader&) = delete;
    TCsvReader& operator=(const TCsvReader&) = delete;

    void Feed(std::string_view text) {
        if (started_) {
            if (!crOnly_) {
                FeedLines(text);
                return;
            }
            std::string lines(text);
            std::replace(lines.begin(), lines.end(), '\r', '\n');
            FeedLines(lines);
            return;
        }
        // The byte-order mark, the lines among which the header is looked for, and the line ends
        // they show may come in pieces: the text is held until they are here.
        held_.append(text);
        for (char c : text) {
            if (c == '\n') {
                ++heldLineFeeds_;
                sawLineFeed_ = true;
            } else if (c == '\r' && !sawLineFeed_) {
                ++returnsBeforeLineFeed_;
            }
        }
        // Whole lines to look for the header in, ended by LF or, in a text of CRs alone, by CR.
        if (heldLineFeeds_ < LineEndsHeld() && returnsBeforeLineFeed_ < LineEndsHeld())
            return;
        Start();
    }

    void Finish() {
        if (!started_)
            Start();
        if (lineOpen_) {
            ++line_;  // a last line without its line break
            lineOpen_ = false;
        }
        if (csv_fini(&parser_, OnField, OnRecord, this) != 0)
            Fail(recordStart_, TCsvReason::Unclosed,
                 "a quoted field is never closed: the file ends inside it");
        if (!headerSeen_)
            Fail(headerLine_, TCsvReason::Header,
                 "the header line is missing: the first line names the columns, such as " + HeaderLine());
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
                Fail(line_, TCsvReason::Quoting,
                     "the quoting is broken (a quote inside an unquoted field, or text after a "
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

    void Start() {
        started_ = true;
        std::string held = std::move(held_);
        // Line ends of CR alone (an old Mac's, some exports'): each CR is a line's end. Judged by the
        // first line ends only, which the held text holds however the text was cut into pieces.
        crOnly_ = returnsBeforeLineFeed_ >= LineEndsHeld() || (!sawLineFeed_ && returnsBeforeLineFeed_ > 0);
        if (crOnly_)
            std::replace(held.begin(), held.end(), '\r', '\n');
        std::string_view text = held;
        if (text.starts_with("\xEF\xBB\xBF"))
            text.remove_prefix(3);
        FindHeader(text);
        out_.Header.Delimiter = delimiter_;
        plainLines_ = delimiter_ != '"' && delimiter_ != '\r' && delimiter_ != '\n';
        Restart();
        FeedLines(text);
    }

    // The line ends held before the reading starts: enough for the lines the header is looked for in.
    std::int64_t LineEndsHeld() const {
        return std::max<std::int64_t>(kHeaderSearchLines, options_.HeaderLine) + 1;
    }

    // The header is the line asked for, else the first line, else the first of the first lines that
    // names the three columns a record needs (a title or a date above it skipped); the delimiter
    // is the one asked for, else the one that splits that line into the most known names.
    void FindHeader(std::string_view text) {
        std::vector<std::string_view> lines;
        for (std::size_t pos = 0; pos <= text.size() && lines.size() < kHeaderSearchLines;) {
            std::size_t end = std::min(text.find('\n', pos), text.size());
            std::string_view line = text.substr(pos, end - pos);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            lines.push_back(line);
            pos = end + 1;
        }
        auto delimiterOf = [&](std::string_view line) {
            return delimiter_ != 0 ? delimiter_ : ChooseDelimiter(line);
        };
        auto namesRecord = [&](std::string_view line) {
            std::array<bool, kRequiredColumns> named{};
            for (const std::string& f : SplitHeader(line, delimiterOf(line))) {
                if (const int c = CsvColumn(f); c != kNoColumn && c < kRequiredColumns)
                    named[static_cast<std::size_t>(c)] = true;
                named[2] = named[2] || IsAddressTitle(f);
            }
            return std::all_of(named.begin(), named.end(), [](bool n) { return n; });
        };
        headerLine_ = options_.HeaderLine > 0 ? options_.HeaderLine : 1;
        if (options_.HeaderLine == 0 && !lines.empty() && !namesRecord(lines[0]))
            for (std::size_t i = 1; i < lines.size(); ++i)
                if (namesRecord(lines[i])) {
                    headerLine_ = static_cast<std::int64_t>(i) + 1;
                    break;
                }
        out_.Header.Line = headerLine_;
        if (delimiter_ == 0) {
            const auto at = static_cast<std::size_t>(headerLine_ - 1);
            delimiter_ = ChooseDelimiter(at < lines.size() ? lines[at] : std::string_view());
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

    void Fail(std::int64_t line, TCsvReason reason, std::string message, int column = kNoColumn,
              std::string_view example = {}) {
        if (!headerSeen_ && line < headerLine_)
            return;  // the lines above the header are no part of the list
        out_.Errors.push_back({line, std::move(message), column, reason,
                               example.empty() ? std::string() : QuotedInput(example)});
    }

    // Whether a field can be stored, its stored bytes (in capitals when asked, as shown) then in
    // bytes_; else the reason told to problem.
    template <class Problem>
    bool Encoded(std::string_view field, bool capitals, std::string_view what, std::string_view forbidden,
                 Problem& problem) {
        if (const std::size_t at = field.find_first_of(forbidden); at != std::string_view::npos) {
            const bool nul = field[at] == '\0';
            problem(nul ? TCsvReason::Nul : TCsvReason::LineBreak,
                    std::string(what) +
                        (forbidden.size() > 1 ? " holds a line break or a NUL" : " holds a NUL"));
            return false;
        }
        if (EncodeQuick(field, capitals, bytes_))
            return true;
        std::string why;
        std::optional<std::string> bytes = EncodeField(field, capitals, what, why);
        if (!bytes) {
            problem(why.ends_with("UTF-8") ? TCsvReason::NotUtf8 : TCsvReason::NotWin1251, why);
            return false;
        }
        // Stored as shown, so that a directory export writes out builds again to the same bytes.
        for (char& c : *bytes)
            c = ShownByte(c);
        bytes_ = std::move(*bytes);
        return true;
    }

    // A name's or a house's number in its table, told apart by its stored bytes; nullopt, with the
    // reason told to problem, when it cannot be stored.
    template <class Problem>
    std::optional<std::uint32_t> Stored(std::string_view field, std::string_view what,
                                        TKnownTexts<TCsvTexts>& known, TCsvTexts& texts, Problem problem) {
        using namespace std::string_view_literals;
        if (!Encoded(field, true, what, "\0"sv, problem))
            return std::nullopt;
        const std::uint64_t hash = TextHash(bytes_);
        if (const std::uint32_t number = known.Find(bytes_, hash); number != kNotKnown)
            return number;
        const std::uint32_t number = texts.Add(bytes_);
        known.Add(number, hash);
        return number;
    }

    // A street's number in its table, told apart by its text in the CSV, checked and encoded the
    // first time it comes (its type before its name moved after it, as the directory writes it,
    // unless asked not to); nullopt, with the reason told to problem, when it cannot be stored.
    template <class Problem>
    std::optional<std::uint32_t> Street(std::string_view field, Problem problem) {
        using namespace std::string_view_literals;
        const std::uint64_t hash = TextHash(field);
        if (const std::uint32_t number = knownStreets_.Find(field, hash); number != kNotKnown)
            return number;
        if (const std::size_t at = field.find_first_of("\0\r\n"sv); at != std::string_view::npos) {
            problem(field[at] == '\0' ? TCsvReason::Nul : TCsvReason::LineBreak,
                    "the street holds a line break or a NUL");
            return std::nullopt;
        }
        const std::optional<std::string> moved =
            options_.StreetsAsWritten ? std::nullopt : StreetTypeMoved(field);
        if (!Encoded(moved ? std::string_view(*moved) : field, false, "the street", {}, problem))
            return std::nullopt;
        out_.MovedStreetTypes += moved.has_value();
        return NewStreet(field, hash, moved.has_value());
    }

    std::uint32_t NewStreet(std::string_view field, std::uint64_t hash, bool moved) {
        const std::uint32_t number = out_.Streets.Add(bytes_);
        rawStreets_.push_back(arena_.Keep(field));
        streetMoved_.push_back(moved);
        knownStreets_.Add(number, hash);
        return number;
    }

    // The header line: the field of each column, and what it names none of. A column missing or
    // named twice refuses the file, and the records are not read.
    void Header(const std::vector<std::string_view>& fields, std::int64_t line) {
        headerSeen_ = true;
        headerFields_ = fields.size();
        std::array<int, kColumnCount>& columns = out_.Header.Columns;
        if (SplitTitles(fields, line))
            return;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int c = CsvColumn(fields[i]);
            if (c == kNoColumn && out_.Header.Address == kNoColumn && IsAddressTitle(fields[i])) {
                out_.Header.Address = static_cast<int>(i);
            } else if (c == kNoColumn) {
                out_.Header.Ignored.emplace_back(fields[i]);
            } else if (columns[static_cast<std::size_t>(c)] != kNoColumn) {
                Fail(line, TCsvReason::Header,
                     "the columns \"" +
                         QuotedInput(fields[static_cast<std::size_t>(columns[static_cast<std::size_t>(c)])]) +
                         "\" and \"" + QuotedInput(fields[i]) + "\" both head the " +
                         std::string(kColumns[c].Key) + " column; keep one of them");
                headerRefused_ = true;
            } else {
                columns[static_cast<std::size_t>(c)] = static_cast<int>(i);
            }
        }
        std::string hint;
        if (fields.size() == 1 && options_.Delimiter == 0)
            hint = "; the header is one field: give the character between fields with --delimiter";
        else if (fields.size() == 1)
            for (char d : kDelimiters)
                if (d != delimiter_ && fields[0].find(d) != std::string_view::npos) {
                    hint = "; the header is one field: are the fields separated by " + DelimiterName(d) +
                           "? (--delimiter, or leave it out)";
                    break;
                }
        if (std::all_of(columns.begin(), columns.end(), [](int c) { return c == kNoColumn; }) &&
            out_.Header.Address == kNoColumn) {
            Fail(line, TCsvReason::Header,
                 "the header line names no column: head them " + HeaderLine() +
                     " (phone, name and street at least), or \"" + std::string(Traits(TColumn::Phone).Title) +
                     "\", \"" + std::string(Traits(TColumn::Name).Title) + "\", \"" +
                     std::string(Traits(TColumn::Street).Title) + "\"..." + hint);
            headerRefused_ = true;
            return;
        }
        // With a street column the address column is not read.
        if (columns[2] != kNoColumn && out_.Header.Address != kNoColumn) {
            out_.Header.Ignored.emplace_back(fields[static_cast<std::size_t>(out_.Header.Address)]);
            out_.Header.Address = kNoColumn;
        }
        for (int c = 0; c < kRequiredColumns; ++c) {
            if (columns[static_cast<std::size_t>(c)] != kNoColumn ||
                (c == 2 && out_.Header.Address != kNoColumn))
                continue;
            const std::vector<std::string_view> titles = ColumnTitles(c);
            Fail(line, TCsvReason::Header,
                 "the header line names no " + std::string(kColumns[c].Key) + " column: head it " +
                     std::string(titles[0]) + " or \"" + std::string(titles[1]) + "\" (or \"" +
                     std::string(titles[2]) + "\"...)");
            headerRefused_ = true;
        }
    }

    // A title that holds the delimiter ("Имя, организация" in a comma file) left unquoted: its
    // pieces are read as fields of their own, each perhaps a title of its own ("Имя" and
    // "организация" both head the name). Named as such, and the file refused.
    bool SplitTitles(const std::vector<std::string_view>& fields, std::int64_t line) {
        static constexpr std::size_t kMostPieces = 3;
        static constexpr std::string_view kCount[] = {"", "", "two", "three"};
        bool split = false;
        for (std::size_t i = 0; i + 1 < fields.size(); ++i)
            for (std::size_t pieces = std::min(kMostPieces, fields.size() - i); pieces >= 2; --pieces) {
                std::string joined(fields[i]);
                for (std::size_t k = 1; k < pieces; ++k)
                    (joined += delimiter_) += fields[i + k];
                if (CsvColumn(joined) == kNoColumn)
                    continue;
                Fail(line, TCsvReason::Header,
                     "the title \"" + QuotedInput(joined) + "\" is split by its " +
                         (delimiter_ == ',' ? std::string("comma") : DelimiterName(delimiter_)) + " into " +
                         std::string(kCount[pieces]) +
                         " columns: put it in double quotes, or separate the fields with another character "
                         "(--delimiter)");
                split = true;
                i += pieces - 1;
                break;
            }
        headerRefused_ = headerRefused_ || split;
        return split;
    }

    void Record(const std::vector<std::string_view>& fields) {
        const std::int64_t line = recordStart_;
        if (!headerSeen_) {
            if (line >= headerLine_)
                Header(fields, line);
            return;
        }
        if (headerRefused_)
            return;
        // A row of nothing but delimiters and blanks, as a spreadsheet leaves below its records.
        if (std::all_of(fields.begin(), fields.end(), [](std::string_view f) {
                return f.find_first_not_of(" \t") == std::string_view::npos;
            })) {
            ++out_.BlankRows;
            return;
        }
        if (fields.size() != headerFields_) {
            Fail(line, TCsvReason::FieldCount,
                 std::to_string(headerFields_) + " fields expected, as in the header line, " +
                     std::to_string(fields.size()) + " found");
            return;
        }
        const std::array<int, kColumnCount>& columns = out_.Header.Columns;
        auto field = [&](int c) {
            const int at = columns[static_cast<std::size_t>(c)];
            return at == kNoColumn ? std::string_view() : fields[static_cast<std::size_t>(at)];
        };
        bool refused = false;
        // Each problem of the line is a refusal of its own, so that build sums up each kind.
        auto problemOf = [&](int column, std::string_view example) {
            return [&, column, example](TCsvReason reason, std::string text) {
                Fail(line, reason, std::move(text), column, example);
                refused = true;
            };
        };
        TCsvRecord e;
        e.Line = line;
        const std::string_view phone = field(0);
        const TPhoneRead read = ParsePhone(phone, options_.PhoneDigits);
        e.Phone = read.Phone;
        auto phoneProblem = problemOf(0, phone);
        switch (read.Fault) {
        case TCsvReason::NotNumber:
            phoneProblem(read.Fault, "the phone \"" + QuotedInput(phone) +
                                         "\" is not a number (digits, with spaces, \"-\", \"(\" and \")\" "
                                         "among them)");
            break;
        case TCsvReason::Extension:
            phoneProblem(read.Fault, "the phone \"" + QuotedInput(phone) + "\" has an extension (\"" +
                                         QuotedInput(read.Extension) +
                                         "\"): the file format holds a phone as one number");
            break;
        case TCsvReason::CountryCode:
            phoneProblem(read.Fault, "the phone \"" + QuotedInput(phone) +
                                         "\" begins with \"+\", a country code: the file format holds a "
                                         "phone as a number up to 2147483647");
            break;
        case TCsvReason::TooLarge:
            phoneProblem(read.Fault,
                         "the phone \"" + QuotedInput(phone) + "\" is larger than 2147483647" +
                             (read.Shortened
                                  ? " in its last " + std::to_string(options_.PhoneDigits) + " digits"
                                  : std::string()) +
                             ", the largest phone the file format holds");
            break;
        default: break;
        }

        // One address field in place of the street's, its parts where the house's and the
        // apartment's columns are absent.
        std::string_view streetText = field(2), houseText = field(3), kvart = field(4);
        std::optional<TAddressParts> parts;
        if (columns[2] == kNoColumn && out_.Header.Address != kNoColumn) {
            const std::string_view address = fields[static_cast<std::size_t>(out_.Header.Address)];
            parts = SplitAddress(address);
            if (!parts) {
                problemOf(2, address)(TCsvReason::NotSplit,
                                      "the address \"" + QuotedInput(address) +
                                          "\" does not split into a street, a house and an apartment");
                return;
            }
            streetText = parts->Street;
            if (columns[3] == kNoColumn)
                houseText = parts->House;
            if (columns[4] == kNoColumn)
                kvart = parts->Kvart;
        }

        using namespace std::string_view_literals;
        if (auto name = Stored(field(1), "the name", knownNames_, out_.Names, problemOf(1, field(1))))
            e.Name = *name;
        if (auto street = Street(streetText, problemOf(2, streetText)))
            e.Street = *street;
        auto houseProblem = problemOf(3, houseText);
        if (auto house = Stored(houseText, "the house", knownHouses_, out_.Houses, houseProblem)) {
            e.House = *house;
            if (out_.Houses[*house].size() > kMaxHouseLength)
                houseProblem(TCsvReason::TooLong, "the house \"" + QuotedInput(houseText) +
                                                      "\" is longer than " + std::to_string(kMaxHouseLength) +
                                                      " bytes, the most the file format holds");
        }

        if (auto value = ParseShort(kvart))
            e.Kvart = *value;
        else
            problemOf(4, kvart)(NumberFault(kvart),
                                "the apartment \"" + QuotedInput(kvart) + "\"" + std::string(kShortRange));
        std::string_view index = field(5);
        const auto digits = static_cast<std::size_t>(options_.IndexDigits);
        const bool shortened = digits > 0 && AllDigits(index) && index.size() > digits;
        if (shortened)
            index.remove_prefix(index.size() - digits);
        if (auto value = ParseShort(index))
            e.PostIndex = *value;
        else
            problemOf(5, index)(AllDigits(index) && digits == 0 ? TCsvReason::LongIndex : NumberFault(index),
                                "the index \"" + QuotedInput(index) + "\"" + std::string(kShortRange));

        if (!refused) {
            out_.Records.push_back(e);
            out_.ShortenedIndexes += shortened;
            out_.ShortenedPhones += read.Shortened;
        }
    }

    // Each text of a part's table by its number in to, copied there where to holds no equal bytes.
    // The lookups of the texts a few places ahead are brought into the cache step by step (slot,
    // then the text's view, then its bytes), where each lookup waited for memory three times.
    static std::vector<std::uint32_t> Numbered(const TCsvTexts& from, TCsvTexts& to,
                                               TKnownTexts<TCsvTexts>& known) {
        std::vector<std::uint32_t> number(from.size());
        std::vector<std::uint64_t> hashes(from.size());
        for (std::size_t i = 0; i < hashes.size(); ++i)
            hashes[i] = TextHash(from[i]);
        constexpr std::size_t kStep = 4;
        for (std::size_t i = 0; i < number.size(); ++i) {
            if (i + 3 * kStep < number.size())
                known.FetchSlot(hashes[i + 3 * kStep]);
            if (i + 2 * kStep < number.size())
                known.FetchView(hashes[i + 2 * kStep]);
            if (i + kStep < number.size())
                known.FetchText(hashes[i + kStep]);
            const std::string_view text = from[i];
            const std::uint64_t hash = hashes[i];
            number[i] = known.Find(text, hash);
            if (number[i] == kNotKnown) {
                number[i] = to.Add(text);
                known.Add(number[i], hash);
            }
        }
        return number;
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
    bool headerRefused_ = false;
    std::size_t headerFields_ = 0;
    TCsvOptions options_;
    char delimiter_;        // 0 until the header line has chosen it
    bool started_ = false;  // the text held until then has gone to the parser
    std::string held_;
    std::int64_t heldLineFeeds_ = 0, returnsBeforeLineFeed_ = 0;
    bool sawLineFeed_ = false;
    bool crOnly_ = false;          // every CR a line's end, read as LF
    std::int64_t headerLine_ = 1;  // the line the header is on
    bool lineOpen_ = false;        // a line begun and not yet ended by its LF
    bool skipping_ = false;        // the rest of a line whose quoting broke
    bool plainLines_ = false;      // the delimiter leaves a line without quotes to ParsePlain
    TTextArena arena_;
    std::string bytes_;  // the stored bytes of the field at hand
    TKnownTexts<TCsvTexts> knownNames_{out_.Names}, knownHouses_{out_.Houses};
    std::vector<std::string_view> rawStreets_;  // each street's text in the CSV, by its number
    std::vector<bool> streetMoved_;             // whether its type was moved after its name
    TKnownTexts<std::vector<std::string_view>> knownStreets_{rawStreets_};
};

namespace {

void SortErrors(std::vector<TCsvError>& errors) {
    // A missing header is found only at the end of the text, but it belongs to line 1.
    std::stable_sort(errors.begin(), errors.end(),
                     [](const TCsvError& a, const TCsvError& b) { return a.Line < b.Line; });
}

}  // namespace

std::uint32_t TCsvTexts::Add(std::string_view bytes) {
    if (bytes.size() > kBlock / 8) {
        auto block = std::make_unique<char[]>(bytes.size());
        std::memcpy(block.get(), bytes.data(), bytes.size());
        blocks_.insert(blocks_.begin(), std::move(block));  // the open block stays last
        return AddKept({blocks_.front().get(), bytes.size()});
    }
    if (left_ < bytes.size()) {
        // Small at first, for the tables of a part of a list that holds few texts; never smaller
        // than the text, which may be longer than a small block.
        block_ = std::min(kBlock, std::max({kFirstBlock, block_ * 2, bytes.size()}));
        blocks_.push_back(std::make_unique<char[]>(block_));
        at_ = blocks_.back().get();
        left_ = block_;
    }
    if (!bytes.empty())
        std::memcpy(at_, bytes.data(), bytes.size());
    const std::string_view kept(at_, bytes.size());
    at_ += bytes.size();
    left_ -= bytes.size();
    return AddKept(kept);
}

void TCsvTexts::Reserve(std::size_t count) { views_.reserve(count); }

std::uint32_t TCsvTexts::AddKept(std::string_view kept) {
    views_.push_back(kept);
    return static_cast<std::uint32_t>(views_.size() - 1);
}

// The lines after the header in parts of whole lines, each read by a reader of its own on a thread
// of its own, a few at once; a joiner thread joins the parts' records in the order of the text. A
// part is read on the guess that it starts outside any record; where the reader before it ended
// inside one (a quoted field holding a line break across the parts' border), that reader reads
// the part on. Where no thread can be had, a part is read, and joined, on the calling thread.
class TCsvParts {
public:
    TCsvParts(TCsvReader& first, std::uint64_t expected)
        : first_(first), expected_(expected), current_(&first), lines_(first.LinesEnded()),
          most_(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostAtOnce)) {
        pending_.reserve(kRoom);
        try {
            joiner_ = std::jthread([this] { Join(); });
        } catch (const std::system_error&) {
            // Joined here, as each part is started.
        }
    }

    ~TCsvParts() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            abandoned_ = true;
        }
        changed_.notify_all();
    }

    // The text goes straight into the parts' buffers: a part is about kPart long and ends where a
    // line does.
    void Feed(std::string_view text) {
        const char lineEnd = first_.CrOnly() ? '\r' : '\n';
        while (!text.empty()) {
            const std::size_t from = pending_.size() + 1 >= kPart ? 0 : kPart - 1 - pending_.size();
            const std::size_t end = from < text.size() ? text.find(lineEnd, from) : std::string_view::npos;
            const std::size_t take = end == std::string_view::npos ? text.size() : end + 1;
            const std::size_t at = pending_.size();
            pending_.append(text.substr(0, take));
            if (first_.CrOnly())
                std::replace(pending_.begin() + static_cast<std::ptrdiff_t>(at), pending_.end(), '\r', '\n');
            text.remove_prefix(take);
            if (end != std::string_view::npos)
                Start(std::exchange(pending_, Spare()));
        }
    }

    void Finish() {
        if (!pending_.empty())
            Start(std::exchange(pending_, {}));
        if (joiner_.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                ending_ = true;
            }
            changed_.notify_all();
            joiner_.join();
            if (failure_)
                std::rethrow_exception(failure_);
        }
        current_->Finish();
        // A last line without its line break has ended too.
        lines_.store(base_ + current_->LinesEnded(), std::memory_order_relaxed);
        if (currentPart_)
            first_.Absorb(*current_, base_);
    }

    // The lines joined so far.
    std::int64_t Lines() const { return lines_.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kPart = std::size_t{1} << 20;
    static constexpr std::size_t kRoom = kPart + kPart / 4;  // a part's buffer, its last line beyond kPart
    static constexpr std::size_t kMostAtOnce = 8;

    struct TPart {
        std::string Text;
        TCsvTable Table;
        std::unique_ptr<TCsvReader> Reader;
        std::exception_ptr Failure;
        std::jthread Thread;
    };

    void Start(std::string text) {
        auto part = std::make_unique<TPart>();
        part->Text = std::move(text);
        part->Reader = std::make_unique<TCsvReader>(part->Table, first_);
        TPart* p = part.get();
        auto read = [p] {
            try {
                p->Reader->FeedPart(p->Text);
            } catch (...) {
                p->Failure = std::current_exception();
            }
        };
        try {
            part->Thread = std::jthread(read);
        } catch (const std::system_error&) {
            read();  // no thread to be had: read here
        }
        if (!joiner_.joinable()) {
            Settle(std::move(part));
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return waiting_.size() < most_ || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        waiting_.push_back(std::move(part));
        lock.unlock();
        changed_.notify_all();
    }

    // The joiner: each part in turn, until the text has ended or the reading is given up.
    void Join() {
        for (;;) {
            std::unique_ptr<TPart> part;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return !waiting_.empty() || ending_ || abandoned_; });
                if (abandoned_ || waiting_.empty())
                    return;
                part = std::move(waiting_.front());
                waiting_.pop_front();
            }
            changed_.notify_all();
            try {
                Settle(std::move(part));
            } catch (...) {
                const std::lock_guard<std::mutex> lock(mutex_);
                failure_ = std::current_exception();
            }
            if (failure_) {
                changed_.notify_all();
                return;
            }
        }
    }

    void Settle(std::unique_ptr<TPart> part) {
        if (part->Thread.joinable())
            part->Thread.join();
        if (part->Failure)
            std::rethrow_exception(part->Failure);
        joinedBytes_ += part->Text.size();
        if (!current_->Clean()) {
            current_->FeedPart(part->Text);  // its record goes on into this part
        } else {
            const std::int64_t next = base_ + current_->LinesEnded();
            if (currentPart_) {
                // Room for the records the whole text likely holds, made once: grown twice at a
                // time, the table held its old records beside the new ones.
                const std::size_t records = first_.RecordCount() + current_->RecordCount();
                if (std::exchange(guess_, false) && expected_ > joinedBytes_)
                    first_.Reserve(static_cast<std::size_t>(static_cast<double>(records) *
                                                            static_cast<double>(expected_) /
                                                            static_cast<double>(joinedBytes_) * 1.1));
                first_.Absorb(*current_, base_);
            }
            currentPart_ = std::move(part);
            current_ = currentPart_->Reader.get();
            base_ = next;
            part = nullptr;
        }
        lines_.store(base_ + current_->LinesEnded(), std::memory_order_relaxed);
        std::string text = std::move((part ? part : currentPart_)->Text);
        const std::lock_guard<std::mutex> lock(spareMutex_);
        spare_.push_back(std::move(text));
    }

    // A buffer for the next part's text: the parts' buffers are used again, not given back to the
    // system and taken anew, a fault a page, for every part.
    std::string Spare() {
        std::string text;
        {
            const std::lock_guard<std::mutex> lock(spareMutex_);
            if (!spare_.empty()) {
                text = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        text.clear();
        text.reserve(kRoom);
        return text;
    }

    TCsvReader& first_;
    const std::uint64_t expected_;  // the text's bytes, 0: unknown
    // The joiner's alone, once it runs:
    std::uint64_t joinedBytes_ = 0;       // of the parts' texts joined
    bool guess_ = true;                   // the room of the records still to be guessed
    TCsvReader* current_;                 // the reader of the latest lines joined
    std::unique_ptr<TPart> currentPart_;  // its part, none while it is first_
    std::int64_t base_ = 0;               // the lines before current_'s first
    std::atomic<std::int64_t> lines_;     // the lines joined, for the progress display
    // The calling thread's:
    std::size_t most_;     // parts read at once
    std::string pending_;  // the text after the last part's, not yet a whole line
    // Shared:
    std::mutex spareMutex_;
    std::vector<std::string> spare_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TPart>> waiting_;  // started, not yet joined
    bool ending_ = false, abandoned_ = false;
    std::exception_ptr failure_;
    std::jthread joiner_;  // last: it stops before the rest goes
};

TCsvDirectoryParser::TCsvDirectoryParser(TCsvOptions options)
    : reader_(std::make_unique<TCsvReader>(out_, options)) {}
TCsvDirectoryParser::~TCsvDirectoryParser() = default;

void TCsvDirectoryParser::Feed(std::string_view utf8Piece) {
    if (parts_) {
        parts_->Feed(utf8Piece);
        return;
    }
    // A slice at a time until the header is read, so that the rest goes to the parts.
    constexpr std::size_t kSlice = std::size_t{1} << 16;
    while (!reader_->ReadyForParts()) {
        if (utf8Piece.empty())
            return;
        const std::string_view slice = utf8Piece.substr(0, kSlice);
        reader_->Feed(slice);
        utf8Piece.remove_prefix(slice.size());
    }
    if (reader_->InLine()) {
        // The line the reader is in ends here first.
        const std::size_t end = utf8Piece.find(reader_->CrOnly() ? '\r' : '\n');
        if (end == std::string_view::npos) {
            reader_->Feed(utf8Piece);
            return;
        }
        reader_->Feed(utf8Piece.substr(0, end + 1));
        utf8Piece.remove_prefix(end + 1);
    }
    parts_ = std::make_unique<TCsvParts>(*reader_, expected_);
    parts_->Feed(utf8Piece);
}

void TCsvDirectoryParser::Expect(std::uint64_t bytes) { expected_ = bytes; }

std::int64_t TCsvDirectoryParser::Lines() const { return parts_ ? parts_->Lines() : reader_->Lines(); }

TCsvTable TCsvDirectoryParser::FinishTable() {
    if (parts_)
        parts_->Finish();
    else
        reader_->Finish();
    SortErrors(out_.Errors);
    return std::move(out_);
}

TCsvDirectory TCsvDirectoryParser::Finish() {
    TCsvTable table = FinishTable();
    TCsvDirectory out;
    out.Entries.reserve(table.Records.size());
    for (const TCsvRecord& r : table.Records)
        out.Entries.push_back({r.Phone, std::string(table.Names[r.Name]),
                               std::string(table.Streets[r.Street]), std::string(table.Houses[r.House]),
                               r.Kvart, r.PostIndex, r.Line});
    out.Errors = std::move(table.Errors);
    out.Header = std::move(table.Header);
    out.ShortenedIndexes = table.ShortenedIndexes;
    out.ShortenedPhones = table.ShortenedPhones;
    out.BlankRows = table.BlankRows;
    out.MovedStreetTypes = table.MovedStreetTypes;
    return out;
}

TCsvDirectory ParseDirectoryCsv(std::string_view utf8Text, TCsvOptions options) {
    TCsvDirectoryParser parser(options);
    parser.Feed(utf8Text);
    return parser.Finish();
}

std::string DelimiterName(char delimiter) {
    return delimiter == '\t' ? "TAB" : std::string("'") + delimiter + "'";
}

std::vector<std::string_view> ColumnTitles(int column) {
    if (column < 0 || column >= kColumnCount)
        return {};
    std::vector<std::string_view> titles{kColumns[column].Key, kColumns[column].Title};
    for (const TColumnTitle& t : kColumnTitles)
        if (ColumnIndex(t.Column) == column)
            titles.push_back(t.Title);
    return titles;
}
