#pragma once
// A search asked for by HTTP: find's options as the parameters of a query string, checked one by
// one, and the search run on one edition with find's rules and messages.

#include "output/find_query.h"
#include "search/choice.h"
#include "web/edition.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The parameters of a query string, decoded, in the order given.
using TParams = std::vector<std::pair<std::string, std::string>>;

// The rows of a page of the page, the most a page of the API may ask for, and the longest value
// of a parameter taken: no name, street or house comes near it.
inline constexpr std::size_t kPageRows = 100;
inline constexpr std::size_t kMostRows = 1000;
inline constexpr std::size_t kLongestValue = 1024;

struct TFindRequest {
    TFindQuery Query;
    std::optional<TSearchKind> Order;  // none: the file order, as find without --order
    std::size_t Limit = kPageRows;
    std::size_t From = 0;  // the first row of the page
    std::string Edition;   // the edition the cursor was made on; empty on a first page
};

// The request params state, or the message of the first thing wrong with them. Paged requests
// take limit and cursor beside find's parameters.
std::variant<TFindRequest, std::string> ParseFindRequest(const TParams& params, bool paged);

// find's parameters of the request as a query string (values percent-encoded), without the page.
std::string QueryString(const TFindRequest& request);
// The cursor of the page from the row from on, on edition.
std::string Cursor(const std::string& edition, std::size_t from);
// A value percent-encoded for a query string.
std::string PercentEncoded(std::string_view value);

struct TFindAnswer {
    // 200, or 400 for a query find refuses, 500 for an order whose index file cannot be trusted,
    // 503 when memory for the answer cannot be had; Message says why.
    int Status = 200;
    std::string Message;
    TMatches Choice;
};

// Which matches an answer needs: those of the request's page (its count all the same), or all.
enum class TFindRows { Page, All };

// The search of request on edition, its matches in its order.
void RunFindRequest(const TEdition& edition, const TFindRequest& request, TFindAnswer& answer,
                    TFindRows rows = TFindRows::Page);
