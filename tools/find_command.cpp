#include "tools/commands.h"

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/record_text.h"
#include "directory/win1251.h"
#include "search/choice.h"
#include "search/criteria.h"
#include "search/search.h"
#include "tools/output_buffer.h"
#include "tools/typed_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

void Message(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fputc('\n', stderr);
}

// The first line of the streets equal to name, as a 0-based item of the dialog's list; -1 when none.
int StreetItem(const TDirectoryStore& store, const std::string& utf8Name) {
    std::optional<std::string> name = EncodeTyped(utf8Name, false);
    if (!name)
        return -1;
    const TStringList& streets = store.Streets();
    for (int i = 0; i < streets.Count(); ++i)
        if (streets[i] == *name)
            return i;
    return -1;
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

// The six columns as the grid shows them, decoded for the terminal, one cell buffer for all.
bool List(const TDirectoryStore& store, const TChoice& choice) {
    TOutputBuffer out(stdout);
    std::span<const TAddressRecord> records = store.Records();
    std::string cell;
    for (std::int32_t recNo : choice.Items()) {
        const TAddressRecord& r = records[static_cast<std::size_t>(recNo)];
        for (int column = 0; column < kColumnCount; ++column) {
            cell.clear();
            AppendRecordCellText(cell, store, r, column);
            out.PutWin1251(cell);
            out.Put(column + 1 < kColumnCount ? '\t' : '\n');
        }
    }
    out.Flush();
    return out.Good();
}

}  // namespace

int RunFind(const TFindOptions& o) {
    TDirectoryStore store;
    try {
        store.LoadDirectory(o.Dir);
    } catch (const Exception& e) {
        // What loaded stays; the search runs on it, as the browser's does.
        Message(ExceptionDisplayText(e.Message()));
    }
    if (o.Order == "name")
        store.SetOrder(skName);
    else if (o.Order == "address")
        store.SetOrder(skAddress);
    else if (o.Order == "phone")
        store.SetOrder(skPhone);

    TChoice choice;
    try {
        TDialogFields fields = Fields(o, store);
        TSearchCriteria criteria = ReadCriteria(fields);
        if (o.Street && !o.StreetNumber && fields.StreetIndex < 0) {
            Message("Unknown street: " + *o.Street);
            return 2;
        }
        SearchDirectory(store, criteria, choice);
    } catch (const Exception& e) {
        // A phone or apartment that is not an integer, or no memory for the result.
        Message(ExceptionDisplayText(e.Message()));
        return 2;
    }

    bool written = false;
    if (o.Count) {
        std::printf("%d\n", choice.GetCount());
        written = std::fflush(stdout) == 0 && !std::ferror(stdout);
    } else {
        written = List(store, choice);
    }
    if (!written) {
        Message(std::string("Cannot write the list: ") + std::strerror(errno));
        return 2;
    }
    if (choice.GetCount() == 0) {
        Message("Записей с такими данными не найдено");
        return 1;
    }
    return 0;
}
