#pragma once
// The six texts that show one record, as the grid's columns, the command line and the clipboard
// give them. Texts stay Windows-1251 bytes; the caller decodes them where they meet a screen.

#include "directory/directory_store.h"

#include <string>

inline constexpr int kColumnCount = 6;

// Column 0: the phone ("%i"); 1: the name; 2: the street line (empty when the number has no line);
// 3: the house up to its NUL; 4: the apartment and 5: the index ("%hd"). Any other column: empty.
std::string RecordCellText(const TDirectoryStore& store, const TAddressRecord& record, int column);

// The same text appended to out, for callers that write millions of cells through one buffer.
void AppendRecordCellText(std::string& out, const TDirectoryStore& store, const TAddressRecord& record,
                          int column);
