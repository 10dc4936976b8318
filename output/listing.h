#pragma once
// Records written as lines of text, in the three formats of the command line. Every format writes
// the same six texts of a record, those of the browser's grid (TRecordTexts), shown as the grid shows
// them (output/shown_text.h) and decoded to UTF-8, so that tsv, csv and json always agree.

#include "directory/directory_store.h"
#include "output/output_buffer.h"
#include "output/record_text.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class TListFormat { Tsv, Csv, Json };

// The header line of tsv or csv.
void PutHeader(TOutputBuffer& out, TListFormat format);
// One record's line in format, ending with LF.
void PutRow(TOutputBuffer& out, TListFormat format, const TRecordTexts& row);

// Where a listing's work runs: on the calling thread alone (the browser has no other), or, for a
// long selection in another order than the file's, with its records copied on a thread of their
// own (the command line).
enum class TListingThreads { One, Several };

// Writes the records given by number, one line each, after the header when asked. False when a
// write did not reach the stream.
bool WriteRows(std::FILE* stream, const TDirectoryStore& store, TRecordNumbers records, TListFormat format,
               bool header, TListingThreads threads = TListingThreads::One);
