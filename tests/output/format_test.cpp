// find's three formats hold the same six texts: csv read back by a CSV parser and json line by
// line by a JSON parser, each compared with tsv.
#include "directory/directory_store.h"
#include "output/listing.h"
#include "support/cli_run.h"
#include "support/directory_fixture.h"

#include <csv.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using TRows = std::vector<std::vector<std::string>>;

TRows FromTsv(const std::string& text) {
    TRows rows;
    for (const std::string& line : Lines(text)) {
        std::vector<std::string> fields;
        for (std::size_t pos = 0;;) {
            std::size_t tab = line.find('\t', pos);
            fields.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
            if (tab == std::string::npos)
                break;
            pos = tab + 1;
        }
        rows.push_back(fields);
    }
    return rows;
}

// libcsv in its strict mode, which refuses a quote inside an unquoted field.
TRows FromCsv(const std::string& text) {
    struct TState {
        TRows rows;
        std::vector<std::string> fields;
    } state;
    csv_parser parser;
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL);
    csv_set_space_func(&parser, [](unsigned char) { return 0; });
    auto onField = [](void* data, std::size_t length, void* self) {
        static_cast<TState*>(self)->fields.emplace_back(static_cast<const char*>(data), length);
    };
    auto onRecord = [](int, void* self) {
        auto* s = static_cast<TState*>(self);
        s->rows.push_back(std::move(s->fields));
        s->fields.clear();
    };
    EXPECT_EQ(csv_parse(&parser, text.data(), text.size(), onField, onRecord, &state), text.size());
    EXPECT_EQ(csv_fini(&parser, onField, onRecord, &state), 0);
    csv_free(&parser);
    return state.rows;
}

TRows FromJson(const std::string& text) {
    TRows rows;
    for (const std::string& line : Lines(text)) {
        nlohmann::ordered_json object = nlohmann::ordered_json::parse(line);
        std::vector<std::string> keys, fields;
        for (const auto& [key, value] : object.items()) {
            keys.push_back(key);
            const bool number = key == "phone" || key == "kvart" || key == "index";
            EXPECT_EQ(value.is_number_integer(), number) << key << " in " << line;
            fields.push_back(number ? std::to_string(value.get<long long>()) : value.get<std::string>());
        }
        EXPECT_EQ(keys, (std::vector<std::string>{"phone", "name", "street", "house", "kvart", "index"}));
        rows.push_back(fields);
    }
    return rows;
}

TEST(FormatTest, CsvAndJsonReadBackAsTsv) {
    TTempDir dir;
    WriteDirectory(
        dir.Path(),
        {
            {123456, Cp1251("ООО \"ГРАНИТ, И К\""), 1, Cp1251("33-А"), 5, 14},
            {-1, "back\\slash \"quoted\"", 2, "", -1, -32768},
            {7, std::string("tab\there\r\nline\x98\x7f", 17), 3, "1,2", 32767, 0},  // street 3 has no line
            {222222, Cp1251("ЁЖИКОВ П.П."), 1, "\"", 0, 1},
            {333333, "", 2, "10", 1, 2},
        },
        {Cp1251("Ленина ул."), Cp1251("Мира, пр-т \"Новый\"")});
    const std::vector<std::string> query = {"find", "--dir", dir.Path().string(), "--phone", "0"};
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = query;
        args.insert(args.end(), extra.begin(), extra.end());
        TRun r = Cli(args);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return r.Out;
    };
    const TRows tsv = FromTsv(run({}));
    ASSERT_EQ(tsv.size(), 5u);
    EXPECT_EQ(tsv[1], (std::vector<std::string>{"-1", "back\\slash \"quoted\"", "Мира, пр-т \"Новый\"", "",
                                                "-1", "-32768"}));
    EXPECT_EQ(tsv[2][1], "tab here  line\xEF\xBF\xBD\x7f");  // control bytes as spaces, 0x98 as U+FFFD
    EXPECT_EQ(tsv[2][2], "");

    const std::string csv = run({"--format", "csv"});
    EXPECT_EQ(FromCsv(csv), tsv);
    // Quoted only where a comma or a quote asks for it.
    EXPECT_EQ(Lines(csv)[0], "123456,\"ООО \"\"ГРАНИТ, И К\"\"\",Ленина ул.,33-А,5,14");
    EXPECT_EQ(Lines(csv)[4], "333333,,\"Мира, пр-т \"\"Новый\"\"\",10,1,2");

    EXPECT_EQ(FromJson(run({"--format", "json"})), tsv);

    // With --header the first line names the columns, the rest is the same.
    TRows withHeader = FromCsv(run({"--format", "csv", "--header"}));
    ASSERT_FALSE(withHeader.empty());
    EXPECT_EQ(withHeader.front(),
              (std::vector<std::string>{"phone", "name", "street", "house", "kvart", "index"}));
    withHeader.erase(withHeader.begin());
    EXPECT_EQ(withHeader, tsv);
    TRows tsvHeader = FromTsv(run({"--header"}));
    ASSERT_FALSE(tsvHeader.empty());
    EXPECT_EQ(tsvHeader.front(),
              (std::vector<std::string>{"phone", "name", "street", "house", "kvart", "index"}));
    tsvHeader.erase(tsvHeader.begin());
    EXPECT_EQ(tsvHeader, tsv);

    // export is the csv with its header, in file order.
    TRun exported = Cli({"export", "--dir", dir.Path().string()});
    EXPECT_EQ(exported.Exit, 0);
    EXPECT_EQ(exported.Out, run({"--format", "csv", "--header"}));
}

// tsv writes a line straight from the record, and each name the way it finds its end; the names
// it hands to the general writer and the edges of the names file must come out as csv has them.
TEST(FormatTest, TsvAgreesWithCsvAtTheEdgesOfTheNames) {
    TTempDir dir;
    // A name longer than the room tsv sets aside for one, and a name the file ends in.
    std::string longName, longShown, tailShown;
    for (int i = 0; i < 300; ++i) {
        const char* letter = i % 9 == 8 ? " " : i % 2 ? "Ж" : "ё";
        longName += Cp1251(letter);
        longShown += letter;
        if (i >= 290)
            tailShown += letter;
    }
    const std::string names = longName + '\0' + Cp1251("ЯЩИК");  // no NUL after the last
    const auto lastAt = static_cast<std::int32_t>(longName.size() + 1);
    struct TCase {
        std::int32_t offset;
        std::string shown;
    };
    const std::vector<TCase> cases = {
        {0, longShown},
        {290, tailShown},
        {lastAt, "ЯЩИК"},
        {lastAt + 2, "ИК"},
        {lastAt - 1, ""},
        {-7, ""},
        {static_cast<std::int32_t>(names.size()), ""},
    };
    std::vector<TAddressRecord> records;
    for (const TCase& c : cases)
        records.push_back(MakeRecord(100, c.offset, "0123456789", 1, 2, 1));
    WriteBytes(dir.Path() / "Address.dbd", RecordBytes(records));
    WriteBytes(dir.Path() / "Address.dbn", names);
    WriteBytes(dir.Path() / "Address.dbs", Cp1251("Ленина ул.") + "\n");
    std::vector<std::int32_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<std::int32_t>(i);
    WriteBytes(dir.Path() / "Address.ina", IndexBytes(order));
    WriteBytes(dir.Path() / "Address.iad", IndexBytes(order));

    const std::vector<std::string> query = {"find", "--dir", dir.Path().string(), "--phone", "0"};
    const TRun tsvRun = Cli(query);
    ASSERT_EQ(tsvRun.Exit, 0) << tsvRun.Err;
    std::vector<std::string> csvQuery = query;
    csvQuery.insert(csvQuery.end(), {"--format", "csv"});
    const TRows tsv = FromTsv(tsvRun.Out);
    EXPECT_EQ(FromCsv(Cli(csvQuery).Out), tsv);
    ASSERT_EQ(tsv.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(tsv[i][1], cases[i].shown) << "offset " << cases[i].offset;
        EXPECT_EQ(tsv[i][3], "0123456789");  // a house of all ten bytes, no NUL
    }
}

// The listing takes the records of an order other than the file's a block at a time: every
// position comes out once and in its turn, whatever the length of the selection beside the block.
TEST(FormatTest, AnyOrderIsListedInItsTurns) {
    TTempDir dir;
    constexpr int kEntries = 300;
    std::vector<TFixtureEntry> entries;
    for (int i = 0; i < kEntries; ++i)
        entries.push_back({200000 + i, "NAME" + std::to_string(i % 37), 1, std::to_string(i % 9), 1, 2});
    std::vector<std::int32_t> order(kEntries);
    for (int i = 0; i < kEntries; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    WriteDirectory(dir.Path(), entries, {"STREET"}, order, order);
    TDirectoryStore store;
    store.LoadDirectory(dir.Path());
    ASSERT_EQ(store.RecordCount(), kEntries);

    const auto listed = [&](TRecordNumbers records, TListFormat format) {
        char* text = nullptr;
        std::size_t size = 0;
        std::FILE* stream = open_memstream(&text, &size);
        EXPECT_TRUE(WriteRows(stream, store, records, format, false));
        std::fclose(stream);
        std::string result(text, size);
        std::free(text);
        return result;
    };
    const auto expected = [&](TRecordNumbers records) {
        std::string lines;
        for (const std::int32_t r : records) {
            const TFixtureEntry& e = entries[static_cast<std::size_t>(r)];
            lines += std::to_string(e.Phone) + "\t" + e.Name + "\tSTREET\t" + e.House + "\t1\t2\n";
        }
        return lines;
    };
    std::vector<std::int32_t> sparse;  // in the file's order, far apart
    for (int i = 5; i < kEntries; i += 7)
        sparse.push_back(i);
    const std::size_t counts[] = {0, 1, 63, 64, 65, 129, 191, 192, 193, kEntries};
    for (const std::size_t count : counts) {
        const TRecordNumbers records(std::span<const std::int32_t>(order).first(count));
        EXPECT_EQ(listed(records, TListFormat::Tsv), expected(records)) << count << " positions";
        EXPECT_EQ(FromCsv(listed(records, TListFormat::Csv)), FromTsv(expected(records))) << count;
        const TRecordNumbers fileOrder = TRecordNumbers::FileOrder(count);
        EXPECT_EQ(listed(fileOrder, TListFormat::Tsv), expected(fileOrder)) << count << " in the file order";
    }
    const TRecordNumbers sparseRecords{std::span<const std::int32_t>(sparse)};
    EXPECT_EQ(listed(sparseRecords, TListFormat::Tsv), expected(sparseRecords));
}

}  // namespace
