// The CSV reader of phonebook-cli build. Whatever the text, it returns and what it returns could be
// written to the data files: texts in Windows-1251 without the bytes that would break a file (a NUL
// anywhere, a line break in a street), names and houses in capitals, houses of at most 9 bytes, and
// line numbers that lie inside the text and come in order, for entries and errors alike.

#include "csv_checks.h"
#include "directory/win1251.h"
#include "fuzz_check.h"
#include "producer/csv_directory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int64_t lines = LinesOf(text);

    const TCsvDirectory csv = ParseDirectoryCsv(text);
    CheckStorable(csv, lines);
    // A parse of the same text gives the same answer: the reader keeps no state.
    const TCsvDirectory again = ParseDirectoryCsv(text);
    FUZZ_CHECK(again.Entries.size() == csv.Entries.size() && again.Errors.size() == csv.Errors.size());
    return 0;
}
