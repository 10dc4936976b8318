#pragma once
// Two editions of a city compared as rows, the six texts that find shows: the rows that do not
// pair up, "-<TAB>row" only in the old, "+<TAB>row" only in the new, as tsv lines.

#include "directory/directory_store.h"

#include <cstddef>
#include <cstdio>

struct TRowDiff {
    std::size_t Rows = 0;  // lines written
    bool Written = true;   // false when a write did not reach the stream
};

// Walks both directories in order of phone number and writes the rows that differ to stream, in
// that order, old's before new's within a phone, each side in file order.
TRowDiff WriteRowDiff(std::FILE* stream, const TDirectoryStore& oldStore, const TDirectoryStore& newStore);
