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

bool RecordMatches(const TSearchCriteria& c, const TAddressRecord& r, std::span<const char> names) {
    switch (c.Kind) {
    case skAddress: return TAddressTest(c)(r);
    case skName: return TNameTest(c)(NameAt(names, r.NameOffset));
    case skPhone: return TPhoneTest(c)(r);
    }
    return false;
}
