#pragma once
// A search as find's options state it (typed UTF-8 texts), for every front end that offers find's
// search: turned into the dialog's fields and the criteria, and the messages of what cannot be
// searched, worded once for the command line and the web alike.

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "search/criteria.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What a search that matched nothing says.
inline constexpr std::string_view kNotFoundText = "Записей с такими данными не найдено";

// Exactly one of Phone, Name, Street and StreetNumber is given; House and Kvart go with a street.
struct TFindQuery {
    std::optional<std::string> Phone;  // "12-34-56"; the hyphens are dropped
    std::optional<std::string> Name;
    std::optional<std::string> Street;  // a line of the streets, letter case ignored
    std::optional<std::int32_t> StreetNumber;
    std::optional<std::string> House;
    std::optional<std::string> Kvart;
};

// The dialog's fields the query stands for; a street given by its text is looked up in the store's
// streets (item -1 when none is equal).
TDialogFields FindFields(const TFindQuery& query, const TDirectoryStore& store);

// The criteria of the query, or the message of why it cannot be searched: a phone or apartment that
// is not an integer (checked first, as the dialog converts first), then a street that is not in
// the list, with the lines that contain it when there are a few.
std::variant<TSearchCriteria, std::string> FindCriteria(const TFindQuery& query,
                                                        const TDirectoryStore& store);

// Why the index file of kind cannot be trusted (missing, not a regular file, not one entry a
// record), naming it in folder as opened; empty when the order reads. The browser sorts by what it
// can read; a listing says so instead.
std::string OrderUnreadableMessage(const TDirectoryStore& store, const std::filesystem::path& folder,
                                   TSearchKind kind);

// The message of an error of the load, naming a file as opened, quoted.
std::string LoadErrorMessage(const Exception& e);

// The message of a file of folder that could not be opened, naming it as opened, with the reason
// when error is a lack of descriptors or memory (see EFOpenError).
std::string OpenErrorMessage(const std::filesystem::path& folder, std::string_view fileName, int error = 0);
