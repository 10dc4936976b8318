#include "search/criteria.h"

#include "search/int_convert.h"

#include <cstring>

TSearchCriteria ReadCriteria(const TDialogFields& fields) {
    TSearchCriteria c;
    c.PhoneWanted = StrToInt(fields.PhoneText);
    c.StreetWanted = fields.StreetIndex + 1;
    if (!fields.House) {
        c.HouseUnmatchable = true;
    } else if (fields.House->size() >= c.HouseWanted.size()) {
        c.HouseUnmatchable = true;
    } else {
        std::memcpy(c.HouseWanted.data(), fields.House->data(), fields.House->size());
    }
    if (!fields.KvartText.empty())
        c.KvartWanted = StrToInt(fields.KvartText);
    if (fields.Name)
        c.NameWanted = *fields.Name;
    else
        c.NameUnmatchable = true;
    c.Kind = fields.Kind;
    return c;
}

namespace {

bool HouseIsEmpty(const TSearchCriteria& c) {
    return !c.HouseUnmatchable && c.HouseWanted[0] == '\0';
}

bool HouseEquals(const TSearchCriteria& c, const TAddressRecord& r) {
    if (c.HouseUnmatchable)
        return false;
    std::string_view wanted(c.HouseWanted.data(), ::strnlen(c.HouseWanted.data(), c.HouseWanted.size()));
    return HouseText(r) == wanted;
}

}  // namespace

bool RecordMatches(const TSearchCriteria& c, const TAddressRecord& r, std::span<const char> names) {
    switch (c.Kind) {
    case skAddress:
        if (static_cast<std::int32_t>(r.Street) != c.StreetWanted)
            return false;
        if (!HouseIsEmpty(c) && !HouseEquals(c, r))
            return false;
        return c.KvartWanted == 0 || static_cast<std::int32_t>(r.Kvart) == c.KvartWanted;
    case skName: {
        if (c.NameUnmatchable || c.NameWanted.empty())
            return false;
        std::string_view name = NameAt(names, r.NameOffset);
        return name.size() >= c.NameWanted.size() &&
               ::memmem(name.data(), name.size(), c.NameWanted.data(), c.NameWanted.size()) != nullptr;
    }
    case skPhone:
        return c.PhoneWanted <= 0 || r.Phone == c.PhoneWanted;
    }
    return false;
}
