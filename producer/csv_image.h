#pragma once
// build's producer: a CSV file read a block at a time, and the records it holds made into the image
// of a directory.

#include "format/directory_image.h"
#include "producer/csv_directory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class TCsvEncoding { Utf8, Cp1251, Utf16 };

struct TCsvSource {
    std::string Path;                      // "-": standard input
    TCsvOptions Options;                   // the delimiter 0: found from the header line
    std::optional<TCsvEncoding> Encoding;  // none: UTF-8 when the whole file is, else Windows-1251
};

// The name of an encoding in build's messages.
const char* EncodingName(TCsvEncoding encoding);

// The CSV's name as messages give it.
std::string ShownCsvName(const TCsvSource& source);

// Told the lines begun, the bytes read and the file's size (0 when unknown) after each block.
using TCsvProgress = std::function<void(std::int64_t lines, std::uint64_t done, std::uint64_t total)>;

struct TCsvFile {
    TCsvTable Table;
    TCsvEncoding Encoding = TCsvEncoding::Utf8;  // as read: the one asked for or the one found
    bool Utf8Throughout =
        false;  // read as Windows-1251 as asked, though valid UTF-8 with letters beyond ASCII
};

// Reads the whole CSV into the parser, decoding Windows-1251 or UTF-16 first when asked or found.
// Without an encoding asked for, a UTF-16 byte-order mark reads UTF-16; a file that is UTF-8 but
// for a few places, or that ends inside a UTF-8 character, is refused (its table holds only that
// refusal); any other byte that is not UTF-8 starts the reading again as Windows-1251: a file
// from its start, standard input from what was kept of it (all of it, while it may still be UTF-8).
// Throws Exception, with the reason, when the file cannot be opened or read.
TCsvFile ReadCsvFile(const TCsvSource& source, const TCsvProgress& progress = {});

// The directory of the CSV's records: records sorted by phone (stable), streets in the street
// list's alphabetical order (an empty street last), each name stored once in the order of the first record
// that carries it. Texts are looked up by their bytes once per number of the table, not once per record. What
// cannot be stored (too many streets, names beyond an offset's reach) is added to errors.
TDirectoryImage MakeCsvImage(const TCsvTable& csv, std::vector<TCsvError>& errors);
