#include "output/record_text.h"

#include "output/shown_text.h"

namespace {

std::string_view Number(char* digits, int value) {
    return {digits, static_cast<std::size_t>(PutDecimal(digits, value) - digits)};
}

}  // namespace

void TRecordTexts::Make(const TDirectoryStore& store, const TAddressRecord& record) {
    cells_[0] = Number(phone_, record.Phone);
    cells_[1] = store.NameOf(record);
    streetLine_ = store.StreetLineOf(record);
    cells_[2] = streetLine_ < 0 ? std::string_view() : store.Streets()[streetLine_];
    cells_[3] = HouseText(record);
    cells_[4] = Number(kvart_, record.Kvart);
    cells_[5] = Number(index_, record.PostIndex);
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
