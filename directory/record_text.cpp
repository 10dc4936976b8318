#include "directory/record_text.h"

std::string RecordCellText(const TDirectoryStore& store, const TAddressRecord& record, int column) {
    switch (column) {
    case 0: return std::to_string(record.Phone);
    case 1: return std::string(store.NameOf(record));
    case 2: return std::string(store.StreetOf(record));
    case 3: return std::string(HouseText(record));
    case 4: return std::to_string(static_cast<int>(record.Kvart));
    case 5: return std::to_string(static_cast<int>(record.PostIndex));
    default: return {};
    }
}
