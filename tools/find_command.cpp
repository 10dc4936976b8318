#include "tools/commands.h"

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/record_text.h"
#include "directory/win1251.h"
#include "search/choice.h"
#include "search/criteria.h"
#include "search/search.h"
#include "tools/cli_directory.h"
#include "tools/listing.h"
#include "tools/output_buffer.h"
#include "tools/quoted_input.h"
#include "tools/typed_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The street lines that equal name ignoring case (all of them, or only the first); numbers of the
// dialog's list, 0-based.
std::vector<int> StreetItems(const TStringList& streets, std::string_view name, bool whole, bool firstOnly) {
    std::vector<int> items;
    const std::string wanted = FoldCase(name);
    for (int i = 0; i < streets.Count(); ++i) {
        const std::string line = FoldCase(streets[i]);
        if (whole ? line == wanted : line.find(wanted) != std::string::npos) {
            items.push_back(i);
            if (firstOnly)
                break;
        }
    }
    return items;
}

// The first line of the streets equal to name ignoring case, as a 0-based item of the dialog's list;
// -1 when none.
int StreetItem(const TDirectoryStore& store, const std::string& utf8Name) {
    std::optional<std::string> name = EncodeTyped(utf8Name, false);
    if (!name)
        return -1;
    std::vector<int> items = StreetItems(store.Streets(), *name, true, true);
    return items.empty() ? -1 : items.front();
}

// "Unknown street: NAME", with the lines that contain it when there are a few.
std::string UnknownStreetMessage(const TDirectoryStore& store, const std::string& utf8Name) {
    std::string text = "Unknown street: " + QuotedInput(utf8Name);
    std::optional<std::string> name = EncodeTyped(utf8Name, false);
    if (!name || name->empty())
        return text;
    std::vector<int> items = StreetItems(store.Streets(), *name, false, false);
    constexpr std::size_t kSuggested = 5;
    for (std::size_t i = 0; i < items.size() && i < kSuggested; ++i)
        text += (i == 0 ? "\nStreets that contain it: " : "; ") + Win1251ToUtf8(store.Streets()[items[i]]);
    if (items.size() > kSuggested)
        text += "; ...";
    return text;
}

TListFormat FormatOf(const std::string& name) {
    return name == "csv" ? TListFormat::Csv : name == "json" ? TListFormat::Json : TListFormat::Tsv;
}

TDialogFields Fields(const TFindOptions& o, const TDirectoryStore& store) {
    TDialogFields f;
    f.PhoneText = "000000";
    if (o.Phone) {
        f.Kind = skPhone;
        f.PhoneText.clear();
        for (char c : *o.Phone)
            if (c != '-')
                f.PhoneText += c;
    } else if (o.Name) {
        f.Kind = skName;
        f.Name = EncodeTyped(*o.Name, true);
    } else {
        f.Kind = skAddress;
        if (o.StreetNumber)
            f.StreetIndex = *o.StreetNumber - 1;
        else if (o.Street)
            f.StreetIndex = StreetItem(store, *o.Street);
        f.House = EncodeTyped(o.House.value_or(""), true);
        f.KvartText = o.Kvart.value_or("");
    }
    return f;
}

}  // namespace

int RunFind(const TFindOptions& o) {
    if (!CheckDirArgument(o.Dir))
        return 2;
    TDirectoryStore store;
    // What loaded stays; the search runs on it, as the browser's does, but the exit code tells.
    const bool loaded = LoadDirectoryShowingErrors(store, o.Dir);
    TChoice choice;
    try {
        // An order read from an index file needs memory of its own.
        if (o.Order == "name")
            store.SetOrder(skName);
        else if (o.Order == "address")
            store.SetOrder(skAddress);
        else if (o.Order == "phone")
            store.SetOrder(skPhone);
        TDialogFields fields = Fields(o, store);
        TSearchCriteria criteria = ReadCriteria(fields);
        if (o.Street && !o.StreetNumber && fields.StreetIndex < 0) {
            Message(UnknownStreetMessage(store, *o.Street));
            return 2;
        }
        SearchDirectory(store, criteria, choice);
    } catch (const Exception& e) {
        // A phone or apartment that is not an integer, or no memory for the order or the result.
        Message(ExceptionDisplayText(ShownConvertError(e.Message())));
        return 2;
    }

    bool written = false;
    if (o.Count) {
        std::printf("%d\n", choice.GetCount());
        written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    } else {
        written = WriteRows(stdout, store, choice.Items(), FormatOf(o.Format), o.Header);
    }
    if (!written) {
        Message(std::string("Cannot write the list: ") + std::strerror(errno));
        return 2;
    }
    if (choice.GetCount() == 0)
        Message("Записей с такими данными не найдено");
    if (!loaded)
        return 2;
    return choice.GetCount() == 0 ? 1 : 0;
}

int RunStreets(const std::string& dir, const std::optional<std::string>& text) {
    if (!CheckDirArgument(dir))
        return 2;
    // Only Address.dbs is needed; it is read as the store reads it.
    TStringList streets;
    bool loaded = true;
    try {
        const std::string path = ShownPath(dir, kStreetsFile);
        streets.LoadFromFile(path, EscapedText(path));
    } catch (const Exception& e) {
        Message(ExceptionDisplayText(e.Message()));
        loaded = false;
    }
    std::vector<int> items;
    if (text) {
        // A text Windows-1251 cannot hold is in no line.
        if (std::optional<std::string> bytes = EncodeTyped(*text, false))
            items = StreetItems(streets, *bytes, false, false);
    } else {
        for (int i = 0; i < streets.Count(); ++i)
            items.push_back(i);
    }
    TOutputBuffer out(stdout);
    char number[16];
    for (int i : items) {
        int n = std::snprintf(number, sizeof number, "%d\t", i + 1);
        out.Put(std::string_view(number, static_cast<std::size_t>(n)));
        out.PutWin1251(streets[i]);
        out.Put('\n');
    }
    out.Flush();
    if (!out.Good()) {
        Message(std::string("Cannot write the list: ") + std::strerror(errno));
        return 2;
    }
    if (items.empty())
        Message(text ? "No street contains: " + QuotedInput(*text)
                     : "No streets in " + EscapedText(ShownPath(dir, kStreetsFile)));
    if (!loaded)
        return 2;
    return items.empty() ? 1 : 0;
}

int RunExport(const std::string& dir) {
    TFindOptions o;
    o.Dir = dir;
    o.Phone = "00-00-00";
    o.Format = "csv";
    o.Header = true;
    return RunFind(o);
}
