#include "producer/csv_address.h"

#include "directory/win1251.h"

#include <algorithm>
#include <vector>

namespace {

// The types a street is written with, each form beside the short one the directory uses.
struct TStreetType {
    std::u16string_view Form;
    std::u16string_view Short;
};
constexpr TStreetType kStreetTypes[] = {
    {u"улица", u"ул."},   {u"ул.", u"ул."},         {u"ул", u"ул."},    {u"проспект", u"пр-т"},
    {u"пр-кт", u"пр-т"},  {u"просп.", u"пр-т"},     {u"пр-т", u"пр-т"}, {u"переулок", u"пер."},
    {u"пер.", u"пер."},   {u"бульвар", u"б-р"},     {u"б-р", u"б-р"},   {u"площадь", u"пл."},
    {u"пл.", u"пл."},     {u"шоссе", u"ш."},        {u"ш.", u"ш."},     {u"набережная", u"наб."},
    {u"наб.", u"наб."},   {u"проезд", u"пр-д"},     {u"пр-д", u"пр-д"}, {u"тупик", u"туп."},
    {u"туп.", u"туп."},   {u"микрорайон", u"мкр."}, {u"мкр.", u"мкр."}, {u"мкр", u"мкр."},
    {u"аллея", u"аллея"},
};

char16_t Lower(char16_t c) {
    if (c >= u'А' && c <= u'Я')
        return static_cast<char16_t>(c + 0x20);
    if (c == u'Ё')
        return u'ё';
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    return c;
}

std::u16string Lowered(std::u16string_view text) {
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u00A0'; }

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t{text[++i]} - 0xDC00);
        AppendUtf8(out, c);
    }
    return out;
}

// The rest of text after a leading marker of forms ("д.", "дом"...), the marker ending at a
// blank, a dot or a digit; nullopt when text does not begin with one.
std::optional<std::u16string_view> AfterMarker(std::u16string_view text,
                                               std::initializer_list<std::u16string_view> forms) {
    const std::u16string lower = Lowered(text);
    for (std::u16string_view form : forms) {
        if (!std::u16string_view(lower).starts_with(form))
            continue;
        std::u16string_view rest = text.substr(form.size());
        if (!form.ends_with(u'.') && !rest.empty() && !IsBlank(rest.front()) &&
            !(rest.front() >= u'0' && rest.front() <= u'9'))
            continue;  // "дорожная": a word that begins like the marker
        return Trimmed(rest);
    }
    return std::nullopt;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool AllDigits(std::u16string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// A house as written: a number, perhaps with a letter or a "/" and more ("33а", "12/1", "33-А").
bool IsHouse(std::u16string_view text) {
    return !text.empty() && IsDigit(text.front()) && text.size() <= 12 &&
           std::none_of(text.begin(), text.end(), IsBlank);
}

// "33а-5": the house and its apartment after a hyphen; "33-а" stays a house with its letter.
void PutHouse(std::u16string_view text, TAddressParts& parts, bool& kvartSet) {
    const std::size_t hyphen = text.rfind(u'-');
    if (hyphen != std::u16string_view::npos && hyphen > 0 && AllDigits(text.substr(hyphen + 1)) &&
        !kvartSet) {
        parts.House = Utf8(text.substr(0, hyphen));
        parts.Kvart = Utf8(text.substr(hyphen + 1));
        kvartSet = true;
        return;
    }
    parts.House = Utf8(text);
}

}  // namespace

std::optional<std::string> StreetTypeMoved(std::string_view street) {
    const std::u16string text = Utf8ToUtf16(street);
    const std::u16string_view trimmed = Trimmed(text);
    const std::u16string lower = Lowered(trimmed);
    for (const TStreetType& type : kStreetTypes) {
        if (!std::u16string_view(lower).starts_with(type.Form))
            continue;
        std::u16string_view name = trimmed.substr(type.Form.size());
        // "ул.Ленина" and "ул. Ленина"; "улан-удэнская" is a name, not a type.
        if (!type.Form.ends_with(u'.') && (name.empty() || !IsBlank(name.front())))
            continue;
        name = Trimmed(name);
        if (name.empty())
            return std::nullopt;
        return Utf8(name) + " " + Utf8(type.Short);
    }
    return std::nullopt;
}

std::optional<TAddressParts> SplitAddress(std::string_view address) {
    bool valid = true;
    const std::u16string text = Utf8ToUtf16(address, &valid);
    if (!valid)
        return std::nullopt;
    std::vector<std::u16string_view> pieces;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t comma = std::min(text.find(u',', start), text.size());
        const std::u16string_view piece = Trimmed(std::u16string_view(text).substr(start, comma - start));
        if (!piece.empty())
            pieces.push_back(piece);
        start = comma + 1;
    }
    TAddressParts parts;
    bool streetSet = false, houseSet = false, kvartSet = false;
    for (std::u16string_view piece : pieces) {
        if (!streetSet &&
            (AfterMarker(piece, {u"г.", u"г ", u"город"}) || AllDigits(piece) || Lowered(piece) == u"россия"))
            continue;  // the town or the postal code before the street
        if (auto house = AfterMarker(piece, {u"дом", u"д.", u"д"});
            house && streetSet && !houseSet && IsHouse(*house)) {
            PutHouse(*house, parts, kvartSet);
            houseSet = true;
        } else if (auto kvart = AfterMarker(piece, {u"квартира", u"кв.", u"кв", u"оф.", u"офис"});
                   kvart && streetSet && !kvartSet && AllDigits(*kvart)) {
            parts.Kvart = Utf8(*kvart);
            kvartSet = true;
        } else if (!streetSet) {
            // "пр-т Мира 12/1": the house may end the street's piece.
            const std::size_t blank = piece.find_last_of(u" \t");
            if (blank != std::u16string_view::npos && IsHouse(piece.substr(blank + 1))) {
                PutHouse(piece.substr(blank + 1), parts, kvartSet);
                houseSet = true;
                piece = Trimmed(piece.substr(0, blank));
            }
            parts.Street = Utf8(piece);
            streetSet = true;
        } else if (!houseSet && IsHouse(piece)) {
            PutHouse(piece, parts, kvartSet);
            houseSet = true;
        } else {
            return std::nullopt;
        }
    }
    if (!streetSet || parts.Street.empty())
        return std::nullopt;
    return parts;
}
