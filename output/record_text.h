#pragma once
// The six texts that show one record, as the grid's columns, the command line and the clipboard
// give them. Texts stay Windows-1251 bytes; the caller decodes them where they meet a screen.

#include "directory/directory_store.h"

#include <array>
#include <string>
#include <string_view>

// Column 0: the phone ("%i"); 1: the name; 2: the street line (empty when the number has no line);
// 3: the house up to its NUL; 4: the apartment and 5: the index ("%hd"). Any other column: empty.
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
    // The line of the store's streets that column 2 shows, or -1 when it is empty for want of one:
    // for a caller that keeps the street lines decoded.
    int StreetLine() const { return streetLine_; }

    // A number's text (columns 0, 4 and 5) starts kNumberRoom bytes that may all be read, so that
    // a caller copies a fixed count and keeps the text's length, without a copy of varying size.
    static constexpr std::size_t kNumberRoom = 16;

private:
    std::array<std::string_view, kColumnCount> cells_{};
    int streetLine_ = -1;
    char phone_[kNumberRoom]{};  // "-2147483648" at the most
    char kvart_[kNumberRoom]{};  // "-32768"
    char index_[kNumberRoom]{};
};

std::string RecordCellText(const TDirectoryStore& store, const TAddressRecord& record, int column);

// The row's six texts as shown (ShownText), separated by TAB, appended to out: one line of six
// cells, whatever the texts hold.
void AppendShownRow(std::string& out, const TRecordTexts& row);
