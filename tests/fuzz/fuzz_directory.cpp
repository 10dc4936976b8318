// The directory loader given five arbitrary files. The input is cut at each "|#|" into the bytes of
// Address.dbd, .dbn, .dbs, .iad and .ina, in that order; files past the last piece are absent. The
// store is loaded from a temporary folder, then taken through every order, and each order is
// searched by phone, name and address. Each step is compared with a plain model of the files, so a
// fault shows as a wrong answer as well as a read outside the loaded data.

#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "fuzz_check.h"
#include "output/record_text.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kSeparator = "|#|";
constexpr const char* kFiles[] = {kRecordsFile, kNamesFile, kStreetsFile, kAddressIndexFile, kNameIndexFile};

// What the five files say, read the plain way.
struct TModel {
    std::optional<std::string> Files[5];
    std::vector<TAddressRecord> Records;
    std::string Names;
    std::vector<std::string> Streets;
    std::vector<std::int32_t> Order;
};

std::vector<std::string> ModelStreets(std::string_view bytes) {
    std::vector<std::string> lines;
    TStringList list;
    list.SetText(bytes);  // the splitting has a fuzz target of its own
    for (int i = 0; i < list.Count(); ++i)
        lines.emplace_back(list.Strings(i));
    return lines;
}

TModel Model(std::string_view input) {
    TModel m;
    bool more = true;
    for (int f = 0; f < 5 && more; ++f) {
        std::size_t cut = input.find(kSeparator);
        m.Files[f] = std::string(input.substr(0, cut));
        more = cut != std::string_view::npos;
        if (more)
            input.remove_prefix(cut + kSeparator.size());
    }
    if (!m.Files[0])
        return m;
    const std::size_t n = m.Files[0]->size() / sizeof(TAddressRecord);
    m.Records.resize(n);
    if (n)
        std::memcpy(m.Records.data(), m.Files[0]->data(), n * sizeof(TAddressRecord));
    for (std::size_t i = 0; i < n; ++i)
        m.Order.push_back(static_cast<std::int32_t>(i));
    if (!m.Files[1])
        return m;
    m.Names = *m.Files[1];
    if (m.Files[2])
        m.Streets = ModelStreets(*m.Files[2]);
    return m;
}

void ModelSetOrder(TModel& m, TSearchKind kind) {
    const std::int32_t n = static_cast<std::int32_t>(m.Order.size());
    if (kind == skPhone) {
        for (std::int32_t i = 0; i < n; ++i)
            m.Order[static_cast<std::size_t>(i)] = i;
        return;
    }
    const std::optional<std::string>& file = m.Files[kind == skAddress ? 3 : 4];
    if (!file)
        return;
    const std::size_t whole = std::min(file->size() / 4, m.Order.size());
    for (std::size_t i = 0; i < whole; ++i) {
        std::int32_t r;
        std::memcpy(&r, file->data() + 4 * i, 4);
        if (r >= 0 && r < n)
            m.Order[i] = r;
    }
}

std::string_view ModelName(const TModel& m, const TAddressRecord& r) {
    if (r.NameOffset < 0 || static_cast<std::size_t>(r.NameOffset) >= m.Names.size())
        return {};
    std::string_view rest = std::string_view(m.Names).substr(static_cast<std::size_t>(r.NameOffset));
    return rest.substr(0, rest.find('\0'));
}

bool ModelMatches(const TModel& m, const TSearchCriteria& c, const TAddressRecord& r) {
    switch (c.Kind) {
    case skAddress: {
        if (r.Street != c.StreetWanted || c.HouseUnmatchable)
            return false;
        std::string_view house(c.HouseWanted.data(), strnlen(c.HouseWanted.data(), c.HouseWanted.size()));
        if (!house.empty() && HouseText(r) != house)
            return false;
        return c.KvartWanted == 0 || r.Kvart == c.KvartWanted;
    }
    case skName:
        return !c.NameUnmatchable && !c.NameWanted.empty() &&
               ModelName(m, r).find(c.NameWanted) != std::string_view::npos;
    case skPhone: return c.PhoneWanted <= 0 || r.Phone == c.PhoneWanted;
    }
    return false;
}

void CheckStore(const TDirectoryStore& store, const TModel& m) {
    const std::size_t n = m.Records.size();
    FUZZ_CHECK(store.RecordCount() == static_cast<std::int32_t>(n));
    FUZZ_CHECK(store.Records().size() == n && store.Order().size() == n);
    FUZZ_CHECK(n == 0 ||
               std::memcmp(store.Records().data(), m.Records.data(), n * sizeof(TAddressRecord)) == 0);
    FUZZ_CHECK(std::string_view(store.Names().data(), store.Names().size()) == m.Names);
    FUZZ_CHECK(store.Streets().Count() == static_cast<int>(m.Streets.size()));
    for (int i = 0; i < store.Streets().Count(); ++i)
        FUZZ_CHECK(store.Streets()[i] == m.Streets[static_cast<std::size_t>(i)]);
}

void CheckOrder(const TDirectoryStore& store, const TModel& m) {
    FUZZ_CHECK(std::equal(store.Order().begin(), store.Order().end(), m.Order.begin(), m.Order.end()));
    bool identity = true;
    for (std::size_t i = 0; i < m.Order.size(); ++i) {
        identity = identity && m.Order[i] == static_cast<std::int32_t>(i);
        FUZZ_CHECK(&store.OrderedRecords(static_cast<std::int32_t>(i)) ==
                   &store.Records()[static_cast<std::size_t>(m.Order[i])]);
    }
    FUZZ_CHECK(store.IsFileOrder() == identity);
}

void Search(const TDirectoryStore& store, const TModel& m, const TDialogFields& fields) {
    TSearchCriteria c;
    try {
        c = ReadCriteria(fields);
    } catch (const EConvertError&) {
        return;
    }
    std::vector<std::int32_t> expected;
    for (std::int32_t r : m.Order)
        if (ModelMatches(m, c, m.Records[static_cast<std::size_t>(r)]))
            expected.push_back(r);
    TChoice choice;
    SearchDirectory(store, c, choice);
    FUZZ_CHECK(std::equal(choice.Items().begin(), choice.Items().end(), expected.begin(), expected.end()));
    FUZZ_CHECK(choice.GetCount() == static_cast<std::int32_t>(expected.size()));
    // What the grid draws for the first rows.
    for (std::int32_t row = 0; row < std::min<std::int32_t>(choice.GetCount(), 4); ++row) {
        const TAddressRecord& r = store.Records()[static_cast<std::size_t>(choice.Get(row))];
        FUZZ_CHECK(RecordCellText(store, r, 1) == ModelName(m, r));
        for (int column = -1; column <= kColumnCount; ++column)
            (void)RecordCellText(store, r, column);
    }
}

void SearchEachKind(const TDirectoryStore& store, const TModel& m) {
    TDialogFields f;
    f.PhoneText = "000000";
    f.Kind = skPhone;
    Search(store, m, f);  // the whole directory
    // Texts taken from a few records, so that searches find something.
    const std::size_t n = m.Records.size();
    for (std::size_t k : {std::size_t{0}, n - 1}) {
        if (k >= n)
            continue;
        const TAddressRecord& r = m.Records[k];
        f = TDialogFields();
        f.PhoneText = std::to_string(r.Phone);
        f.Kind = skPhone;
        Search(store, m, f);

        f.PhoneText = "000000";
        f.Kind = skAddress;
        f.StreetIndex = r.Street - 1;
        Search(store, m, f);
        f.House = std::string(HouseText(r));
        Search(store, m, f);
        f.KvartText = std::to_string(r.Kvart);
        Search(store, m, f);

        f.Kind = skName;
        std::string_view name = ModelName(m, r);
        f.Name = std::string(name.substr(name.size() / 3, 1 + name.size() / 3));
        Search(store, m, f);
        f.Name = std::string(name);
        Search(store, m, f);
    }
    // Texts that may span a NUL of the names or reach past their end.
    f = TDialogFields();
    f.PhoneText = "0";
    f.Kind = skName;
    f.Name = m.Names.substr(m.Names.size() / 2);
    Search(store, m, f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TTempDir dir;
    TModel m = Model(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int f = 0; f < 5; ++f) {
        std::filesystem::path file = dir / kFiles[f];
        if (m.Files[f])
            WriteBytes(file, *m.Files[f]);
        else
            std::filesystem::remove(file);
    }

    TDirectoryStore store;
    try {
        store.LoadDirectory(dir.Path());
        FUZZ_CHECK(m.Files[0] && m.Files[1] && m.Files[2]);
    } catch (const EFOpenError& e) {
        int missing = !m.Files[0] ? 0 : !m.Files[1] ? 1 : 2;
        FUZZ_CHECK(!m.Files[missing] &&
                   e.Message() == "Cannot open file " + (dir / kFiles[missing]).string());
    }
    CheckStore(store, m);
    CheckOrder(store, m);
    SearchEachKind(store, m);
    for (TSearchKind kind : {skAddress, skName, skPhone, skName, skAddress, skAddress}) {
        store.SetOrder(kind);
        ModelSetOrder(m, kind);
        CheckOrder(store, m);
        SearchEachKind(store, m);
    }
    store.Release();
    FUZZ_CHECK(store.RecordCount() == 0 && store.Records().empty() && store.Streets().Count() == 0);
    return 0;
}
