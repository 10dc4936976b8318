#pragma once
// What a search looks for, and the rule that tells whether one record matches it.

#include "directory/directory_store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct TSearchCriteria {
    TSearchKind Kind = skAddress;
    std::int32_t PhoneWanted = 0;        // 0 or less: any phone
    std::int32_t StreetWanted = 0;       // 1-based; 0: no street chosen
    std::array<char, 10> HouseWanted{};  // NUL-terminated; all zero: any house
    std::int32_t KvartWanted = 0;        // 0: any apartment
    std::string NameWanted;              // Windows-1251 bytes; empty matches nothing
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
    std::string PhoneText;  // the six positions, e.g. "000000"
    int StreetIndex = -1;   // 0-based item, -1 when none is chosen
    std::optional<std::string> House = std::string();
    std::string KvartText;  // as typed (UTF-8), converted only when not empty
    std::optional<std::string> Name = std::string();
    TSearchKind Kind = skAddress;
};

// Builds the criteria in the dialog's order: the phone is converted first, always; then street,
// house, apartment (converted only when not empty), name and kind. A text that is not an integer
// raises EConvertError before anything else is read.
TSearchCriteria ReadCriteria(const TDialogFields& fields);

// The test of each field, the one place its rule is written: RecordMatches decides one record with
// them, and the search's walk over all the records (search.cpp) is built from the same tests.

// The phone: a wanted number of 0 or less takes any phone.
class TPhoneTest {
public:
    explicit TPhoneTest(const TSearchCriteria& c) : wanted_(c.PhoneWanted) {}
    bool TakesAll() const { return wanted_ <= 0; }
    bool operator()(const TAddressRecord& r) const { return TakesAll() || r.Phone == wanted_; }

private:
    std::int32_t wanted_;
};

// The address: the street always (with no street chosen, the number 0), the house and the
// apartment only when given.
class TAddressTest {
public:
    explicit TAddressTest(const TSearchCriteria& c)
        : street_(c.StreetWanted), kvart_(c.KvartWanted), house_(c.HouseWanted),
          // The wanted text and its NUL, at most the ten bytes of the field: equal NUL-terminated
          // texts, a field without a NUL being a text of all ten bytes.
          houseBytes_(
              std::min(::strnlen(c.HouseWanted.data(), c.HouseWanted.size()) + 1, c.HouseWanted.size())),
          anyHouse_(c.HouseWanted[0] == '\0'), noHouse_(c.HouseUnmatchable) {}
    // No record's house can equal the one typed, whatever its street.
    bool TakesNone() const { return noHouse_; }
    bool operator()(const TAddressRecord& r) const {
        return !noHouse_ && static_cast<std::int32_t>(r.Street) == street_ &&
               (anyHouse_ || std::memcmp(r.House, house_.data(), houseBytes_) == 0) &&
               (kvart_ == 0 || static_cast<std::int32_t>(r.Kvart) == kvart_);
    }

private:
    std::int32_t street_;
    std::int32_t kvart_;
    std::array<char, 10> house_;
    std::size_t houseBytes_;
    bool anyHouse_;
    bool noHouse_;
};

// The name: the text anywhere inside the record's name, byte for byte. An empty text, one the
// encoding cannot hold and one with a NUL (a name ends at its NUL) are in no name.
class TNameTest {
public:
    explicit TNameTest(const TSearchCriteria& c)
        : wanted_(c.NameWanted),
          none_(c.NameUnmatchable || c.NameWanted.empty() || c.NameWanted.find('\0') != std::string::npos) {}
    bool TakesNone() const { return none_; }
    std::string_view Wanted() const { return wanted_; }
    bool operator()(std::string_view name) const {
        return !none_ && name.size() >= wanted_.size() &&
               ::memmem(name.data(), name.size(), wanted_.data(), wanted_.size()) != nullptr;
    }

private:
    std::string_view wanted_;  // the criteria's own bytes: the test lives no longer than they do
    bool none_;
};

// The matching rule of each kind. names is the whole names image.
bool RecordMatches(const TSearchCriteria& criteria, const TAddressRecord& record,
                   std::span<const char> names);
