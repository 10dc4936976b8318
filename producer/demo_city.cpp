#include "producer/demo_city.h"

#include "directory/win1251.h"
#include "format/directory_order.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// The demo city of Granitsk. Everything comes from one seeded generator of our own (splitmix64) and
// integer arithmetic only, so the same seed and size give the same bytes on every machine and with
// every standard library.

namespace {

class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    std::uint32_t Below(std::uint32_t n) {
        return static_cast<std::uint32_t>(((Next() >> 32) * static_cast<std::uint64_t>(n)) >> 32);
    }
    // True with probability percent / 100.
    bool Percent(std::uint32_t percent) { return Below(100) < percent; }
    // 0 to n - 1, the small ones much more often: common surnames, big streets.
    std::uint32_t Skewed(std::uint32_t n) {
        return static_cast<std::uint32_t>(std::uint64_t{Below(n)} * Below(n) / n);
    }

private:
    std::uint64_t state_;
};

// The name tables keep the rows a reader scans.
// clang-format off
// Masculine forms; the feminine form follows the ending (-ов/-ев/-ин: +а, -ский/-цкий/-ой: -ая),
// and the others (-енко, -ук, -их, -ых, -ич) serve both.
constexpr std::string_view kSurnames[] = {
    "ИВАНОВ", "СМИРНОВ", "КУЗНЕЦОВ", "ПОПОВ", "ВАСИЛЬЕВ", "ПЕТРОВ", "СОКОЛОВ", "МИХАЙЛОВ", "НОВИКОВ",
    "ФЁДОРОВ", "МОРОЗОВ", "ВОЛКОВ", "АЛЕКСЕЕВ", "ЛЕБЕДЕВ", "СЕМЁНОВ", "ЕГОРОВ", "ПАВЛОВ", "КОЗЛОВ",
    "СТЕПАНОВ", "НИКОЛАЕВ", "ОРЛОВ", "АНДРЕЕВ", "МАКАРОВ", "НИКИТИН", "ЗАХАРОВ", "ЗАЙЦЕВ", "СОЛОВЬЁВ",
    "БОРИСОВ", "ЯКОВЛЕВ", "ГРИГОРЬЕВ", "РОМАНОВ", "ВОРОБЬЁВ", "СЕРГЕЕВ", "КУЗЬМИН", "ФРОЛОВ",
    "АЛЕКСАНДРОВ", "ДМИТРИЕВ", "КОРОЛЁВ", "ГУСЕВ", "КИСЕЛЁВ", "ИЛЬИН", "МАКСИМОВ", "ПОЛЯКОВ", "СОРОКИН",
    "ВИНОГРАДОВ", "КОВАЛЁВ", "БЕЛОВ", "МЕДВЕДЕВ", "АНТОНОВ", "ТАРАСОВ", "ЖУКОВ", "БАРАНОВ", "ФИЛИППОВ",
    "КОМАРОВ", "ДАВЫДОВ", "БЕЛЯЕВ", "ГЕРАСИМОВ", "БОГДАНОВ", "ОСИПОВ", "СИДОРОВ", "МАТВЕЕВ", "ТИТОВ",
    "МАРКОВ", "МИРОНОВ", "КРЫЛОВ", "КУЛИКОВ", "КАРПОВ", "ВЛАСОВ", "МЕЛЬНИКОВ", "ДЕНИСОВ", "ГАВРИЛОВ",
    "ТИХОНОВ", "КАЗАКОВ", "АФАНАСЬЕВ", "ДАНИЛОВ", "САВЕЛЬЕВ", "ТИМОФЕЕВ", "ФОМИН", "ЧЕРНОВ", "АБРАМОВ",
    "МАРТЫНОВ", "ЕФИМОВ", "ФЕДОТОВ", "ЩЕРБАКОВ", "НАЗАРОВ", "КАЛИНИН", "ИСАЕВ", "ЧЕРНЫШЁВ", "БЫКОВ",
    "МАСЛОВ", "РОДИОНОВ", "КОНОВАЛОВ", "ЛАЗАРЕВ", "ВОРОНИН", "КЛИМОВ", "ФИЛАТОВ", "ПОНОМАРЁВ", "ГОЛУБЕВ",
    "КУДРЯВЦЕВ", "ПРОХОРОВ", "НАУМОВ", "ПОТАПОВ", "ЖУРАВЛЁВ", "ОВЧИННИКОВ", "ТРОФИМОВ", "ЛЕОНОВ",
    "СОБОЛЕВ", "ЕРМАКОВ", "КОЛЕСНИКОВ", "ГОНЧАРОВ", "ЕМЕЛЬЯНОВ", "НИКИФОРОВ", "ГРАЧЁВ", "КОТОВ", "ГРИШИН",
    "ЕФРЕМОВ", "АРХИПОВ", "ГРОМОВ", "КИРИЛЛОВ", "МАЛЫШЕВ", "ПАНОВ", "МОИСЕЕВ", "РУМЯНЦЕВ", "АКИМОВ",
    "КОНДРАТЬЕВ", "БИРЮКОВ", "ГОРБУНОВ", "АНИСИМОВ", "ЕРЁМИН", "ТИХОМИРОВ", "ГАЛКИН", "ЛУКЬЯНОВ",
    "МИХЕЕВ", "СКВОРЦОВ", "ЮДИН", "БЕЛОУСОВ", "НЕСТЕРОВ", "СИМОНОВ", "ПРОКОФЬЕВ", "ХАРИТОНОВ", "КНЯЗЕВ",
    "ЦВЕТКОВ", "ЛЕВИН", "МИТРОФАНОВ", "ВОРОНОВ", "АКСЁНОВ", "СОФРОНОВ", "МАЛЬЦЕВ", "ЛОГИНОВ", "ГОРШКОВ",
    "САВИН", "КРАСНОВ", "МАЙОРОВ", "ДЕМИДОВ", "ЕЛИСЕЕВ", "РЫБАКОВ", "САФОНОВ", "ПЛОТНИКОВ", "ДЁМИН",
    "ХОХЛОВ", "ФАДЕЕВ", "МОЛЧАНОВ", "ИГНАТОВ", "ЛИТВИНОВ", "ЕРШОВ", "УШАКОВ", "ДЬЯЧКОВ", "ГОРЯЧЕВ",
    "АГАФОНОВ", "СУХАНОВ", "БЕСПАЛОВ", "ЛАРИОНОВ", "ЧЕРКАСОВ", "ЁЛКИН", "ЁЖИКОВ", "ЕЖОВ", "ЕВДОКИМОВ",
    "ЩЕГЛОВ", "ЭДЕЛЬМАН", "ЮРЬЕВ", "ЯРОСЛАВЦЕВ", "ШАРОВ", "ШУБИН", "ХРОМОВ", "ЦАРЁВ", "ЧИЖОВ",
    "ЖУКОВСКИЙ", "ВИШНЕВСКИЙ", "ЗАВАДСКИЙ", "КОВАЛЬСКИЙ", "ПОКРОВСКИЙ", "ВОЗНЕСЕНСКИЙ",
    "ПРЕОБРАЖЕНСКИЙ", "ЯНОВСКИЙ", "ОСТРОВСКИЙ", "БЕЛИНСКИЙ", "ДОБРОВОЛЬСКИЙ", "КРАСОВСКИЙ", "ТРОИЦКИЙ",
    "БЕЛЕЦКИЙ", "ЗАРЕЦКИЙ", "ГРАДСКИЙ", "ТОЛСТОЙ", "ЛАНСКОЙ", "ТРУБЕЦКОЙ", "ШЕВЧЕНКО", "КОВАЛЕНКО",
    "БОНДАРЕНКО", "ТКАЧЕНКО", "КРАВЧЕНКО", "ЛИТВИНЕНКО", "МАРЧЕНКО", "ПЕТРЕНКО", "ЛЫСЕНКО", "ДОРОШЕНКО",
    "КОВАЛЬЧУК", "ПОЛИЩУК", "МЕЛЬНИЧУК", "СЕДЫХ", "ЧЕРНЫХ", "БЕЛЫХ", "ДОЛГИХ", "КРУГЛЫХ", "КОРОТКИХ",
    "ЗОЛОТЫХ", "МАКАРЕВИЧ", "ДУБРОВИЧ", "КАРПОВИЧ",
};

// Initials, with how often each comes up.
struct TInitial {
    std::string_view Letter;
    std::uint32_t Weight;
};
constexpr TInitial kInitials[] = {
    {"А", 4}, {"В", 3}, {"Е", 2}, {"И", 2}, {"М", 2}, {"Н", 2}, {"С", 2}, {"О", 1}, {"П", 1}, {"Ю", 1},
    {"Г", 1}, {"Б", 1}, {"Д", 1}, {"К", 1}, {"Л", 1}, {"Р", 1}, {"Т", 1}, {"Ф", 1}, {"Я", 1}, {"Э", 1},
    {"З", 1}, {"Ж", 1},
};

// Organisations: a kind, then a word in quotes or a number.
constexpr std::string_view kQuotedKinds[] = {
    "ООО", "ЗАО", "ОАО", "МАГАЗИН", "КАФЕ", "ПАРИКМАХЕРСКАЯ", "АТЕЛЬЕ", "КООПЕРАТИВ", "ГОСТИНИЦА",
    "РЕСТОРАН", "КИНОТЕАТР", "ТОРГОВЫЙ ДОМ",
};
constexpr std::string_view kWords[] = {
    "РОМАШКА", "ГРАНИТ", "ВОСХОД", "РАССВЕТ", "БЕРЁЗКА", "ЧАЙКА", "ЛАСТОЧКА", "УЮТ", "ЗАРЯ", "МЕТЕЛИЦА",
    "СЕВЕР", "ЮНОСТЬ", "СПУТНИК", "ОГОНЁК", "КАЛИНКА", "РОДНИК", "ТЕРЕМОК", "ВЕСНА", "ЛИРА", "ЭЛЕКТРОН",
    "ГРАНИТСТРОЙ", "СТРОЙМАТЕРИАЛЫ", "ТЕХНОСЕРВИС", "АВТОМИР", "МЕДТЕХНИКА", "ПРОГРЕСС", "ВЕКТОР",
    "ФОРТУНА", "ОРБИТА", "АЛЬЯНС", "ЖЕМЧУЖИНА", "ЁЛОЧКА", "УРАЛ", "КАМЕНЬ-ЦВЕТОК", "МАЛАХИТ", "ЯШМА",
};
constexpr std::string_view kNumberedKinds[] = {
    "ШКОЛА", "ДЕТСКИЙ САД", "АПТЕКА", "ПОЛИКЛИНИКА", "БОЛЬНИЦА", "ОТДЕЛЕНИЕ СВЯЗИ", "СБЕРКАССА", "ЖЭК",
    "БИБЛИОТЕКА", "ПОЖАРНАЯ ЧАСТЬ", "ОТДЕЛЕНИЕ МИЛИЦИИ", "ГАРАЖНЫЙ КООПЕРАТИВ", "ПРОФТЕХУЧИЛИЩЕ",
};
constexpr std::string_view kCityOrganisations[] = {
    "ГРАНИТСКИЙ КАРЬЕР", "ГРАНИТСКИЙ ХЛЕБОЗАВОД", "ГРАНИТСКИЙ МОЛОКОЗАВОД", "ГРАНИТСКАЯ ГЭС",
    "ГРАНИТСКИЙ ГОРИСПОЛКОМ", "ГРАНИТСКИЙ МЕХАНИЧЕСКИЙ ЗАВОД", "ГРАНИТСКОЕ АВТОТРАНСПОРТНОЕ ПРЕДПРИЯТИЕ",
    "ГРАНИТСКАЯ ГОРОДСКАЯ ТИПОГРАФИЯ", "ГРАНИТСКИЙ ДРАМАТИЧЕСКИЙ ТЕАТР", "ГРАНИТСКИЙ КРАЕВЕДЧЕСКИЙ МУЗЕЙ",
    "ВОКЗАЛ СТАНЦИИ ГРАНИТСК", "РЕДАКЦИЯ ГАЗЕТЫ \"ГРАНИТСКИЙ РАБОЧИЙ\"", "ГОРВОДОКАНАЛ", "ГОРЭЛЕКТРОСЕТЬ",
    "ТЕЛЕФОННАЯ СТАНЦИЯ", "СПРАВОЧНАЯ ТЕЛЕФОННОЙ СЕТИ",
};

// Streets named after someone or something: they take any kind of street.
constexpr std::string_view kGenitiveStreets[] = {
    "Ленина", "Кирова", "Гагарина", "Пушкина", "Лермонтова", "Гоголя", "Чехова", "Толстого", "Горького",
    "Маяковского", "Чкалова", "Свердлова", "Дзержинского", "Калинина", "Фрунзе", "Жукова", "Кутузова",
    "Суворова", "Ломоносова", "Менделеева", "Павлова", "Попова", "Циолковского", "Королёва", "Титова",
    "Терешковой", "Космонавтов", "Строителей", "Геологов", "Шахтёров", "Горняков", "Металлургов",
    "Энтузиастов", "Пионеров", "Маршала Жукова", "8 Марта", "1 Мая", "50 лет Октября", "Красных Зорь",
    "Парижской Коммуны", "Карла Маркса", "Фридриха Энгельса", "Розы Люксембург", "Чапаева", "Щорса",
    "Будённого", "Котовского", "Лазо", "Фурманова", "Островского", "Некрасова", "Тургенева", "Белинского",
    "Герцена", "Добролюбова", "Чернышевского", "Радищева", "Крылова", "Жуковского", "Грибоедова",
    "Шевченко", "Есенина", "Блока", "Фадеева", "Шолохова", "Мичурина", "Тимирязева", "Пирогова",
    "Сеченова", "Боткина", "Ползунова", "Кулибина", "Степана Разина", "Емельяна Пугачёва", "Ермака",
    "Декабристов", "Партизан", "Добровольцев", "Гвардейцев", "Панфиловцев", "Молодогвардейцев",
    "Зои Космодемьянской", "Александра Матросова", "Гастелло", "Талалихина", "Покрышкина", "Мира",
    "Дружбы", "Свободы", "Победы", "Революции", "Коммуны", "Труда", "Октября", "Молодёжи", "Юности",
    "Бажова", "Мамина-Сибиряка", "Демидова", "Татищева", "Ватутина", "Рокоссовского", "Конева",
    "Жданова", "Куйбышева", "Орджоникидзе", "Кржижановского", "Урицкого", "Володарского", "Челюскинцев",
    "Папанина", "Водопьянова", "Стаханова", "Мельникова", "Ульяновых",
};
// Streets named by an adjective: feminine, masculine and (when there is one) neuter form.
struct TAdjective {
    std::string_view Feminine, Masculine, Neuter;
};
constexpr TAdjective kAdjectiveStreets[] = {
    {"Садовая", "Садовый", ""}, {"Лесная", "Лесной", "Лесное"}, {"Полевая", "Полевой", ""},
    {"Луговая", "Луговой", ""}, {"Береговая", "Береговой", ""}, {"Речная", "Речной", ""},
    {"Озёрная", "Озёрный", ""}, {"Школьная", "Школьный", ""}, {"Заводская", "Заводской", "Заводское"},
    {"Фабричная", "Фабричный", ""}, {"Вокзальная", "Вокзальный", ""}, {"Почтовая", "Почтовый", ""},
    {"Торговая", "Торговый", ""}, {"Рабочая", "Рабочий", ""}, {"Советская", "Советский", ""},
    {"Пионерская", "Пионерский", ""}, {"Комсомольская", "Комсомольский", ""},
    {"Октябрьская", "Октябрьский", ""}, {"Первомайская", "Первомайский", ""},
    {"Московская", "Московский", "Московское"}, {"Ленинградская", "Ленинградский", "Ленинградское"},
    {"Киевская", "Киевский", ""}, {"Уральская", "Уральский", ""}, {"Сибирская", "Сибирский", "Сибирское"},
    {"Северная", "Северный", ""}, {"Южная", "Южный", ""}, {"Восточная", "Восточный", ""},
    {"Западная", "Западный", ""}, {"Центральная", "Центральный", ""}, {"Новая", "Новый", ""},
    {"Старая", "Старый", ""}, {"Верхняя", "Верхний", ""}, {"Нижняя", "Нижний", ""},
    {"Средняя", "Средний", ""}, {"Дальняя", "Дальний", ""}, {"Зелёная", "Зелёный", ""},
    {"Солнечная", "Солнечный", ""}, {"Тихая", "Тихий", ""}, {"Весёлая", "Весёлый", ""},
    {"Светлая", "Светлый", ""}, {"Тенистая", "Тенистый", ""}, {"Цветочная", "Цветочный", ""},
    {"Вишнёвая", "Вишнёвый", ""}, {"Яблоневая", "Яблоневый", ""}, {"Рябиновая", "Рябиновый", ""},
    {"Берёзовая", "Берёзовый", ""}, {"Кленовая", "Кленовый", ""}, {"Липовая", "Липовый", ""},
    {"Сосновая", "Сосновый", ""}, {"Кедровая", "Кедровый", ""}, {"Гранитная", "Гранитный", ""},
    {"Каменная", "Каменный", ""}, {"Горная", "Горный", ""}, {"Карьерная", "Карьерный", ""},
    {"Рудная", "Рудный", ""}, {"Шахтёрская", "Шахтёрский", ""}, {"Строительная", "Строительный", ""},
    {"Механическая", "Механический", ""}, {"Кузнечная", "Кузнечный", ""}, {"Мельничная", "Мельничный", ""},
    {"Гончарная", "Гончарный", ""}, {"Кирпичная", "Кирпичный", ""},
    {"Железнодорожная", "Железнодорожный", ""}, {"Трактовая", "Трактовый", ""},
    {"Песчаная", "Песчаный", ""}, {"Овражная", "Овражный", ""}, {"Ключевая", "Ключевой", ""},
    {"Родниковая", "Родниковый", ""}, {"Студёная", "Студёный", ""}, {"Партизанская", "Партизанский", ""},
    {"Пролетарская", "Пролетарский", ""}, {"Красноармейская", "Красноармейский", ""},
    {"Больничная", "Больничный", ""}, {"Гранитская", "Гранитский", "Гранитское"},
    {"Ёлочная", "Ёлочный", ""}, {"Еловая", "Еловый", ""},
};
// Kinds of street with their gender (0 feminine, 1 masculine, 2 neuter) and how often they come up.
struct TStreetKind {
    std::string_view Name;
    int Gender;
    std::uint32_t Weight;
};
constexpr TStreetKind kStreetKinds[] = {
    {"ул.", 0, 60}, {"пер.", 1, 18}, {"пр-т", 1, 4}, {"пл.", 0, 3}, {"б-р", 1, 3}, {"наб.", 0, 2},
    {"проезд", 1, 6}, {"тупик", 1, 3}, {"ш.", 2, 1},
};

// clang-format on

constexpr std::size_t kStreetCount = 1000;
constexpr std::int16_t kFirstPostIndex = 24001;  // the city's post offices, 24001 to 24040
constexpr std::uint32_t kPostOffices = 40;

std::string Cp1251(std::string_view utf8) {
    std::optional<std::string> bytes = Utf8ToWin1251(utf8);
    return bytes ? *bytes : std::string();
}

const TStreetKind& PickKind(TRandom& rnd) {
    std::uint32_t total = 0;
    for (const TStreetKind& k : kStreetKinds)
        total += k.Weight;
    std::uint32_t at = rnd.Below(total);
    for (const TStreetKind& k : kStreetKinds) {
        if (at < k.Weight)
            return k;
        at -= k.Weight;
    }
    return kStreetKinds[0];
}

struct TStreet {
    std::string Name;
    std::uint32_t Houses;  // houses numbered 1 to Houses
    bool Private;          // small private houses: no apartments
    std::int16_t PostIndex;
};

std::vector<TStreet> MakeStreets(TRandom& rnd) {
    std::vector<TStreet> streets;
    std::unordered_set<std::string> seen;
    while (streets.size() < kStreetCount) {
        const TStreetKind& kind = PickKind(rnd);
        std::string name;
        if (rnd.Percent(55)) {
            name = std::string(kGenitiveStreets[rnd.Below(std::size(kGenitiveStreets))]);
        } else {
            const TAdjective& a = kAdjectiveStreets[rnd.Below(std::size(kAdjectiveStreets))];
            std::string_view form = kind.Gender == 0 ? a.Feminine : kind.Gender == 1 ? a.Masculine : a.Neuter;
            if (form.empty())
                continue;
            if (kind.Gender != 2 && rnd.Percent(8))
                name = std::to_string(1 + rnd.Below(5)) + (kind.Gender == 0 ? "-я " : "-й ");
            name += form;
        }
        name += ' ';
        name += kind.Name;
        if (!seen.insert(name).second)
            continue;
        TStreet s;
        s.Name = Cp1251(name);
        s.Private = rnd.Percent(30);
        s.Houses = s.Private ? 5 + rnd.Below(60) : 3 + rnd.Below(rnd.Percent(20) ? 180 : 50);
        s.PostIndex = static_cast<std::int16_t>(kFirstPostIndex + rnd.Below(kPostOffices));
        streets.push_back(std::move(s));
    }
    return streets;
}

std::string FeminineSurname(std::string_view m) {
    auto ends = [&](std::string_view tail) { return m.ends_with(tail); };
    std::string s(m);
    if (ends("ОВ") || ends("ЕВ") || ends("ЁВ") || ends("ИН") || ends("ЫН"))
        return s + "А";
    if (ends("ИЙ") || ends("ОЙ"))
        return s.substr(0, s.size() - std::string_view("ИЙ").size()) + "АЯ";
    return s;
}

// The names of the city, each written to the names file once, when a record first uses it.
class TNamePool {
public:
    explicit TNamePool(std::string& names) : names_(names) {
        for (std::string_view s : kSurnames) {
            surnames_[0].push_back(Cp1251(s));
            surnames_[1].push_back(Cp1251(FeminineSurname(s)));
        }
        for (const TInitial& i : kInitials) {
            initials_.push_back(Cp1251(i.Letter));
            for (std::uint32_t k = 0; k < i.Weight; ++k)
                initialDraw_.push_back(static_cast<std::uint32_t>(initials_.size() - 1));
        }
        const std::size_t persons = 2 * std::size(kSurnames) * initials_.size() * initials_.size();
        const std::size_t organisations = (std::size(kQuotedKinds) * std::size(kWords)) +
                                          std::size(kNumberedKinds) * kMaxNumber +
                                          std::size(kCityOrganisations);
        offsets_.assign(persons + organisations, -1);
    }

    std::int32_t Person(TRandom& rnd) {
        std::uint32_t surname = rnd.Skewed(std::size(kSurnames));
        std::uint32_t gender = rnd.Below(2);
        if (surnames_[1][surname] == surnames_[0][surname])
            gender = 0;  // one form for both: one name, one key
        std::uint32_t first = initialDraw_[rnd.Below(static_cast<std::uint32_t>(initialDraw_.size()))];
        std::uint32_t middle = initialDraw_[rnd.Below(static_cast<std::uint32_t>(initialDraw_.size()))];
        std::size_t key = ((surname * 2 + gender) * initials_.size() + first) * initials_.size() + middle;
        return Offset(key, [&] {
            const std::string& a = initials_[first];
            const std::string& b = initials_[middle];
            return surnames_[gender][surname] + " " + a + "." + b + ".";
        });
    }

    std::int32_t Organisation(TRandom& rnd) {
        std::size_t key = 2 * std::size(kSurnames) * initials_.size() * initials_.size();
        std::uint32_t what = rnd.Below(10);
        if (what < 6) {
            std::uint32_t kind = rnd.Below(std::size(kQuotedKinds)), word = rnd.Below(std::size(kWords));
            return Offset(key + kind * std::size(kWords) + word,
                          [&] { return Cp1251(kQuotedKinds[kind]) + " \"" + Cp1251(kWords[word]) + "\""; });
        }
        key += std::size(kQuotedKinds) * std::size(kWords);
        if (what < 9) {
            std::uint32_t kind = rnd.Below(std::size(kNumberedKinds)), number = 1 + rnd.Skewed(kMaxNumber);
            return Offset(key + kind * kMaxNumber + (number - 1), [&] {
                return Cp1251(kNumberedKinds[kind]) + " " + Cp1251("№") + " " + std::to_string(number);
            });
        }
        key += std::size(kNumberedKinds) * kMaxNumber;
        std::uint32_t which = rnd.Below(std::size(kCityOrganisations));
        return Offset(key + which, [&] { return Cp1251(kCityOrganisations[which]); });
    }

private:
    static constexpr std::uint32_t kMaxNumber = 60;

    template <class MakeName>
    std::int32_t Offset(std::size_t key, MakeName make) {
        std::int32_t& offset = offsets_[key];
        if (offset < 0) {
            offset = static_cast<std::int32_t>(names_.size());
            names_ += make();
            names_ += '\0';
        }
        return offset;
    }

    std::string& names_;
    std::vector<std::string> surnames_[2];
    std::vector<std::string> initials_;       // each letter once, so that one name has one key
    std::vector<std::uint32_t> initialDraw_;  // letters repeated by their weight
    std::vector<std::int32_t> offsets_;
};

// "12", or now and then "33-А" in the form the search dialog hints at.
void SetHouse(TAddressRecord& r, std::uint32_t number, std::uint32_t letter) {
    char text[kHouseBytes] = {};
    int n = std::snprintf(text, sizeof text, "%u", number);
    if (letter > 0 && n + 2 < static_cast<int>(sizeof text)) {
        text[n] = '-';
        text[n + 1] = static_cast<char>(0xBF + letter);  // А, Б, В in Windows-1251
    }
    std::memcpy(r.House, text, sizeof r.House);
}

}  // namespace

TDirectoryImage MakeDemoCity(std::int64_t count, std::uint64_t seed) {
    TRandom rnd(seed);
    TDirectoryImage image;
    std::vector<TStreet> streets = MakeStreets(rnd);
    // Numbered in the street list's order, as build numbers them, so the dialog's list is alphabetical.
    std::stable_sort(streets.begin(), streets.end(), [](const TStreet& a, const TStreet& b) {
        return CompareStreetLines(a.Name, b.Name) < 0;
    });
    for (const TStreet& s : streets)
        image.Streets.push_back(s.Name);

    // Big streets have more subscribers: a street is picked by the number of its houses, and
    // houses of flats count many times over.
    std::vector<std::uint64_t> cumulative;
    std::uint64_t total = 0;
    for (const TStreet& s : streets) {
        total += s.Houses * (s.Private ? 1u : 12u);
        cumulative.push_back(total);
    }

    TNamePool pool(image.Names);
    image.Records.resize(static_cast<std::size_t>(count));
    const std::uint64_t n = static_cast<std::uint64_t>(std::max<std::int64_t>(count, 1));
    const std::uint64_t span = 800000;  // six-digit phones from 200000 up
    const std::uint32_t jitter = static_cast<std::uint32_t>(std::max<std::uint64_t>(span / n, 1));
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count); ++i) {
        TAddressRecord& r = image.Records[i];
        // Phones rise through the file, which is the order by phone number.
        r.Phone = static_cast<std::int32_t>(200000 + i * span / n + rnd.Below(jitter));
        bool organisation = rnd.Percent(8);
        r.NameOffset = organisation ? pool.Organisation(rnd) : pool.Person(rnd);

        std::uint64_t at = (rnd.Next() >> 11) % total;
        std::size_t street = static_cast<std::size_t>(
            std::upper_bound(cumulative.begin(), cumulative.end(), at) - cumulative.begin());
        const TStreet& s = streets[street];
        r.Street = static_cast<std::int16_t>(street + 1);
        r.PostIndex = s.PostIndex;
        std::uint32_t house = 1 + rnd.Skewed(s.Houses);
        SetHouse(r, house, rnd.Percent(9) ? 1 + rnd.Below(3) : 0);
        if (!s.Private && !organisation) {
            // Each block of flats has its own size, the same on every draw.
            std::uint32_t flats = 8 + static_cast<std::uint32_t>((street * 7919u + house * 104729u) % 240u);
            r.Kvart = static_cast<std::int16_t>(1 + rnd.Below(flats));
        }
    }
    return image;
}
