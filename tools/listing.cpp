#include "tools/listing.h"

#include "directory/record_text.h"

namespace {

// bytes decoded, each byte of special preceded by escape: CSV doubles its quotes, JSON puts a
// backslash before a quote or a backslash.
void PutEscaped(TOutputBuffer& out, std::string_view bytes, std::string_view special, char escape) {
    for (std::size_t start = 0;;) {
        std::size_t at = bytes.find_first_of(special, start);
        out.PutWin1251(bytes.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return;
        out.Put(escape);
        out.Put(bytes[at]);
        start = at + 1;
    }
}

// RFC 4180: quoted only when the field holds a comma or a quote. Control bytes are spaces by now,
// so no field holds a line break.
void PutCsvField(TOutputBuffer& out, std::string_view bytes) {
    if (bytes.find_first_of(",\"") == std::string_view::npos) {
        out.PutWin1251(bytes);
        return;
    }
    out.Put('"');
    PutEscaped(out, bytes, "\"", '"');
    out.Put('"');
}

}  // namespace

void TRowTexts::Make(const TDirectoryStore& store, const TAddressRecord& record) {
    for (int column = 0; column < kColumnCount; ++column) {
        std::string& cell = cells_[static_cast<std::size_t>(column)];
        cell.clear();
        AppendRecordCellText(cell, store, record, column);
    }
}

void PutHeader(TOutputBuffer& out, TListFormat format) {
    const char separator = format == TListFormat::Csv ? ',' : '\t';
    for (int column = 0; column < kColumnCount; ++column) {
        out.Put(kColumnNames[static_cast<std::size_t>(column)]);
        out.Put(column + 1 < kColumnCount ? separator : '\n');
    }
}

void PutRow(TOutputBuffer& out, TListFormat format, const TRowTexts& row) {
    switch (format) {
    case TListFormat::Tsv:
        for (int column = 0; column < kColumnCount; ++column) {
            out.PutWin1251(row[column]);
            out.Put(column + 1 < kColumnCount ? '\t' : '\n');
        }
        break;
    case TListFormat::Csv:
        for (int column = 0; column < kColumnCount; ++column) {
            PutCsvField(out, row[column]);
            out.Put(column + 1 < kColumnCount ? ',' : '\n');
        }
        break;
    case TListFormat::Json:
        // The phone, the apartment and the index are numbers ("%i", "%hd"), the rest strings.
        for (int column = 0; column < kColumnCount; ++column) {
            out.Put(column == 0 ? "{\"" : ",\"");
            out.Put(kColumnNames[static_cast<std::size_t>(column)]);
            out.Put("\":");
            const bool text = column >= 1 && column <= 3;
            if (text) {
                out.Put('"');
                PutEscaped(out, row[column], "\"\\", '\\');
                out.Put('"');
            } else {
                out.Put(row[column]);
            }
        }
        out.Put("}\n");
        break;
    }
}

bool WriteRows(std::FILE* stream, const TDirectoryStore& store, TRecordNumbers records,
               TListFormat format, bool header) {
    TOutputBuffer out(stream);
    if (header)
        PutHeader(out, format);
    std::span<const TAddressRecord> all = store.Records();
    TRowTexts row;
    for (std::int32_t recNo : records) {
        row.Make(store, all[static_cast<std::size_t>(recNo)]);
        PutRow(out, format, row);
    }
    out.Flush();
    return out.Good();
}
