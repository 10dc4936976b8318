#pragma once
// A search by name for a text as the store holds it (already encoded and upper-cased), the
// criteria the tests of the name search and its runs start from.

#include "search/criteria.h"

#include <string>
#include <utility>

inline TSearchCriteria NameCriteria(std::string text) {
    TSearchCriteria c;
    c.Kind = skName;
    c.NameWanted = std::move(text);
    return c;
}
