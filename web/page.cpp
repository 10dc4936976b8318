#include "web/page.h"

#include "directory/win1251.h"
#include "format/columns.h"
#include "format/orders.h"
#include "format/phone_digits.h"
#include "output/record_text.h"
#include "output/shown_text.h"

#include <algorithm>

namespace {

constexpr std::string_view kTitle = "Телефоны города Гранитска";

// The sort menu's captions, the order each stands for, and its name in a query.
struct TOrderChoice {
    std::string_view Value;
    std::string_view Caption;
};
constexpr TOrderChoice kOrderCaptions[] = {
    {"phone", "По номеру телефона"},
    {"name", "По имени, организации"},
    {"address", "По адресу"},
};

std::string Shown(std::string_view win1251) { return HtmlEscaped(Win1251ToUtf8(ShownText(win1251))); }

std::string OrderValue(const TFindRequest* r) {
    if (!r || !r->Order)
        return "phone";
    return std::string(OrderOf(*r->Order)->Name);
}

void PutOrderField(std::string& h, const std::string& id, const TFindRequest* r) {
    const std::string chosen = OrderValue(r);
    h += "<p class=\"field\"><label for=\"" + id + "\">Сортировка</label>\n<select id=\"" + id +
         "\" name=\"order\">";
    for (const TOrderChoice& o : kOrderCaptions) {
        h += "<option value=\"";
        h += o.Value;
        h += o.Value == chosen ? "\" selected>" : "\">";
        h += o.Caption;
        h += "</option>";
    }
    h += "</select></p>\n";
}

// The length of the valid UTF-8 character at the start of text, 0 when it is not one.
std::size_t Utf8Length(std::string_view text) {
    const auto b = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    std::size_t n = 0;
    if (lead < 0x80)
        n = 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    if (n == 0 || text.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    // No overlong form, no surrogate, nothing above U+10FFFF.
    if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) || (lead == 0xF0 && b(1) < 0x90) ||
        (lead == 0xF4 && b(1) > 0x8F))
        return 0;
    return n;
}

// Typed text shown back in its field: what is not UTF-8 becomes the replacement character.
std::string TypedShown(std::string_view text) {
    std::string valid;
    while (!text.empty()) {
        const std::size_t n = Utf8Length(text);
        valid += n ? text.substr(0, n) : std::string_view("\uFFFD");
        text.remove_prefix(n ? n : 1);
    }
    return HtmlEscaped(valid);
}

std::string Value(const std::optional<std::string>& text) { return text ? TypedShown(*text) : std::string(); }

void PutForms(std::string& h, const TPage& page) {
    const TFindRequest* r = page.Request;
    const TFindQuery* q = r ? &r->Query : nullptr;

    h +=
        "<section class=\"form\" aria-labelledby=\"by-name\">\n<h2 id=\"by-name\">Имя, организация</h2>\n"
        "<form method=\"get\" action=\"/search\">\n"
        "<p class=\"field\"><label for=\"name\">Имя, организация</label>\n"
        "<input id=\"name\" name=\"name\" type=\"search\" autocomplete=\"off\" autocapitalize=\"characters\" "
        "aria-describedby=\"name-hint\" value=\"" +
        Value(q ? q->Name : std::nullopt) +
        "\">\n<span class=\"hint\" id=\"name-hint\">не зависит от регистра</span></p>\n";
    PutOrderField(h, "name-order", r);
    h += "<p><button type=\"submit\">Искать</button></p>\n</form>\n</section>\n";

    h += "<section class=\"form\" aria-labelledby=\"by-address\">\n<h2 id=\"by-address\">Адрес</h2>\n"
         "<form method=\"get\" action=\"/search\">\n"
         "<p class=\"field\"><label for=\"street\">Улица</label>\n<select id=\"street\" "
         "name=\"street_number\">";
    const TStringList& streets = page.Edition.Store().Streets();
    const std::int32_t chosen = q && q->StreetNumber ? *q->StreetNumber : 1;
    for (int i = 0; i < streets.Count(); ++i) {
        h += "<option value=\"" + std::to_string(i + 1) + (i + 1 == chosen ? "\" selected>" : "\">");
        h += Shown(streets[i]);
        h += "</option>";
    }
    h += "</select></p>\n"
         "<p class=\"field\"><label for=\"house\">Дом</label>\n"
         "<input id=\"house\" name=\"house\" autocomplete=\"off\" autocapitalize=\"characters\" "
         "aria-describedby=\"house-hint\" value=\"" +
         Value(q ? q->House : std::nullopt) +
         "\">\n<span class=\"hint\" id=\"house-hint\">с буквой -  33-А</span></p>\n"
         "<p class=\"field\"><label for=\"kvart\">Кварт.</label>\n"
         "<input id=\"kvart\" name=\"kvart\" inputmode=\"numeric\" autocomplete=\"off\" value=\"" +
         Value(q ? q->Kvart : std::nullopt) + "\"></p>\n";
    PutOrderField(h, "address-order", r);
    h += "<p><button type=\"submit\">Искать</button></p>\n</form>\n</section>\n";

    const std::string zero = PhoneMask(page.Edition.PhoneDigits());
    h += "<section class=\"form\" aria-labelledby=\"by-phone\">\n<h2 id=\"by-phone\">Телефон</h2>\n"
         "<form method=\"get\" action=\"/search\">\n"
         "<p class=\"field\"><label for=\"phone\">Телефон</label>\n"
         "<input id=\"phone\" name=\"phone\" inputmode=\"numeric\" autocomplete=\"off\" "
         "aria-describedby=\"phone-hint\" "
         "value=\"" +
         (q && q->Phone ? TypedShown(*q->Phone) : zero) + "\">\n<span class=\"hint\" id=\"phone-hint\">" +
         zero + " — весь справочник</span></p>\n";
    PutOrderField(h, "phone-order", r);
    h += "<p><button type=\"submit\">Искать</button></p>\n</form>\n</section>\n";
}

std::string PageLink(const TPage& page, std::size_t from) {
    return "/search?" + HtmlEscaped(QueryString(*page.Request)) +
           "&amp;cursor=" + HtmlEscaped(Cursor(page.Edition.Id(), from));
}

void PutAnswer(std::string& h, const TPage& page) {
    h += "<section class=\"answer\" aria-labelledby=\"answer\">\n";
    if (page.Restarted)
        h += "<p class=\"notice\" role=\"status\">Справочник обновился: поиск начат сначала.</p>\n";
    if (!page.Message.empty() || !page.Answer) {
        h += "<h2 id=\"answer\">Ошибка в запросе</h2>\n<p class=\"error\" role=\"alert\">";
        std::string message = HtmlEscaped(page.Message);
        for (std::size_t at = 0; (at = message.find('\n', at)) != std::string::npos;)
            message.replace(at, 1, "<br>");
        h += message + "</p>\n</section>\n";
        return;
    }
    const TMatches& choice = page.Answer->Choice;
    const auto count = static_cast<std::size_t>(choice.GetCount());
    if (count == 0) {
        h += "<h2 id=\"answer\">Найдено записей: 0</h2>\n<p role=\"status\">Записей с такими данными не "
             "найдено</p>\n"
             "</section>\n";
        return;
    }
    const std::size_t from = std::min(page.Request->From, count - 1) / kPageRows * kPageRows;
    const std::size_t to = std::min(count, from + kPageRows);
    h += "<h2 id=\"answer\">Найдено записей: " + std::to_string(count) + "</h2>\n";
    h += "<p role=\"status\">Записи с " + std::to_string(from + 1) + " по " + std::to_string(to) + "</p>\n";
    h += "<div class=\"grid\" role=\"region\" aria-label=\"Записи ответа\" "
         "tabindex=\"0\">\n<table>\n<thead><tr>";
    for (const TColumnTraits& column : kColumns) {
        h += "<th scope=\"col\">";
        h += column.Title;
        h += "</th>";
    }
    h += "</tr></thead>\n<tbody>\n";
    const TDirectoryStore& store = page.Edition.Store();
    TRecordTexts row;
    for (std::size_t k = from; k < to; ++k) {
        row.Make(store, store.Records()[static_cast<std::size_t>(choice.Get(static_cast<std::int32_t>(k)))]);
        h += "<tr>";
        for (int c = 0; c < kColumnCount; ++c) {
            h += c == 0 || c >= 4 ? "<td class=\"n\">" : "<td>";
            h += Shown(row[c]);
            h += "</td>";
        }
        h += "</tr>\n";
    }
    h += "</tbody>\n</table>\n</div>\n<nav aria-label=\"Страницы ответа\"><ul>";
    if (from > 0)
        h += "<li><a rel=\"prev\" href=\"" + PageLink(page, from - kPageRows) + "\">Предыдущие " +
             std::to_string(kPageRows) + "</a></li>";
    if (to < count)
        h += "<li><a rel=\"next\" href=\"" + PageLink(page, to) + "\">Следующие " +
             std::to_string(std::min(kPageRows, count - to)) + "</a></li>";
    h += "<li><a href=\"/export.csv?" + HtmlEscaped(QueryString(*page.Request)) +
         "\" download>Весь ответ в CSV</a></li></ul></nav>\n</section>\n";
}

std::string Head(std::string_view title) {
    return "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           std::string(title) + "</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n</head>\n<body>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += static_cast<unsigned char>(c) < 32 && c != '\n' ? ' ' : c;
        }
    }
    return out;
}

std::string PageHtml(const TPage& page) {
    std::string title(kTitle);
    if (page.Answer)
        title = "Найдено записей: " + std::to_string(page.Answer->Choice.GetCount()) + " — " + title;
    else if (!page.Message.empty())
        title = "Ошибка в запросе — " + title;
    std::string h = Head(title);
    h += "<header><h1>";
    h += kTitle;
    h += "</h1></header>\n<main>\n";
    // An answer comes first, where a phone's screen shows it without scrolling past the forms,
    // which follow to search again.
    if (page.Request || !page.Message.empty())
        PutAnswer(h, page);
    h += "<div class=\"forms\">\n";
    PutForms(h, page);
    h += "</div>\n</main>\n</body>\n</html>\n";
    return h;
}

std::string NotFoundHtml() {
    std::string h = Head("Страница не найдена");
    h += "<main>\n<h1>Страница не найдена</h1>\n<p><a href=\"/\">Поиск в "
         "справочнике</a></p>\n</main>\n</body>\n"
         "</html>\n";
    return h;
}

const std::string_view kPageStyle =
    R"(html { font-family: "DejaVu Sans", sans-serif; color: #1a1a1a; background: #fff; }
body { margin: 0 auto; padding: 0 1rem 2rem; max-width: 72rem; line-height: 1.4; }
h1 { font-size: 1.5rem; margin: 1rem 0; }
h2 { font-size: 1.15rem; margin: 0 0 .5rem; }
.forms { display: flex; flex-wrap: wrap; gap: 1rem; }
.form { flex: 1 1 18rem; border: 1px solid #767676; border-radius: 4px; padding: .75rem; }
.field { display: flex; flex-wrap: wrap; align-items: baseline; gap: .25rem .5rem; margin: .5rem 0; }
.field label { min-width: 9rem; font-weight: bold; }
.field input, .field select { font: inherit; padding: .3rem; border: 1px solid #595959; min-width: 0; max-width: 100%; }
.field select { width: 100%; }
.hint { color: #4a4a4a; font-size: .9rem; }
button { font: inherit; font-weight: bold; padding: .4rem 1.2rem; color: #fff; background: #1f4e8c; border: 0; border-radius: 4px; }
:focus-visible { outline: 3px solid #b35900; outline-offset: 2px; }
.answer { margin-bottom: 1.5rem; }
.error { color: #a40000; font-weight: bold; }
.notice { background: #fff4ce; padding: .5rem; }
.grid { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #a0a0a0; padding: .2rem .4rem; text-align: left; vertical-align: top; }
th { background: #e8e8e8; }
td.n { text-align: right; white-space: nowrap; }
nav ul { list-style: none; padding: 0; display: flex; flex-wrap: wrap; gap: 1rem; }
a { color: #0645ad; }
@media (max-width: 40rem) { .field label { min-width: 100%; } th, td { font-size: .9rem; } }
)";
