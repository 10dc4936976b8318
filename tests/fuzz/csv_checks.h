#pragma once
// What every text the CSV reader returns must be for the data files: Windows-1251 without the bytes
// that would break a file (a NUL anywhere, a line break in a street), names and houses in capitals,
// houses of at most 9 bytes, and line numbers inside the text and in order, for entries and errors.

#include "directory/win1251.h"
#include "fuzz_check.h"
#include "producer/csv_directory.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

inline bool InCapitals(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char b) {
        char16_t c = Win1251ToUnicode(static_cast<unsigned char>(b));
        return UpperChar(c) == c;
    });
}

// The most lines the reader may count in text: its LFs, and its CRs where it takes a CR alone as a
// line's end.
inline std::int64_t LinesOf(std::string_view text) {
    return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n') +
                                     std::count(text.begin(), text.end(), '\r')) +
           1;
}

inline void CheckStorable(const TCsvDirectory& csv, std::int64_t lines) {
    std::int64_t previous = 1;
    for (const TCsvEntry& e : csv.Entries) {
        // A lone CR ends a record but not a line, so two entries may share a line number.
        FUZZ_CHECK(e.Line >= previous && e.Line <= lines);
        previous = e.Line;
        FUZZ_CHECK(e.Name.find('\0') == std::string::npos && InCapitals(e.Name));
        FUZZ_CHECK(e.House.size() <= 9 && e.House.find('\0') == std::string::npos && InCapitals(e.House));
        FUZZ_CHECK(e.Street.find_first_of(std::string_view("\0\r\n", 3)) == std::string::npos);
    }
    previous = 1;
    for (const TCsvError& e : csv.Errors) {
        FUZZ_CHECK(e.Line >= previous && e.Line <= lines && !e.Message.empty());
        previous = e.Line;
    }
}
