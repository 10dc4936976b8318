// The listing writers of phonebook-cli find and export. One record is made from the input: its
// first 24 bytes are the record (its name offset and street number set to the one name and the one
// street), the rest up to the first LF its name and the rest after it its street. The record is
// written in tsv, csv and json, and each line parsed back: csv by libcsv (as build reads it), json
// by nlohmann::json; every format must give the six texts of a plain model of the grid's cells
// decoded for the terminal.

#include "directory/directory_store.h"
#include "directory/win1251.h"
#include "fuzz_check.h"
#include "output/listing.h"
#include "support/directory_fixture.h"

#include <csv.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using TSix = std::array<std::string, 6>;

// A byte below 32 shows as a space; every other byte as its character.
std::string Shown(std::string_view bytes) {
    std::string out;
    for (char b : bytes)
        out += static_cast<unsigned char>(b) < 32 ? std::string(" ") : Win1251ToUtf8(std::string_view(&b, 1));
    return out;
}

std::string Written(const TDirectoryStore& store, TListFormat format, bool header) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    FUZZ_CHECK(stream != nullptr);
    const std::int32_t record = 0;
    FUZZ_CHECK(WriteRows(stream, store, std::span<const std::int32_t>(&record, 1), format, header));
    std::fclose(stream);
    std::string text(data, size);
    std::free(data);
    return text;
}

// The lines of text, each ending with LF, and nothing after the last.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    FUZZ_CHECK(!text.empty() && text.back() == '\n');
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    for (std::size_t pos = 0;;) {
        std::size_t tab = line.find('\t', pos);
        fields.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
        if (tab == std::string::npos)
            return fields;
        pos = tab + 1;
    }
}

std::vector<std::string> ParseCsvLine(const std::string& line) {
    struct TFields {
        std::vector<std::string> fields;
        int records = 0;
    } got;
    csv_parser parser;
    FUZZ_CHECK(csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) == 0);
    csv_set_space_func(&parser, [](unsigned char) { return 0; });
    auto onField = [](void* data, std::size_t length, void* self) {
        static_cast<TFields*>(self)->fields.emplace_back(static_cast<const char*>(data), data ? length : 0);
    };
    auto onRecord = [](int, void* self) { ++static_cast<TFields*>(self)->records; };
    const std::string text = line + "\n";
    FUZZ_CHECK(csv_parse(&parser, text.data(), text.size(), onField, onRecord, &got) == text.size());
    FUZZ_CHECK(csv_fini(&parser, onField, onRecord, &got) == 0);
    csv_free(&parser);
    FUZZ_CHECK(got.records == 1);
    return got.fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TTempDir dir;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    TAddressRecord r{};
    std::memcpy(&r, input.data(), std::min(input.size(), sizeof r));
    input.remove_prefix(std::min(input.size(), sizeof r));
    r.NameOffset = 0;
    r.Street = 1;
    const std::size_t nl = input.find('\n');
    const std::string name = Drop(input.substr(0, nl), std::string_view("\0", 1));
    const std::string street =
        nl == std::string_view::npos ? "" : Drop(input.substr(nl + 1), std::string_view("\0\r\n", 3));
    WriteBytes(dir / kRecordsFile, std::string_view(reinterpret_cast<const char*>(&r), sizeof r));
    WriteBytes(dir / kNamesFile, name + '\0');
    WriteBytes(dir / kStreetsFile, street);
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    FUZZ_CHECK(store.RecordCount() == 1);

    const std::string_view house(
        r.House, static_cast<std::size_t>(std::find(r.House, r.House + sizeof r.House, '\0') - r.House));
    const TSix model = {std::to_string(r.Phone), Shown(name),
                        Shown(street),           Shown(house),
                        std::to_string(r.Kvart), std::to_string(r.PostIndex)};

    std::vector<std::string> tsv = Lines(Written(store, TListFormat::Tsv, true));
    FUZZ_CHECK(tsv.size() == 2 && tsv[0] == "phone\tname\tstreet\thouse\tkvart\tindex");
    const std::vector<std::string> tsvFields = SplitTabs(tsv[1]);
    FUZZ_CHECK(std::equal(tsvFields.begin(), tsvFields.end(), model.begin(), model.end()));

    std::vector<std::string> csv = Lines(Written(store, TListFormat::Csv, true));
    FUZZ_CHECK(csv.size() == 2 && csv[0] == "phone,name,street,house,kvart,index");
    const std::vector<std::string> csvFields = ParseCsvLine(csv[1]);
    FUZZ_CHECK(std::equal(csvFields.begin(), csvFields.end(), model.begin(), model.end()));
    // Quoted only when it must be, inner quotes doubled.
    std::string expected;
    for (std::size_t i = 0; i < model.size(); ++i) {
        std::string field = model[i];
        if (field.find_first_of(",\"") != std::string::npos) {
            std::string quoted = "\"";
            for (char c : field)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            field = quoted + "\"";
        }
        expected += (i == 0 ? "" : ",") + field;
    }
    FUZZ_CHECK(csv[1] == expected);

    std::vector<std::string> json = Lines(Written(store, TListFormat::Json, false));
    FUZZ_CHECK(json.size() == 1);
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(json[0]);
    FUZZ_CHECK(object.is_object() && object.size() == 6);
    std::size_t k = 0;
    for (const auto& [key, value] : object.items()) {
        FUZZ_CHECK(key == kColumns[k].Key);
        const bool text = k >= 1 && k <= 3;
        FUZZ_CHECK(text ? value.is_string() && value.get<std::string>() == model[k]
                        : value.is_number_integer() && std::to_string(value.get<std::int64_t>()) == model[k]);
        ++k;
    }
    return 0;
}
