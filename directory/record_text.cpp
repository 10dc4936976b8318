#include "directory/record_text.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

int DigitCount(std::uint32_t u) {
    int n = 1;
    for (std::uint32_t bound = 10; n < 10 && u >= bound; bound *= 10)
        ++n;
    return n;
}

// The signed decimal of value ("%i", "%hd" of a widened field), as std::to_chars gives it, written
// two digits a step from the end: these are millions of numbers in a listing.
std::string_view Number(char* digits, int value) {
    const std::uint32_t u0 = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const std::size_t sign = value < 0;
    const std::size_t length = sign + static_cast<std::size_t>(DigitCount(u0));
    digits[0] = '-';
    char* p = digits + length;
    std::uint32_t u = u0;
    while (u >= 100) {
        p -= 2;
        std::memcpy(p, &kDigitPairs[2 * (u % 100)], 2);
        u /= 100;
    }
    if (u >= 10) {
        p -= 2;
        std::memcpy(p, &kDigitPairs[2 * u], 2);
    } else {
        *--p = static_cast<char>('0' + u);
    }
    return {digits, length};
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

void AppendRecordCellText(std::string& out, const TDirectoryStore& store, const TAddressRecord& record,
                          int column) {
    const TRecordTexts texts(store, record);
    out.append(texts[column]);
}
