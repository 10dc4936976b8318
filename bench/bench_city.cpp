#include "bench/bench_city.h"

#include "directory/address_record.h"
#include "directory/win1251.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kSurnames[] = {
    "ИВАНОВ", "ПЕТРОВ", "СИДОРОВ", "КУЗНЕЦОВ", "СМИРНОВ", "ПОПОВ", "ВАСИЛЬЕВ", "СОКОЛОВ", "МИХАЙЛОВ",
    "НОВИКОВ", "ФЕДОРОВ", "МОРОЗОВ", "ВОЛКОВ", "АЛЕКСЕЕВ", "ЛЕБЕДЕВ", "СЕМЕНОВ", "ЕГОРОВ", "ПАВЛОВ",
    "КОЗЛОВ", "СТЕПАНОВ", "НИКОЛАЕВ", "ОРЛОВ", "АНДРЕЕВ", "МАКАРОВ", "НИКИТИН", "ЗАХАРОВ", "ЗАЙЦЕВ",
    "СОЛОВЬЕВ", "БОРИСОВ", "ЯКОВЛЕВ", "ГРИГОРЬЕВ", "РОМАНОВ", "ВОРОБЬЕВ", "СЕРГЕЕВ", "КУЗЬМИН", "ФРОЛОВ",
    "АЛЕКСАНДРОВ", "ДМИТРИЕВ", "КОРОЛЕВ", "ГУСЕВ", "КИСЕЛЕВ", "ИЛЬИН", "МАКСИМОВ", "ПОЛЯКОВ", "СОРОКИН",
    "ВИНОГРАДОВ", "КОВАЛЕВ", "БЕЛОВ", "МЕДВЕДЕВ", "АНТОНОВ", "ТАРАСОВ", "ЖУКОВ", "БАРАНОВ", "ФИЛИППОВ",
    "КОМАРОВ", "ДАВЫДОВ", "БЕЛЯЕВ", "ГЕРАСИМОВ", "БОГДАНОВ", "ОСИПОВ", "СИДОРЕНКО", "МАТВЕЕВ", "ТИТОВ",
    "МАРКОВ", "МИРОНОВ", "КРЫЛОВ", "КУЛИКОВ", "КАРПОВ", "ВЛАСОВ", "МЕЛЬНИКОВ", "ДЕНИСОВ", "ГАВРИЛОВ",
};
const char* const kOrganisations[] = {
    "ГАСТРОНОМ", "АПТЕКА", "ПОЛИКЛИНИКА", "ШКОЛА", "ДЕТСКИЙ САД", "БИБЛИОТЕКА", "ПАРИКМАХЕРСКАЯ",
    "ОТДЕЛЕНИЕ СВЯЗИ", "СБЕРКАССА", "УНИВЕРМАГ", "АТЕЛЬЕ", "ЖЭК", "БУЛОЧНАЯ", "ГОРСПРАВКА",
};
const char* const kStreets[] = {
    "ЛЕНИНА", "СОВЕТСКАЯ", "МИРА", "ГАГАРИНА", "ПУШКИНА", "КИРОВА", "ЗАВОДСКАЯ", "НАБЕРЕЖНАЯ",
    "ПЕРВОМАЙСКАЯ", "МОЛОДЕЖНАЯ", "ЛЕСНАЯ", "САДОВАЯ", "ШКОЛЬНАЯ", "ГРАНИТНАЯ", "ОКТЯБРЬСКАЯ",
};
const char kInitials[] = "АБВГДЕЖЗИКЛМНОПРСТУФХЭЮЯ";

std::string Cp(std::string_view utf8) { return Utf8ToWin1251(utf8).value(); }

void Write(const std::filesystem::path& file, const void* data, std::size_t bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void WriteBenchCity(const std::filesystem::path& out, std::int64_t count, std::uint64_t seed) {
    std::filesystem::create_directories(out);
    std::mt19937_64 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

    std::vector<std::string> surnames, organisations, streets;
    for (const char* s : kSurnames)
        surnames.push_back(Cp(s));
    for (const char* s : kOrganisations)
        organisations.push_back(Cp(s));
    // Streets are numbered names: a city of millions has thousands of them.
    const std::size_t streetCount = 200 + static_cast<std::size_t>(count / 2000);
    for (std::size_t i = 0; i < streetCount; ++i)
        streets.push_back(Cp(kStreets[i % std::size(kStreets)]) + " " + std::to_string(i / std::size(kStreets) + 1));
    const std::string initials = Cp(kInitials);

    const auto n = static_cast<std::size_t>(count);
    std::vector<TAddressRecord> records(n);
    std::string names;
    names.reserve(n * 24);
    for (std::size_t i = 0; i < n; ++i) {
        TAddressRecord& r = records[i];
        std::memset(&r, 0, sizeof r);
        r.Phone = static_cast<std::int32_t>(100000 + (i * 7919 + pick(7)) % 900000);
        // One line in eight shares the name of the line before (a second phone of one flat).
        if (i > 0 && pick(8) == 0) {
            r.NameOffset = records[i - 1].NameOffset;
        } else {
            r.NameOffset = static_cast<std::int32_t>(names.size());
            if (pick(20) == 0) {
                names += organisations[pick(organisations.size())];
                names += " N" + std::to_string(1 + pick(300));
            } else {
                names += surnames[pick(surnames.size())];
                names += ' ';
                names += initials[pick(initials.size())];
                names += '.';
                names += initials[pick(initials.size())];
                names += '.';
            }
            names += '\0';
        }
        std::string house = std::to_string(1 + pick(150));
        if (pick(10) == 0)
            house += "-" + std::string(1, initials[pick(4)]);
        std::memcpy(r.House, house.data(), house.size());
        r.Kvart = static_cast<std::int16_t>(pick(4) == 0 ? 0 : 1 + pick(300));
        r.PostIndex = static_cast<std::int16_t>(1000 + pick(90));
        r.Street = static_cast<std::int16_t>(1 + pick(std::min<std::size_t>(streetCount, 32767)));
    }

    std::vector<std::int32_t> byName(n), byAddress(n);
    std::iota(byName.begin(), byName.end(), 0);
    std::iota(byAddress.begin(), byAddress.end(), 0);
    auto nameOf = [&](std::int32_t i) { return std::string_view(names.data() + records[i].NameOffset); };
    std::stable_sort(byName.begin(), byName.end(), [&](std::int32_t a, std::int32_t b) { return nameOf(a) < nameOf(b); });
    std::stable_sort(byAddress.begin(), byAddress.end(), [&](std::int32_t a, std::int32_t b) {
        const TAddressRecord &x = records[a], &y = records[b];
        if (x.Street != y.Street)
            return x.Street < y.Street;
        int h = std::strncmp(x.House, y.House, sizeof x.House);
        if (h != 0)
            return h < 0;
        return x.Kvart < y.Kvart;
    });

    std::string streetText;
    for (const std::string& s : streets)
        streetText += s + "\r\n";
    Write(out / "Address.dbd", records.data(), n * sizeof(TAddressRecord));
    Write(out / "Address.dbn", names.data(), names.size());
    Write(out / "Address.dbs", streetText.data(), streetText.size());
    Write(out / "Address.ina", byName.data(), n * 4);
    Write(out / "Address.iad", byAddress.data(), n * 4);
}
