#pragma once
// What a sound directory keeps, checked over its bytes: each broken invariant becomes one line of
// the report, with how often it is broken and where first. No I/O; the caller reads the files.

#include "format/record_layout.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The records file's size: a line when it is not a whole number of records.
std::vector<std::string> RecordsFileSizeFindings(std::int64_t size);

// The records against the names image and the number of street lines: name offsets inside the
// names, names ended by a NUL, houses with a NUL in their field, street numbers with a line. The
// names or the streets not given (their file could not be read) are not judged: a file that
// cannot be read is no fault of the records.
std::vector<std::string> RecordFindings(std::span<const TAddressRecord> records,
                                        std::optional<std::span<const char>> names,
                                        std::optional<std::int32_t> streetCount);

// An index file's size against the 4 x n bytes of a directory of n records: the line of its
// finding, empty when it fits.
std::string IndexSizeFinding(const char* name, std::int64_t size, std::int32_t n);

// An index file of size bytes, whose first entries (at most one a record) are given, for a
// directory of n records: its size, entries outside the record numbers, records repeated or missing.
std::vector<std::string> IndexFindings(const char* name, std::int64_t size,
                                       std::span<const std::int32_t> entries, std::int32_t n);
