#include "output/find_query.h"

#include "directory/file_io.h"
#include "directory/typed_text.h"
#include "directory/win1251.h"
#include "format/invariants.h"
#include "format/orders.h"
#include "output/quoted_input.h"
#include "search/street_lines.h"

#include <cerrno>
#include <vector>

namespace {

// The first line of the streets equal to name ignoring case, as a 0-based item of the dialog's list;
// -1 when none.
int StreetItem(const TDirectoryStore& store, const std::string& utf8Name) {
    std::optional<std::string> name = EncodeTyped(utf8Name, TLetters::AsTyped);
    if (!name)
        return -1;
    std::vector<int> items = StreetItems(store.Streets(), *name, TStreetMatch::Whole, TStreetItems::First);
    return items.empty() ? -1 : items.front();
}

// "Unknown street: NAME", with the lines that contain it when there are a few.
std::string UnknownStreetMessage(const TDirectoryStore& store, const std::string& utf8Name) {
    std::string text = "Unknown street: " + QuotedInput(utf8Name);
    std::optional<std::string> name = EncodeTyped(utf8Name, TLetters::AsTyped);
    if (!name || name->empty())
        return text;
    std::vector<int> items = StreetItems(store.Streets(), *name, TStreetMatch::Inside, TStreetItems::All);
    constexpr std::size_t kSuggested = 5;
    for (std::size_t i = 0; i < items.size() && i < kSuggested; ++i)
        text += (i == 0 ? "\nStreets that contain it: " : "; ") + Win1251ToUtf8(store.Streets()[items[i]]);
    if (items.size() > kSuggested)
        text += "; ...";
    return text;
}

}  // namespace

TDialogFields FindFields(const TFindQuery& q, const TDirectoryStore& store) {
    TDialogFields f;
    f.PhoneText = "000000";
    if (q.Phone) {
        f.Kind = skPhone;
        f.PhoneText.clear();
        for (char c : *q.Phone)
            if (c != '-')
                f.PhoneText += c;
    } else if (q.Name) {
        f.Kind = skName;
        f.Name = EncodeTyped(*q.Name, TLetters::Capitals);
    } else {
        f.Kind = skAddress;
        if (q.StreetNumber)
            f.StreetIndex = *q.StreetNumber - 1;
        else if (q.Street)
            f.StreetIndex = StreetItem(store, *q.Street);
        f.House = EncodeTyped(q.House.value_or(""), TLetters::Capitals);
        f.KvartText = q.Kvart.value_or("");
    }
    return f;
}

std::variant<TSearchCriteria, std::string> FindCriteria(const TFindQuery& query,
                                                        const TDirectoryStore& store) {
    const TDialogFields fields = FindFields(query, store);
    TSearchCriteria criteria;
    try {
        criteria = ReadCriteria(fields);
    } catch (const Exception& e) {
        return ExceptionDisplayText(ShownConvertError(e.Message()));
    }
    if (query.Street && !query.StreetNumber && fields.StreetIndex < 0)
        return UnknownStreetMessage(store, *query.Street);
    return criteria;
}

std::string OrderUnreadableMessage(const TDirectoryStore& store, const std::filesystem::path& folder,
                                   TSearchKind kind) {
    const TOrderTraits* order = OrderOf(kind);
    if (!order || !order->IndexFile)
        return {};
    const char* name = order->IndexFile;
    TFileHandle file(store.Set().OpenFile(name));
    const int openError = file.IsOpen() ? 0 : errno;
    const std::int64_t size = file.Size();
    if (!file.IsOpen() || size < 0)
        return OpenErrorMessage(folder, name, openError);
    const std::string finding = IndexSizeFinding(name, size, store.RecordCount());
    if (!finding.empty()) {
        // The finding names the file bare, as check reports it; here the user gave the folder.
        return EscapedText(DataFilePath(folder, "")) + finding;
    }
    return {};
}

std::string LoadErrorMessage(const Exception& e) {
    // A file's name came from outside: quoted, so that a line break in it cannot make two lines.
    if (const auto* open = dynamic_cast<const EFOpenError*>(&e))
        return OpenErrorMessage({}, open->FileName(), open->Error());
    return ExceptionDisplayText(e.Message());
}

std::string OpenErrorMessage(const std::filesystem::path& folder, std::string_view fileName, int error) {
    return ExceptionDisplayText(EFOpenError(EscapedText(DataFilePath(folder, fileName)), error).Message());
}
