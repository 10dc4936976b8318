#pragma once
// Records written as lines of text, in the three formats of the command line. Every format writes
// the same six texts of a record, those of the browser's grid (TRecordTexts), shown as the grid shows
// them (output/shown_text.h) and decoded to UTF-8, so that tsv, csv and json always agree.

#include "directory/directory_store.h"
#include "output/output_buffer.h"
#include "output/record_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TListFormat { Tsv, Csv, Json };

struct TListFormatTraits {
    TListFormat Format;
    std::string_view Name;  // as the command line names it
    std::string_view Help;  // what it is, in a few words
    bool Header;            // whether a line of the column names may head it
    char Separator;         // between the names of that line
};

// In the order the command line lists them, the default first.
inline constexpr TListFormatTraits kListFormats[] = {
    {TListFormat::Tsv, "tsv", "TAB-separated", true, '\t'},
    {TListFormat::Csv, "csv", "RFC 4180", true, ','},
    {TListFormat::Json, "json", "JSON Lines", false, '\0'},
};

constexpr const TListFormatTraits& Traits(TListFormat format) {
    for (const TListFormatTraits& traits : kListFormats)
        if (traits.Format == format)
            return traits;
    return kListFormats[0];  // not reached: each format has its row
}

// The format of a name; none for a name no format has.
constexpr std::optional<TListFormat> ListFormatNamed(std::string_view name) {
    for (const TListFormatTraits& traits : kListFormats)
        if (traits.Name == name)
            return traits.Format;
    return std::nullopt;
}

// The line of the column names, for a format that has one; nothing for another.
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
