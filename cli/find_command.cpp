#include "cli/commands.h"

#include "cli/directory_args.h"
#include "cli/terminal.h"
#include "cmdline/decimal_option.h"
#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/file_io.h"
#include "directory/typed_text.h"
#include "directory/win1251.h"
#include "format/invariants.h"
#include "output/find_query.h"
#include "output/listing.h"
#include "output/quoted_input.h"
#include "search/choice.h"
#include "search/criteria.h"
#include "search/search.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

struct TFindOptions {
    std::string Dir;                   // empty: the current directory
    std::optional<TSearchKind> Order;  // none: the file order as loaded
    TListFormat Format = TListFormat::Tsv;
    bool Header = false;  // tsv and csv only
    bool Count = false;
    TFindQuery Query;
};

// Items joined as a sentence lists them: "a, b or c".
std::string Listed(const std::vector<std::string>& items, std::string_view conjunction) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " " + std::string(conjunction) + " " : std::string(", ");
        text += items[i];
    }
    return text;
}

std::vector<std::string> FormatNames(bool headerOnly = false) {
    std::vector<std::string> names;
    for (const TListFormatTraits& f : kListFormats)
        if (!headerOnly || f.Header)
            names.emplace_back(f.Name);
    return names;
}

std::vector<std::string> OrderNames() {
    std::vector<std::string> names;
    for (const TOrderTraits& order : kOrders)
        names.emplace_back(order.Name);
    return names;
}

// An order read from an index file that does not hold one entry a record cannot be trusted: the
// browser sorts by what it can read, but the command line says so, naming the file as opened.
bool OrderReadable(const TDirectoryStore& store, const std::string& dir, TSearchKind kind) {
    const std::string message = OrderUnreadableMessage(store, dir, kind);
    if (!message.empty())
        Message(message);
    return message.empty();
}

int RunFind(const TFindOptions& o) {
    if (!CheckDirArgument(o.Dir))
        return 2;
    TDirectoryStore store;
    // What loaded stays; the search runs on it, as the browser's does, but the exit code tells.
    bool loaded = LoadDirectoryShowingErrors(store, o.Dir);
    if (loaded && o.Order)
        loaded = OrderReadable(store, o.Dir, *o.Order);
    TChoice choice;
    std::int32_t count = 0;
    try {
        // An order read from an index file needs memory of its own.
        if (o.Order)
            store.SetOrder(*o.Order);
        const std::variant<TSearchCriteria, std::string> found = FindCriteria(o.Query, store);
        if (const auto* message = std::get_if<std::string>(&found)) {
            Message(*message);  // a phone or apartment that is not an integer, or an unknown street
            return 2;
        }
        const TSearchCriteria& criteria = std::get<TSearchCriteria>(found);
        // A count needs no selection.
        if (o.Count)
            count = CountMatches(store, criteria, TSearchThreads::Several);
        else
            SearchDirectory(store, criteria, choice, TSearchThreads::Several);
    } catch (const Exception& e) {
        // No memory for the order or the result.
        Message(ExceptionDisplayText(e.Message()));
        return 2;
    }

    bool written = false;
    if (o.Count) {
        std::printf("%d\n", count);
        written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    } else {
        count = choice.GetCount();
        written = WriteRows(stdout, store, choice.Items(), o.Format, o.Header, TListingThreads::Several);
    }
    if (!written && OutputFailed("the list", errno))
        return 2;
    if (count == 0)
        Message(kNotFoundText);
    if (!loaded)
        return 2;
    return count == 0 ? 1 : 0;
}

}  // namespace

void AddFindCommand(CLI::App& app, TRunCommand& run) {
    auto options = std::make_shared<TFindOptions>();
    auto order = std::make_shared<std::string>();
    auto format = std::make_shared<std::string>(kListFormats[0].Name);
    TFindOptions& o = *options;
    CLI::App* find = app.add_subcommand("find", "Search a directory and list the matches, one line each (" +
                                                    Listed(FormatNames(), "or") + "; UTF-8)");
    find->add_option("--dir", o.Dir, "Folder of the five data files (default: the current directory)");
    CLI::Option* orderOption =
        find->add_option("--order", *order, "Order of the list (default: the file order)")
            ->check(CLI::IsMember(OrderNames()));
    find->add_flag("--count", o.Count, "Print only the number of matches");
    std::vector<std::string> formatHelp;
    for (const TListFormatTraits& f : kListFormats)
        formatHelp.push_back(std::string(f.Name) + " (" + std::string(f.Help) + ")");
    find->add_option("--format", *format, "Output: " + Listed(formatHelp, "or"))
        ->check(CLI::IsMember(FormatNames()))
        ->capture_default_str();
    CLI::Option* header = find->add_flag(
        "--header", o.Header, "First a line of the column names (" + Listed(FormatNames(true), "and") + ")");

    CLI::Option_group* query = find->add_option_group("query", "What to look for: exactly one of these");
    query->add_option("--phone", o.Query.Phone, "Phone number, such as 12-34-56; 00-00-00 lists everything");
    query->add_option("--name", o.Query.Name, "Text inside the name or organisation (turned into capitals)");
    CLI::Option* street =
        query->add_option("--street", o.Query.Street, "Street, a line of Address.dbs (letter case ignored)");
    CLI::Option* number =
        query->add_option("--street-number", o.Query.StreetNumber, "Street by its 1-based number");
    DecimalInRange(number, INT_MIN + 1, INT_MAX);
    query->require_option(1);

    CLI::Option* house = find->add_option("--house", o.Query.House, "House, such as 33-А (with --street)");
    CLI::Option* kvart = find->add_option("--kvart", o.Query.Kvart, "Apartment (with --street)");
    find->callback([options, order, format, &run, street, number, house, kvart, header, orderOption] {
        if ((*house || *kvart) && !*street && !*number)
            throw CLI::ValidationError("--house and --kvart", "need --street or --street-number");
        const std::optional<TListFormat> listFormat = ListFormatNamed(*format);
        if (!listFormat)
            throw CLI::ValidationError("--format", "names no format: " + Listed(FormatNames(), "or"));
        if (*header && !Traits(*listFormat).Header)
            throw CLI::ValidationError("--header", "has no meaning with --format " + *format);
        options->Format = *listFormat;
        if (*orderOption) {
            options->Order = OrderNamed(*order);
            if (!options->Order)
                throw CLI::ValidationError("--order", "names no order: " + Listed(OrderNames(), "or"));
        }
        run = [options] { return RunFind(*options); };
    });
}
