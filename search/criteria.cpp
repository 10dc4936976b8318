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

std::string_view NameAt(std::int32_t offset, std::span<const char> names) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= names.size())
        return {};
    const char* begin = names.data() + offset;
    std::size_t room = names.size() - static_cast<std::size_t>(offset);
    const void* nul = std::memchr(begin, '\0', room);
    return {begin, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - begin) : room};
}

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
        std::string_view name = NameAt(r.NameOffset, names);
        return name.size() >= c.NameWanted.size() &&
               ::memmem(name.data(), name.size(), c.NameWanted.data(), c.NameWanted.size()) != nullptr;
    }
    case skPhone:
        return c.PhoneWanted <= 0 || r.Phone == c.PhoneWanted;
    }
    return false;
}
