#pragma once
// ParseDirectoryCsv reads the UTF-8 CSV a directory is built from and returns, for every data line
// that can be stored, an entry ready for the data files (Windows-1251 texts, name and house in
// capitals, the phone as its number), and for every line that cannot, an error with its 1-based line
// number. It does no I/O, keeps no state and never throws for any input (only std::bad_alloc).
//
// The text: an optional UTF-8 byte-order mark, the header line "phone,name,street,house,kvart,index"
// (with the delimiter in place of the commas),
// then one entry per record, RFC 4180 quoting (a quoted field may hold commas, doubled quotes and
// line breaks). Blank lines are skipped. Phones are digits with any "-" between them ("12-34-56" or
// "123456"); an empty apartment or index is 0.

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

struct TCsvError {
    std::int64_t Line = 0;  // 1-based
    std::string Message;    // UTF-8, without the line number; a field it quotes is shown by QuotedInput
};

struct TCsvDirectory {
    std::vector<TCsvEntry> Entries;  // in the order of the text
    std::vector<TCsvError> Errors;   // in line order; empty when every line can be stored
};

// The same records as build reads a CSV of millions of lines: each distinct text of a field, as
// the CSV writes it, encoded once and stored once, and a record holding its texts' numbers. Texts
// written differently in the CSV may encode to equal bytes under two numbers ("Иванов" and "ИВАНОВ").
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
    std::vector<std::string> Names;   // Windows-1251 as in TCsvEntry
    std::vector<std::string> Streets;
    std::vector<std::string> Houses;
    std::vector<TCsvError> Errors;  // as in TCsvDirectory
};

// The same read piece by piece, for a text that arrives in blocks (a large file, standard input).
// Pieces may end anywhere, inside a line or a character.
class TCsvReader;
class TCsvDirectoryParser {
public:
    explicit TCsvDirectoryParser(char delimiter = ',');
    ~TCsvDirectoryParser();
    TCsvDirectoryParser(const TCsvDirectoryParser&) = delete;
    TCsvDirectoryParser& operator=(const TCsvDirectoryParser&) = delete;

    void Feed(std::string_view utf8Piece);
    // The lines begun so far, for a progress display.
    std::int64_t Lines() const;
    // Ends the text; the parser is spent afterwards.
    TCsvDirectory Finish();
    TCsvTable FinishTable();

private:
    TCsvTable out_;
    std::unique_ptr<TCsvReader> reader_;
};

// delimiter separates the fields (a spreadsheet in a Russian locale writes ";").
TCsvDirectory ParseDirectoryCsv(std::string_view utf8Text, char delimiter = ',');
