#pragma once
// A record's six fields as the columns of a row: the grid's, every listing's and the CSV's that
// build reads and export writes. A caller asks a column for its traits here, never by its number.

#include <cstddef>
#include <string>
#include <string_view>

enum class TColumn : int { Phone, Name, Street, House, Kvart, Index };

inline constexpr int kColumnCount = 6;

struct TColumnTraits {
    TColumn Column;
    // The name that heads the CSV and keys the json line.
    std::string_view Key;
    // The grid's title (UTF-8), which also heads a CSV build reads.
    std::string_view Title;
    // A text, or a number ("%i", "%hd") that json writes bare.
    bool Text;
};

// In the order of a row.
// clang-format off
inline constexpr TColumnTraits kColumns[kColumnCount] = {
    {TColumn::Phone,  "phone",  "№ телефона",       false},
    {TColumn::Name,   "name",   "Имя, организация", true},
    {TColumn::Street, "street", "Улица",            true},
    {TColumn::House,  "house",  "Дом",              true},
    {TColumn::Kvart,  "kvart",  "Кварт",            false},
    {TColumn::Index,  "index",  "Индекс",           false},
};
// clang-format on

constexpr int ColumnIndex(TColumn column) { return static_cast<int>(column); }
constexpr const TColumnTraits& Traits(TColumn column) {
    return kColumns[static_cast<std::size_t>(ColumnIndex(column))];
}

static_assert(
    [] {
        for (int c = 0; c < kColumnCount; ++c)
            if (ColumnIndex(kColumns[c].Column) != c)
                return false;
        return true;
    }(),
    "kColumns lists the columns in the order of a row");

// The header line of the keys, without its line end.
inline std::string HeaderLine(char separator = ',') {
    std::string line;
    for (const TColumnTraits& column : kColumns) {
        if (!line.empty())
            line += separator;
        line += column.Key;
    }
    return line;
}
