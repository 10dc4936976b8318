#pragma once
// What a sound directory keeps, checked over its bytes: each broken invariant becomes one line of
// the report, with how often it is broken and where first. No I/O; the caller reads the files.

#include "format/record_layout.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The findings of a check, in the order they were declared. A finding is declared once, as a kind
// of broken invariant counted over the records or positions where it occurs, or as a line of its
// own; each declared finding that occurred is in Lines() without being listed anywhere again.
class TCheckReport {
public:
    // A kind of broken invariant: how often it occurs, and where first.
    class TKind {
    public:
        TKind(std::string what, std::string where) : what_(std::move(what)), where_(std::move(where)) {}
        // One occurrence at a record or position, with a detail to show beside it.
        void Add(std::int64_t at, const std::string& detail = {});

    private:
        friend class TCheckReport;
        std::optional<std::string> Line() const;

        std::string what_;
        std::string where_;
        std::vector<std::string> first_;
        std::int64_t count_ = 0;
        bool ownLine_ = false;  // what_ is the whole line
    };

    // Declares a kind, counted over "records" unless where says otherwise.
    TKind& Kind(std::string what, std::string where = "records");
    // Declares a finding that is a line of its own.
    void Line(std::string line);

    // The lines of the findings that occurred, in the order declared; one a kind of problem.
    std::vector<std::string> Lines() const;

private:
    // Stable: a kind declared is held by reference while more are declared.
    std::deque<TKind> kinds_;
};

// The records file's size: a finding when it is not a whole number of records.
void RecordsFileSizeFindings(std::int64_t size, TCheckReport& report);

// The records against the names image and the number of street lines: name offsets inside the
// names, names ended by a NUL, houses with a NUL in their field, street numbers with a line. The
// names or the streets not given (their file could not be read) are not judged: a file that
// cannot be read is no fault of the records.
void RecordFindings(std::span<const TAddressRecord> records, std::optional<std::span<const char>> names,
                    std::optional<std::int32_t> streetCount, TCheckReport& report);

// An index file's size against the 4 x n bytes of a directory of n records: the line of its
// finding, empty when it fits.
std::string IndexSizeFinding(const char* name, std::int64_t size, std::int32_t n);

// An index file of size bytes, whose first entries (at most one a record) are given, for a
// directory of n records: its size, entries outside the record numbers, records repeated or missing.
void IndexFindings(const char* name, std::int64_t size, std::span<const std::int32_t> entries, std::int32_t n,
                   TCheckReport& report);
