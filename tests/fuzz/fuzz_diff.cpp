// phonebook-cli diff on two directories cut from one input, checked against a plain model of its
// rule: the i-th occurrence of a row (its six shown texts) in OLD pairs with the i-th in NEW; the
// rest is printed as "-" and "+" lines sorted by phone, stable, "-" first for equal phones.
//
// The input: texts up to the first "|#|", one a line (names, streets and houses are taken from
// them), then rows of 5 bytes: which side(s) the row goes to, its phone, its name and street, its
// house and apartment, its index. Each side stores the names and streets in its own order (NEW's
// reversed), so equal rows differ in their offsets and street numbers, as two editions do.

#include "directory/directory_store.h"
#include "directory/win1251.h"
#include "format/record_layout.h"
#include "fuzz_check.h"
#include "output/row_diff.h"
#include "support/directory_fixture.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::string_view kSeparator = "|#|";
constexpr std::size_t kTexts = 8;
constexpr std::int32_t kPhones[8] = {0, 1, 2, 123456, -1, INT32_MIN, INT32_MAX, 3};

struct TRow {
    std::int32_t Phone = 0;
    std::size_t Name = 0, Street = 0, House = 0;  // into the texts; Street == kTexts: no line
    std::int16_t Kvart = 0, PostIndex = 0;
};

// As find shows a text: a control byte as a space, the rest decoded.
std::string Shown(std::string_view bytes) {
    std::string out;
    for (char b : bytes)
        out += static_cast<unsigned char>(b) < 32 ? std::string(" ") : Win1251ToUtf8(std::string_view(&b, 1));
    return out;
}

// Writes one side: names and streets in the given order of the texts.
void WriteSide(const std::filesystem::path& dir, const std::vector<TRow>& rows,
               const std::vector<std::string>& names, const std::vector<std::string>& streets,
               const std::vector<std::string>& houses, bool reversed) {
    std::string nameBytes, streetBytes;
    std::array<std::int32_t, kTexts> offset{};
    std::array<std::int16_t, kTexts + 1> line{};
    for (std::size_t k = 0; k < kTexts; ++k) {
        const std::size_t t = reversed ? kTexts - 1 - k : k;
        offset[t] = static_cast<std::int32_t>(nameBytes.size());
        nameBytes += names[t] + '\0';
        line[t] = static_cast<std::int16_t>(k + 1);
        streetBytes += streets[t] + "\r\n";
    }
    line[kTexts] = static_cast<std::int16_t>(kTexts + 1);  // beyond the last line
    std::string records;
    for (const TRow& r : rows) {
        TAddressRecord a{};
        a.Phone = r.Phone;
        a.NameOffset = offset[r.Name];
        std::memcpy(a.House, houses[r.House].data(), std::min(houses[r.House].size(), sizeof a.House));
        a.Kvart = r.Kvart;
        a.PostIndex = r.PostIndex;
        a.Street = line[r.Street];
        records.append(reinterpret_cast<const char*>(&a), sizeof a);
    }
    WriteBytes(dir / kRecordsFile, records);
    WriteBytes(dir / kNamesFile, nameBytes);
    WriteBytes(dir / kStreetsFile, streetBytes);
}

// What diff prints for each side, built the plain way.
std::string ModelDiff(const std::vector<TRow>& oldRows, const std::vector<TRow>& newRows,
                      const std::vector<std::string>& names, const std::vector<std::string>& streets,
                      const std::vector<std::string>& houses) {
    auto shown = [&](const TRow& r) {
        const std::string house(houses[r.House].data(), std::min(houses[r.House].size(), std::size_t{10}));
        return Shown(names[r.Name]) + '\t' + (r.Street < kTexts ? Shown(streets[r.Street]) : "") + '\t' +
               Shown(house) + '\t' + std::to_string(r.Kvart) + '\t' + std::to_string(r.PostIndex);
    };
    using TKey = std::pair<std::int32_t, std::string>;
    std::map<TKey, std::size_t> inOld, inNew;
    for (const TRow& r : oldRows)
        ++inOld[{r.Phone, shown(r)}];
    for (const TRow& r : newRows)
        ++inNew[{r.Phone, shown(r)}];
    // (phone, side, position) of each unpaired occurrence: the ones past the other side's count.
    std::vector<std::tuple<std::int32_t, int, std::size_t, std::string>> lines;
    std::map<TKey, std::size_t> seen;
    for (std::size_t i = 0; i < oldRows.size(); ++i) {
        const TKey key{oldRows[i].Phone, shown(oldRows[i])};
        if (seen[key]++ >= inNew[key])
            lines.emplace_back(key.first, 0, i, "-\t" + std::to_string(key.first) + '\t' + key.second + '\n');
    }
    seen.clear();
    for (std::size_t j = 0; j < newRows.size(); ++j) {
        const TKey key{newRows[j].Phone, shown(newRows[j])};
        if (seen[key]++ >= inOld[key])
            lines.emplace_back(key.first, 1, j, "+\t" + std::to_string(key.first) + '\t' + key.second + '\n');
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines)
        out += std::get<3>(line);
    return out;
}

// The differences of two directories as diff writes them, and diff's exit code.
std::string Diff(const std::string& oldDir, const std::string& newDir, int& exitCode) {
    TDirectoryStore oldStore, newStore;
    oldStore.LoadDirectory(oldDir);
    newStore.LoadDirectory(newDir);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&text, &size);
    FUZZ_CHECK(memory != nullptr);
    const TRowDiff diff = WriteRowDiff(memory, oldStore, newStore);
    std::fclose(memory);
    std::string out(text, size);
    std::free(text);
    FUZZ_CHECK(diff.Written);
    exitCode = diff.Rows == 0 ? 0 : 1;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TTempDir oldDir, newDir;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find(kSeparator);
    if (cut == std::string_view::npos)
        return 0;
    std::vector<std::string> texts;
    for (std::string_view pool = input.substr(0, cut); texts.size() < kTexts;) {
        const std::size_t nl = pool.find('\n');
        texts.emplace_back(pool.substr(0, nl));
        pool = nl == std::string_view::npos ? std::string_view() : pool.substr(nl + 1);
    }
    std::vector<std::string> names, streets, houses;
    for (const std::string& t : texts) {
        names.push_back(Drop(t, std::string_view("\0", 1)));
        streets.push_back(Drop(t, std::string_view("\0\r\n", 3)));
        houses.push_back(Drop(t, std::string_view("\0", 1)));
    }
    input.remove_prefix(cut + kSeparator.size());

    std::vector<TRow> oldRows, newRows;
    for (; input.size() >= 5; input.remove_prefix(5)) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(input.data());
        TRow r;
        r.Phone = kPhones[b[1] % 8];
        r.Name = b[2] % kTexts;
        r.Street = (b[2] >> 4) % (kTexts + 1);
        r.House = b[3] % kTexts;
        r.Kvart = static_cast<std::int16_t>((b[3] >> 3) - 16);
        r.PostIndex = static_cast<std::int8_t>(b[4]);
        if (b[0] % 4 != 1)
            oldRows.push_back(r);
        if (b[0] % 4 != 0)
            newRows.push_back(r);
    }
    WriteSide(oldDir.Path(), oldRows, names, streets, houses, false);
    WriteSide(newDir.Path(), newRows, names, streets, houses, true);

    int exitCode = -1;
    const std::string shown = Diff(oldDir.Path().string(), newDir.Path().string(), exitCode);
    const std::string expected = ModelDiff(oldRows, newRows, names, streets, houses);
    FUZZ_CHECK(shown == expected);
    FUZZ_CHECK(exitCode == (expected.empty() ? 0 : 1));
    // A directory against itself differs in nothing.
    FUZZ_CHECK(Diff(newDir.Path().string(), newDir.Path().string(), exitCode).empty() && exitCode == 0);
    return 0;
}
