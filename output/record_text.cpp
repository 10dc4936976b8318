#include "output/record_text.h"

#include "output/shown_text.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// The digits of 0 to 999 as words of 4 bytes: all three, and without leading zeros with their count.
struct TThreeDigits {
    std::array<std::uint32_t, 1000> Full{};
    std::array<std::uint32_t, 1000> Short{};
    std::array<std::uint8_t, 1000> ShortLength{};
    constexpr TThreeDigits() {
        for (int i = 0; i < 1000; ++i) {
            const char digits[3] = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                                    static_cast<char>('0' + i % 10)};
            const int length = i >= 100 ? 3 : i >= 10 ? 2 : 1;
            std::uint32_t full = 0, shortened = 0;
            for (int k = 0; k < 3; ++k)
                full |= static_cast<std::uint32_t>(static_cast<unsigned char>(digits[k])) << (8 * k);
            for (int k = 0; k < length; ++k)
                shortened |= static_cast<std::uint32_t>(static_cast<unsigned char>(digits[3 - length + k]))
                             << (8 * k);
            const auto at = static_cast<std::size_t>(i);
            Full[at] = full;
            Short[at] = shortened;
            ShortLength[at] = static_cast<std::uint8_t>(length);
        }
    }
};
constexpr TThreeDigits kThreeDigits;

// The signed decimal of value ("%i", or "%hd" of a widened field), as std::to_chars gives it. The
// listing makes millions of them, nearly all below a million: three digits at a time from a table,
// which takes a quarter of the time of a digit or two a step. digits has kNumberRoom bytes.
std::string_view Number(char* digits, int value) {
    const std::uint32_t u =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char* out = digits;
    if (value < 0)
        *out++ = '-';
    if (u >= 1000000u) {
        const char* end = std::to_chars(digits, digits + TRecordTexts::kNumberRoom, value).ptr;
        return {digits, static_cast<std::size_t>(end - digits)};
    }
    const std::uint32_t high = u / 1000;
    const std::uint32_t low = u - high * 1000;
    if (high != 0) {
        std::memcpy(out, &kThreeDigits.Short[high], 4);
        out += kThreeDigits.ShortLength[high];
        std::memcpy(out, &kThreeDigits.Full[low], 4);
        out += 3;
    } else {
        std::memcpy(out, &kThreeDigits.Short[low], 4);
        out += kThreeDigits.ShortLength[low];
    }
    return {digits, static_cast<std::size_t>(out - digits)};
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
