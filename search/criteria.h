#pragma once
// What a search looks for, and the rule that tells whether one record matches it.

#include "directory/address_record.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct TSearchCriteria {
    TSearchKind Kind = skAddress;
    std::int32_t PhoneWanted = 0;   // 0 or less: any phone
    std::int32_t StreetWanted = 0;  // 1-based; 0: no street chosen
    std::array<char, 10> HouseWanted{};  // NUL-terminated; all zero: any house
    std::int32_t KvartWanted = 0;   // 0: any apartment
    std::string NameWanted;         // Windows-1251 bytes; empty matches nothing
    // A typed house of more than 9 bytes, or one with a character the encoding cannot hold: no
    // record's House can equal it.
    bool HouseUnmatchable = false;
    // A typed name with a character the encoding cannot hold: it is in no record's name.
    bool NameUnmatchable = false;
};

// The fields of the search dialog, in the form the dialog hands them over. The house and the name
// are already in capitals and encoded; nullopt stands for a text that held a character
// Windows-1251 cannot hold.
struct TDialogFields {
    std::string PhoneText;   // the six positions, e.g. "000000"
    int StreetIndex = -1;    // 0-based item, -1 when none is chosen
    std::optional<std::string> House = std::string();
    std::string KvartText;   // as typed (UTF-8), converted only when not empty
    std::optional<std::string> Name = std::string();
    TSearchKind Kind = skAddress;
};

// Builds the criteria in the dialog's order: the phone is converted first, always; then street,
// house, apartment (converted only when not empty), name and kind. A text that is not an integer
// raises EConvertError before anything else is read.
TSearchCriteria ReadCriteria(const TDialogFields& fields);

// The matching rule of each kind. names is the whole names image.
bool RecordMatches(const TSearchCriteria& criteria, const TAddressRecord& record,
                   std::span<const char> names);
