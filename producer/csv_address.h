#pragma once
// The street as the directory writes it, its type after its name ("Ленина ул."), so that the
// dialog's alphabetical list groups streets by name; and an address written in one field split
// into its street, house and apartment. UTF-8 in, UTF-8 out; no state.

#include <optional>
#include <string>
#include <string_view>

// street with a leading type ("ул. Ленина", "улица Ленина", "пр-т Мира") written with the type's
// short form after its name ("Ленина ул.", "Мира пр-т"); nullopt when it has no leading type.
std::optional<std::string> StreetTypeMoved(std::string_view street);

struct TAddressParts {
    std::string Street;  // as written; StreetTypeMoved makes it the directory's
    std::string House;   // empty when the address names none
    std::string Kvart;   // digits, empty when the address names none
};

// The common forms of an address in one field: "ул. Ленина, д. 33а, кв. 5", "Ленина ул., 33а-5",
// "пр-т Мира 12/1, кв 45", a town ("г. Екатеринбург") or a postal code before them left out.
// nullopt when the text does not split into a street and what may follow it.
std::optional<TAddressParts> SplitAddress(std::string_view address);
