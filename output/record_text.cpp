#include "output/record_text.h"

#include "output/shown_text.h"

namespace {

std::string_view Number(char* digits, int value) {
    return {digits, static_cast<std::size_t>(PutDecimal(digits, value) - digits)};
}

}  // namespace

void TRecordTexts::Make(const TDirectoryStore& store, const TAddressRecord& record) {
    Cell(TColumn::Phone) = Number(phone_, record.Phone);
    Cell(TColumn::Name) = store.NameOf(record);
    const int streetLine = store.StreetLineOf(record);
    Cell(TColumn::Street) = streetLine < 0 ? std::string_view() : store.Streets()[streetLine];
    Cell(TColumn::House) = HouseText(record);
    Cell(TColumn::Kvart) = Number(kvart_, record.Kvart);
    Cell(TColumn::Index) = Number(index_, record.PostIndex);
}

std::string RecordCellText(const TDirectoryStore& store, const TAddressRecord& record, int column) {
    const TRecordTexts texts(store, record);
    return std::string(texts[column]);
}

void AppendShownRow(std::string& out, const TRecordTexts& row) {
    for (int column = 0; column < kColumnCount; ++column) {
        if (column > 0)
            out += '\t';
        for (char c : row[column])
            out += ShownByte(c);
    }
}
