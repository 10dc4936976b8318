#pragma once
// The orders a directory can be listed in, each with the kind of search the windows number it by
// and the index file that holds it (none for the file order, which is the records' own). Sorting,
// find --order and check read them here.

#include "format/record_layout.h"

#include <optional>
#include <string_view>

// The three orders and the three kinds of search, as the windows number them.
enum TSearchKind : int { skAddress = 1, skName = 2, skPhone = 3 };

struct TOrderTraits {
    std::string_view Name;  // as the command line names it
    TSearchKind Kind;
    const char* IndexFile;  // nullptr: the file order, by phone
};

// In the order the command line lists them.
inline constexpr TOrderTraits kOrders[] = {
    {"phone", skPhone, nullptr},
    {"name", skName, kNameIndexFile},
    {"address", skAddress, kAddressIndexFile},
};

// The row of kind; none for a value no kind has.
constexpr const TOrderTraits* OrderOf(TSearchKind kind) {
    for (const TOrderTraits& order : kOrders)
        if (order.Kind == kind)
            return &order;
    return nullptr;
}

// The order of a name, none for a name no order has.
constexpr std::optional<TSearchKind> OrderNamed(std::string_view name) {
    for (const TOrderTraits& order : kOrders)
        if (order.Name == name)
            return order.Kind;
    return std::nullopt;
}

// Whether a data file holds one of the orders.
constexpr bool IsIndexFile(std::string_view file) {
    for (const TOrderTraits& order : kOrders)
        if (order.IndexFile && order.IndexFile == file)
            return true;
    return false;
}
