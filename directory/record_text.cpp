#include "directory/record_text.h"

#include <charconv>

namespace {

void AppendNumber(std::string& out, int value) {
    char digits[16];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;  // an int always fits
    out.append(digits, end);
}

}  // namespace

void AppendRecordCellText(std::string& out, const TDirectoryStore& store, const TAddressRecord& record,
                          int column) {
    switch (column) {
    case 0: AppendNumber(out, record.Phone); break;
    case 1: out.append(store.NameOf(record)); break;
    case 2: out.append(store.StreetOf(record)); break;
    case 3: out.append(HouseText(record)); break;
    case 4: AppendNumber(out, record.Kvart); break;
    case 5: AppendNumber(out, record.PostIndex); break;
    default: break;
    }
}

std::string RecordCellText(const TDirectoryStore& store, const TAddressRecord& record, int column) {
    std::string text;
    AppendRecordCellText(text, store, record, column);
    return text;
}
