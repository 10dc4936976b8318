#include "web/routes.h"

#include "directory/win1251.h"
#include "output/listing.h"
#include "output/shown_text.h"
#include "search/street_lines.h"
#include "web/page.h"
#include "web/string_file.h"

#include <algorithm>

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";

TResponse Json(int status, std::string body) {
    TResponse r;
    r.Status = status;
    r.ContentType = kJsonType;
    r.Body = std::move(body);
    r.Body += '\n';
    return r;
}

TResponse JsonError(int status, std::string_view message) {
    return Json(status, "{\"error\":" + JsonString(message) + "}");
}

TResponse Html(int status, std::string body) {
    TResponse r;
    r.Status = status;
    r.ContentType = kHtmlType;
    r.Body = std::move(body);
    return r;
}

// The record numbers of a page, as a table of their own.
std::vector<std::int32_t> PageOf(const TMatches& choice, std::size_t from, std::size_t count) {
    std::vector<std::int32_t> page;
    const std::int32_t total = choice.GetCount();
    for (std::size_t k = from; k < from + count && k < static_cast<std::size_t>(total); ++k)
        page.push_back(choice.Get(static_cast<std::int32_t>(k)));
    return page;
}

TResponse FindApi(TEditions& editions, const TRequest& request) {
    const std::variant<TFindRequest, std::string> parsed = ParseFindRequest(request.Params, true);
    if (const auto* message = std::get_if<std::string>(&parsed))
        return JsonError(400, *message);
    TFindRequest find = std::get<TFindRequest>(parsed);
    const std::shared_ptr<const TEdition> edition = editions.Current();
    const std::string first = "/api/v1/find?" + QueryString(find) + "&limit=" + std::to_string(find.Limit);
    if (!find.Edition.empty() && find.Edition != edition->Id())
        return Json(409, "{\"error\":" + JsonString("The directory changed: the search starts again") +
                             ",\"restart\":" + JsonString(first) + "}");
    TFindAnswer answer;
    RunFindRequest(*edition, find, answer);
    if (answer.Status != 200)
        return JsonError(answer.Status, answer.Message);
    const auto count = static_cast<std::size_t>(answer.Choice.GetCount());
    const std::vector<std::int32_t> page = PageOf(answer.Choice, find.From, find.Limit);
    const std::size_t next = find.From + page.size();
    std::string body = "{\"count\":" + std::to_string(count) + ",\"rows\":[";
    body += JsonRows(edition->Store(), TRecordNumbers(std::span<const std::int32_t>(page)));
    body += "],\"next\":";
    body += next < count ? JsonString(first + "&cursor=" + Cursor(edition->Id(), next)) : "null";
    body += ",\"edition\":" + JsonString(edition->Id()) + "}";
    return Json(200, std::move(body));
}

TResponse StreetsApi(TEditions& editions, const TRequest& request) {
    std::optional<std::string> text;
    for (const auto& [name, value] : request.Params) {
        if (name != "text")
            return JsonError(400, "Unknown parameter: give text, or nothing");
        if (text)
            return JsonError(400, "text: given twice");
        if (value.size() > kLongestValue)
            return JsonError(400, "text: longer than " + std::to_string(kLongestValue) + " bytes");
        text = value;
    }
    const std::shared_ptr<const TEdition> edition = editions.Current();
    const TStringList& streets = edition->Store().Streets();
    const std::vector<int> items = StreetsHoldingTyped(streets, text);
    std::string body = "{\"count\":" + std::to_string(items.size()) + ",\"rows\":[";
    for (std::size_t k = 0; k < items.size(); ++k) {
        body += k ? ",{\"number\":" : "{\"number\":";
        body += std::to_string(items[k] + 1);
        body += ",\"street\":" + JsonString(Win1251ToUtf8(ShownText(streets[items[k]]))) + "}";
    }
    body += "]}";
    return Json(200, std::move(body));
}

// The CSV of a whole answer, as find --format csv --header writes it, made as it is sent.
class TCsvStream : public TBodyStream {
public:
    TCsvStream(std::shared_ptr<const TEdition> edition, std::unique_ptr<TFindAnswer> answer)
        : edition_(std::move(edition)), answer_(std::move(answer)), out_(file_.File()) {
        PutHeader(out_, TListFormat::Csv);
    }
    std::size_t Read(char* to, std::size_t max) override {
        const TRecordNumbers items = answer_->Choice.Items();
        const std::span<const TAddressRecord> records = edition_->Store().Records();
        std::string& text = file_.Text();
        while (text.size() - sent_ < max && next_ < items.size()) {
            for (std::size_t end = std::min(items.size(), next_ + kRowsAStep); next_ < end; ++next_) {
                row_.Make(edition_->Store(), records[static_cast<std::size_t>(items[next_])]);
                PutRow(out_, TListFormat::Csv, row_);
            }
            out_.Flush();
            if (!out_.Good())
                return 0;
        }
        if (next_ >= items.size() && text.size() == sent_)
            out_.Flush();
        const std::size_t n = std::min(max, text.size() - sent_);
        std::copy_n(text.data() + sent_, n, to);
        sent_ += n;
        if (sent_ == text.size()) {
            text.clear();
            sent_ = 0;
        }
        return n;
    }

private:
    static constexpr std::size_t kRowsAStep = 256;
    std::shared_ptr<const TEdition> edition_;
    std::unique_ptr<TFindAnswer> answer_;
    TStringFile file_;  // before out_, which flushes into it as it goes
    TOutputBuffer out_;
    TRecordTexts row_;
    std::size_t next_ = 0;
    std::size_t sent_ = 0;
};

TResponse CsvExport(TEditions& editions, const TRequest& request) {
    const std::variant<TFindRequest, std::string> parsed = ParseFindRequest(request.Params, false);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        TResponse r;
        r.Status = 400;
        r.ContentType = "text/plain; charset=utf-8";
        r.Body = *message + "\n";
        return r;
    }
    const std::shared_ptr<const TEdition> edition = editions.Current();
    auto answer = std::make_unique<TFindAnswer>();
    RunFindRequest(*edition, std::get<TFindRequest>(parsed), *answer, TFindRows::All);
    TResponse r;
    if (answer->Status != 200) {
        r.Status = answer->Status;
        r.ContentType = "text/plain; charset=utf-8";
        r.Body = answer->Message + "\n";
        return r;
    }
    r.ContentType = "text/csv; charset=utf-8; header=present";
    r.Headers.emplace_back("Content-Disposition", "attachment; filename=\"phonebook.csv\"");
    r.Stream = std::make_unique<TCsvStream>(edition, std::move(answer));
    return r;
}

TResponse SearchAnswer(TEditions& editions, const TRequest& request) {
    const std::shared_ptr<const TEdition> edition = editions.Current();
    TPage page(*edition);
    const std::variant<TFindRequest, std::string> parsed = ParseFindRequest(request.Params, true);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        page.Message = *message;
        return Html(400, PageHtml(page));
    }
    TFindRequest find = std::get<TFindRequest>(parsed);
    find.Limit = kPageRows;
    if (!find.Edition.empty() && find.Edition != edition->Id()) {
        page.Restarted = true;
        find.From = 0;
    }
    // A page starts at a whole number of pages: a cursor made by hand shows the page it falls in,
    // and one past the end the last page.
    find.From = find.From / kPageRows * kPageRows;
    TFindAnswer asked, last;
    TFindAnswer* answer = &asked;
    RunFindRequest(*edition, find, asked);
    const auto count = static_cast<std::size_t>(std::max(0, asked.Choice.GetCount()));
    if (asked.Status == 200 && count > 0 && find.From >= count) {
        find.From = (count - 1) / kPageRows * kPageRows;
        RunFindRequest(*edition, find, last);
        answer = &last;
    }
    page.Request = &find;
    if (answer->Status != 200) {
        page.Message = answer->Message;
        return Html(answer->Status, PageHtml(page));
    }
    page.Answer = answer;
    return Html(200, PageHtml(page));
}

}  // namespace

std::string JsonString(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string JsonRows(const TDirectoryStore& store, TRecordNumbers records) {
    // One writer a thread, kept: a listing's buffer is large, and one made a request would be pages
    // mapped and unmapped a request, which every thread of the server waits for.
    struct TWriter {
        TStringFile File;  // before Out, which flushes into it
        TOutputBuffer Out{File.File()};
    };
    thread_local TWriter writer;
    TRecordTexts row;
    const std::span<const TAddressRecord> all = store.Records();
    for (const std::int32_t r : records) {
        row.Make(store, all[static_cast<std::size_t>(r)]);
        PutRow(writer.Out, TListFormat::Json, row);
    }
    writer.Out.Flush();
    // Each line is one object ending with its line feed, and a shown text holds none.
    std::string rows;
    rows.swap(writer.File.Text());
    if (!rows.empty())
        rows.pop_back();
    std::replace(rows.begin(), rows.end(), '\n', ',');
    return rows;
}

TResponse Answer(TEditions& editions, const TRequest& request) {
    const std::string& path = request.Path;
    if (path == "/api/v1/find")
        return FindApi(editions, request);
    if (path == "/api/v1/streets")
        return StreetsApi(editions, request);
    if (path == "/healthz") {
        const std::shared_ptr<const TEdition> edition = editions.Current();
        return Json(200, "{\"status\":\"ok\",\"edition\":" + JsonString(edition->Id()) +
                             ",\"records\":" + std::to_string(edition->Store().RecordCount()) + "}");
    }
    if (path == "/search")
        return SearchAnswer(editions, request);
    if (path == "/export.csv")
        return CsvExport(editions, request);
    if (path == "/") {
        const std::shared_ptr<const TEdition> edition = editions.Current();
        TPage page(*edition);
        return Html(
            request.Params.empty() ? 200 : 400,
            (page.Message = request.Params.empty() ? "" : "Unknown parameter: the search is at /search",
             PageHtml(page)));
    }
    if (path == "/style.css") {
        TResponse r;
        r.ContentType = "text/css; charset=utf-8";
        r.Body = std::string(kPageStyle);
        r.Headers.emplace_back("Cache-Control", "max-age=3600");
        return r;
    }
    TResponse r = Html(404, NotFoundHtml());
    return r;
}
