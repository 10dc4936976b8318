#include "directory/record_text.h"

#include <charconv>

namespace {

std::string_view Number(char* digits, std::size_t room, int value) {
    auto [end, ec] = std::to_chars(digits, digits + room, value);
    (void)ec;  // the room holds the widest value of the field
    return {digits, static_cast<std::size_t>(end - digits)};
}

}  // namespace

void TRecordTexts::Make(const TDirectoryStore& store, const TAddressRecord& record) {
    cells_[0] = Number(phone_, sizeof phone_, record.Phone);
    cells_[1] = store.NameOf(record);
    cells_[2] = store.StreetOf(record);
    cells_[3] = HouseText(record);
    cells_[4] = Number(kvart_, sizeof kvart_, record.Kvart);
    cells_[5] = Number(index_, sizeof index_, record.PostIndex);
}

std::string RecordCellText(const TDirectoryStore& store, const TAddressRecord& record, int column) {
    const TRecordTexts texts(store, record);
    return std::string(texts[column]);
}

void AppendRecordCellText(std::string& out, const TDirectoryStore& store, const TAddressRecord& record,
                          int column) {
    const TRecordTexts texts(store, record);
    out.append(texts[column]);
}
