#pragma once
// The six texts that show one record, as the grid's columns, the command line and the clipboard
// give them. Texts stay Windows-1251 bytes; the caller decodes them where they meet a screen.

#include "directory/directory_store.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// The phone ("%i"); the name; the street line (empty when the number has no line); the house up to
// its NUL; the apartment and the index ("%hd"), in the order of kColumns. Any other column: empty.
// Made in place, for callers that show millions of records: the name, the street and the house
// are views of the store's bytes and the numbers are written into the object, so nothing is
// allocated or copied. The views live as long as the store keeps its directory.
class TRecordTexts {
public:
    TRecordTexts() = default;
    TRecordTexts(const TDirectoryStore& store, const TAddressRecord& record) { Make(store, record); }
    // The numbers are views of the object itself: a copy would show the original's.
    TRecordTexts(const TRecordTexts&) = delete;
    TRecordTexts& operator=(const TRecordTexts&) = delete;

    void Make(const TDirectoryStore& store, const TAddressRecord& record);
    std::string_view operator[](int column) const {
        return column >= 0 && column < kColumnCount ? cells_[static_cast<std::size_t>(column)]
                                                    : std::string_view();
    }
    std::string_view operator[](TColumn column) const { return (*this)[ColumnIndex(column)]; }

    // A number's text (the phone, the apartment, the index) starts kNumberRoom bytes that may all be read, so
    // that a caller copies a fixed count and keeps the text's length, without a copy of varying size.
    static constexpr std::size_t kNumberRoom = 16;

private:
    std::string_view& Cell(TColumn column) { return cells_[static_cast<std::size_t>(ColumnIndex(column))]; }

    std::array<std::string_view, kColumnCount> cells_{};
    char phone_[kNumberRoom]{};  // "-2147483648" at the most
    char kvart_[kNumberRoom]{};  // "-32768"
    char index_[kNumberRoom]{};
};

namespace record_text_detail {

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
inline constexpr TThreeDigits kThreeDigits;

}  // namespace record_text_detail

// Writes the signed decimal of value ("%i", or "%hd" of a widened field) at out, as std::to_chars
// gives it, and gives its end; digits has TRecordTexts::kNumberRoom bytes of room. The listing makes
// millions of them, nearly all below a million: three digits at a time from a table, which takes a
// quarter of the time of a digit or two a step, written in place so the tsv line needs no copy.
inline char* PutDecimal(char* digits, int value) {
    using record_text_detail::kThreeDigits;
    const std::uint32_t u =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    if (u >= 1000000u)
        return std::to_chars(digits, digits + TRecordTexts::kNumberRoom, value).ptr;
    char* out = digits;
    if (value < 0)
        *out++ = '-';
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
    return out;
}

std::string RecordCellText(const TDirectoryStore& store, const TAddressRecord& record, int column);

// The row's six texts as shown (ShownText), separated by TAB, appended to out: one line of six
// cells, whatever the texts hold.
void AppendShownRow(std::string& out, const TRecordTexts& row);
