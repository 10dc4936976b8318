#include "web/find_request.h"

#include "directory/exceptions.h"
#include "format/orders.h"

#include <charconv>
#include <climits>
#include <cstdint>

namespace {

template <class T>
std::optional<T> NumberOf(std::string_view text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// A parameter's name as it may be shown: only the names of this program are ever shown whole.
std::string ShownName(std::string_view name) {
    std::string shown;
    for (char c : name.substr(0, 32))
        shown += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ? c : '?';
    return shown;
}

}  // namespace

std::variant<TFindRequest, std::string> ParseFindRequest(const TParams& params, bool paged) {
    TFindRequest r;
    bool limitGiven = false, cursorGiven = false, orderGiven = false;
    int queries = 0;
    for (const auto& [name, value] : params) {
        if (value.size() > kLongestValue)
            return ShownName(name) + ": longer than " + std::to_string(kLongestValue) + " bytes";
        auto once = [&](auto& field) -> bool {
            if (field)
                return false;
            field = value;
            return true;
        };
        bool fresh = true;
        if (name == "phone") {
            fresh = once(r.Query.Phone);
            ++queries;
        } else if (name == "name") {
            fresh = once(r.Query.Name);
            ++queries;
        } else if (name == "street") {
            fresh = once(r.Query.Street);
            ++queries;
        } else if (name == "street_number") {
            fresh = !r.Query.StreetNumber;
            ++queries;
            const std::optional<std::int32_t> number = NumberOf<std::int32_t>(value);
            // As find's --street-number: any 32-bit number but the lowest, which has no item.
            if (!number || *number == INT_MIN)
                return "street_number: not a street number; give the number of a line of the streets";
            r.Query.StreetNumber = *number;
        } else if (name == "house") {
            fresh = once(r.Query.House);
        } else if (name == "kvart") {
            fresh = once(r.Query.Kvart);
        } else if (name == "order") {
            fresh = !orderGiven;
            orderGiven = true;
            r.Order = OrderNamed(value);
            if (!r.Order)
                return "order: phone, name or address";
        } else if (paged && name == "limit") {
            fresh = !limitGiven;
            limitGiven = true;
            const std::optional<std::size_t> limit = NumberOf<std::size_t>(value);
            if (!limit || *limit < 1 || *limit > kMostRows)
                return "limit: a number of rows from 1 to " + std::to_string(kMostRows);
            r.Limit = *limit;
        } else if (paged && name == "cursor") {
            fresh = !cursorGiven;
            cursorGiven = true;
            const std::size_t dash = value.find('-');
            const std::optional<std::size_t> from =
                dash == std::string::npos ? std::nullopt
                                          : NumberOf<std::size_t>(std::string_view(value).substr(dash + 1));
            if (!from || dash == 0 || dash > 32)
                return "cursor: not a cursor this server gave; start the search again without it";
            r.Edition = value.substr(0, dash);
            r.From = *from;
        } else if (name.empty()) {
            return "A parameter without a name: give each as name=value, joined by &";
        } else {
            return "Unknown parameter " + ShownName(name);
        }
        if (!fresh)
            return ShownName(name) + ": given twice";
    }
    if (queries != 1)
        return "Give exactly one of phone, name, street and street_number";
    if ((r.Query.House || r.Query.Kvart) && !r.Query.Street && !r.Query.StreetNumber)
        return "house and kvart need street or street_number";
    return r;
}

std::string PercentEncoded(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string QueryString(const TFindRequest& r) {
    std::string q;
    auto add = [&q](std::string_view name, std::string_view value) {
        q += q.empty() ? "" : "&";
        q += name;
        q += '=';
        q += PercentEncoded(value);
    };
    if (r.Query.Phone)
        add("phone", *r.Query.Phone);
    if (r.Query.Name)
        add("name", *r.Query.Name);
    if (r.Query.Street)
        add("street", *r.Query.Street);
    if (r.Query.StreetNumber)
        add("street_number", std::to_string(*r.Query.StreetNumber));
    if (r.Query.House)
        add("house", *r.Query.House);
    if (r.Query.Kvart)
        add("kvart", *r.Query.Kvart);
    if (r.Order)
        add("order", OrderOf(*r.Order)->Name);
    return q;
}

std::string Cursor(const std::string& edition, std::size_t from) {
    return edition + "-" + std::to_string(from);
}

void RunFindRequest(const TEdition& edition, const TFindRequest& request, TFindAnswer& answer,
                    TFindRows rows) {
    const TSearchKind kind = request.Order.value_or(skPhone);
    const TEditionOrder& order = edition.Order(kind);
    if (!order.Unreadable.empty()) {
        answer.Status = 500;
        answer.Message = order.Unreadable;
        return;
    }
    const std::variant<TSearchCriteria, std::string> found = FindCriteria(request.Query, edition.Store());
    if (const auto* message = std::get_if<std::string>(&found)) {
        answer.Status = 400;
        answer.Message = *message;
        return;
    }
    try {
        const bool all = rows == TFindRows::All;
        edition.Search(std::get<TSearchCriteria>(found), kind, all ? 0 : request.From,
                       all ? SIZE_MAX : request.Limit, answer.Choice);
    } catch (const Exception& e) {
        answer.Status = 503;
        answer.Message = ExceptionDisplayText(e.Message());
    }
}
