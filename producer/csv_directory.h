#pragma once
// ParseDirectoryCsv reads the UTF-8 CSV a directory is built from and returns, for every data line
// that can be stored, an entry ready for the data files (Windows-1251 texts, name and house in
// capitals, the phone as its number), and for every line that cannot, an error with its 1-based line
// number. It does no I/O, keeps no state and never throws for any input (only std::bad_alloc).
//
// The text: an optional UTF-8 byte-order mark, a header line that names the columns, then one entry
// per record, RFC 4180 quoting (a quoted field may hold the delimiter, doubled quotes and line
// breaks). Blank lines are skipped. The header names the columns in any order, by the English names
// of kColumns or by a Russian title (the grid's "№ телефона", "Имя, организация", ... and the
// variants a spreadsheet gives), letter case and blanks around a name ignored; the phone, the name
// and the street must be there, a missing house is empty and a missing apartment or index 0, and a
// column of no known name is ignored. Every record has as many fields as the header. Phones are
// digits with any spaces, "-", "(" and ")" among them ("12-34-56", "371 23 45", "(343) 3712345").
// The delimiter is the one given, or the one of ',', ';' and TAB that splits the header line into
// the most known names.

#include "format/record_layout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TCsvEntry {
    std::int32_t Phone = 0;
    std::string Name;    // Windows-1251, capitals
    std::string Street;  // Windows-1251, as written
    std::string House;   // Windows-1251, capitals, at most 9 bytes
    std::int16_t Kvart = 0;
    std::int16_t PostIndex = 0;
    std::int64_t Line = 0;  // the line the record starts on
};

inline constexpr int kNoColumn = -1;

// Why a line cannot be stored; with the column, the kind of a refusal that build sums up.
enum class TCsvReason : std::uint8_t {
    Header,       // the header line: a column missing, named twice, a title split by its comma
    Quoting,      // a quote inside an unquoted field, or text after a closing quote
    Unclosed,     // a quoted field never closed
    FieldCount,   // another number of fields than the header's
    NotNumber,    // a phone, apartment or index that is no number
    Extension,    // a phone with its extension ("доб. 12")
    CountryCode,  // a phone that begins with "+"
    TooLarge,     // a phone beyond the signed 32 bits
    OutOfRange,   // an apartment or index beyond the signed 16 bits
    LongIndex,    // an index of digits beyond 16 bits, which --index-digits would keep
    Nul,          // a text holding a NUL
    LineBreak,    // a street holding a line break
    NotWin1251,   // a character Windows-1251 cannot hold
    NotUtf8,      // a text read as UTF-8 that is not
    TooLong,      // a house longer than the record holds
    TooManyStreets,
    NamesTooLarge,
    Cut,       // a file that ends inside a character
    NotSplit,  // an address that does not split into street, house and apartment
};

struct TCsvError {
    std::int64_t Line = 0;   // 1-based
    std::string Message;     // UTF-8, without the line number; a field it quotes is shown by QuotedInput
    int Column = kNoColumn;  // of kColumns, kNoColumn for the line as a whole
    TCsvReason Reason = TCsvReason::Header;
    std::string Example;  // the field at fault as QuotedInput shows it, empty for the line as a whole
};

// How the text is read.
struct TCsvOptions {
    char Delimiter = 0;   // 0: found from the header line
    int IndexDigits = 0;  // 1 to 4: an index beyond 16 bits keeps its last digits; 0: refused
    int PhoneDigits = 0;  // 5 to 10: a longer phone (with its country or area code) keeps its last digits
    bool StreetsAsWritten = false;  // a street's type before its name stays there
    int HeaderLine = 0;  // the header's line; 0: the first, or the first of the first 10 that names
                         // the phone, the name and the street
};

// What the header line told, for build to report: the fields' positions of the six columns of
// kColumns (kNoColumn where absent), the header's fields that name none (as written), and the
// delimiter the text was read with.
struct TCsvHeader {
    std::array<int, kColumnCount> Columns{kNoColumn, kNoColumn, kNoColumn, kNoColumn, kNoColumn, kNoColumn};
    std::vector<std::string> Ignored;
    char Delimiter = ',';
    std::int64_t Line = 1;    // the lines above it skipped
    int Address = kNoColumn;  // the field of one address, split when no street column is named
};

struct TCsvDirectory {
    std::vector<TCsvEntry> Entries;  // in the order of the text
    std::vector<TCsvError> Errors;   // in line order; empty when every line can be stored
    TCsvHeader Header;
    std::int64_t ShortenedIndexes = 0;  // indexes cut to TCsvOptions::IndexDigits digits
    std::int64_t ShortenedPhones = 0;   // phones cut to TCsvOptions::PhoneDigits digits
    std::int64_t BlankRows = 0;         // rows of nothing but delimiters and blanks, skipped
    std::int64_t MovedStreetTypes = 0;  // streets written type first, stored type last
};

// Texts back to back in blocks that never move, each by its number: a table of millions of
// names holds each one's bytes once, without a string object and a heap block of its own.
class TCsvTexts {
public:
    TCsvTexts() = default;
    TCsvTexts(TCsvTexts&&) noexcept = default;
    TCsvTexts& operator=(TCsvTexts&&) noexcept = default;

    // A copy of bytes, numbered after the others.
    std::uint32_t Add(std::string_view bytes);
    const std::string_view& operator[](std::size_t n) const { return views_[n]; }
    std::size_t size() const { return views_.size(); }
    bool empty() const { return views_.empty(); }
    // Room for this many texts in all without growing.
    void Reserve(std::size_t count);

private:
    std::uint32_t AddKept(std::string_view kept);

    static constexpr std::size_t kFirstBlock = std::size_t{1} << 12;
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::size_t block_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    std::size_t left_ = 0;
    std::vector<std::string_view> views_;
};

// The same records as build reads a CSV of millions of lines: each distinct text of a field encoded
// and stored once, and a record holding its texts' numbers. A name or a house is stored once for its
// bytes; a street once for each way the CSV writes it, so that streets written differently may
// encode to equal bytes under two numbers ("ул. Ленина" and "Ленина ул.").
struct TCsvRecord {
    std::int64_t Line = 0;  // the line the record starts on
    std::int32_t Phone = 0;
    std::uint32_t Name = 0;    // in TCsvTable::Names
    std::uint32_t Street = 0;  // in TCsvTable::Streets
    std::uint32_t House = 0;   // in TCsvTable::Houses
    std::int16_t Kvart = 0;
    std::int16_t PostIndex = 0;
};

struct TCsvTable {
    std::vector<TCsvRecord> Records;  // in the order of the text
    TCsvTexts Names;                  // Windows-1251 as in TCsvEntry
    TCsvTexts Streets;
    TCsvTexts Houses;
    std::vector<TCsvError> Errors;  // as in TCsvDirectory
    TCsvHeader Header;
    std::int64_t ShortenedIndexes = 0;
    std::int64_t ShortenedPhones = 0;
    std::int64_t BlankRows = 0;
    std::int64_t MovedStreetTypes = 0;
};

// The same read piece by piece, for a text that arrives in blocks (a large file, standard input).
// Pieces may end anywhere, inside a line or a character. Past the header, a large text is read in
// parts of whole lines on threads of their own, and the parts' records joined in the order of the
// text; where no thread can be had, a part is read on the calling thread.
class TCsvReader;
class TCsvParts;
class TCsvDirectoryParser {
public:
    explicit TCsvDirectoryParser(TCsvOptions options = {});
    ~TCsvDirectoryParser();
    TCsvDirectoryParser(const TCsvDirectoryParser&) = delete;
    TCsvDirectoryParser& operator=(const TCsvDirectoryParser&) = delete;

    void Feed(std::string_view utf8Piece);
    // The whole text's size, when it is known before its end: the table's room is made once.
    void Expect(std::uint64_t bytes);
    // The lines begun so far, for a progress display.
    std::int64_t Lines() const;
    // Ends the text; the parser is spent afterwards.
    TCsvDirectory Finish();
    TCsvTable FinishTable();

private:
    TCsvTable out_;
    std::unique_ptr<TCsvReader> reader_;
    std::unique_ptr<TCsvParts> parts_;
    std::uint64_t expected_ = 0;  // bytes, 0: unknown
};

TCsvDirectory ParseDirectoryCsv(std::string_view utf8Text, TCsvOptions options = {});

// The names the header line may give a column (by its index in kColumns): its key, its grid title,
// then the other titles, in the order README and phonebook-cli(1) list them.
std::vector<std::string_view> ColumnTitles(int column);

// A header's field as it is compared with the titles: blanks around it dropped, runs of blanks
// inside made one space, every letter a capital and Ё an Е; empty when it is not UTF-8.
std::u16string FoldedColumnTitle(std::string_view utf8);

// The column a header's field names, or kNoColumn.
int CsvColumn(std::string_view field);

// The titles of a field that holds the whole address ("Адрес"), the English one first.
std::vector<std::string_view> AddressTitles();
bool IsAddressTitle(std::string_view field);

// A delimiter as messages name it: ';' or TAB.
std::string DelimiterName(char delimiter);
