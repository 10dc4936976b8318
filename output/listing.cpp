#include "output/listing.h"

#include "output/record_feed.h"
#include "output/record_text.h"
#include "output/tsv_lines.h"

namespace {

// bytes decoded, each byte of special preceded by escape: CSV doubles its quotes, JSON puts a
// backslash before a quote or a backslash.
void PutEscaped(TOutputBuffer& out, std::string_view bytes, std::string_view special, char escape) {
    for (std::size_t start = 0;;) {
        std::size_t at = bytes.find_first_of(special, start);
        out.PutWin1251(
            bytes.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return;
        out.Put(escape);
        out.Put(bytes[at]);
        start = at + 1;
    }
}

// RFC 4180: quoted only when the field holds a comma or a quote. Shown text holds no line break.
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

void PutHeader(TOutputBuffer& out, TListFormat format) {
    const TListFormatTraits& traits = Traits(format);
    if (!traits.Header)
        return;
    out.Put(HeaderLine(traits.Separator));
    out.Put('\n');
}

void PutRow(TOutputBuffer& out, TListFormat format, const TRecordTexts& row) {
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
        for (int column = 0; column < kColumnCount; ++column) {
            out.Put(column == 0 ? "{\"" : ",\"");
            out.Put(kColumns[column].Key);
            out.Put("\":");
            if (kColumns[column].Text) {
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

bool WriteRows(std::FILE* stream, const TDirectoryStore& store, TRecordNumbers records, TListFormat format,
               bool header, TListingThreads threads) {
    TOutputBuffer out(stream);
    if (header)
        PutHeader(out, format);
    TRecordFeed feed(store, records, threads);
    if (format == TListFormat::Tsv) {
        const TTsvLines lines(store);
        feed.ForEach([&](const TAddressRecord& record) { lines.Put(out, record); });
    } else {
        TRecordTexts row;
        feed.ForEach([&](const TAddressRecord& record) {
            row.Make(store, record);
            PutRow(out, format, row);
        });
    }
    out.Flush();
    return out.Good();
}
