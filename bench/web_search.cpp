// The search of phonebook-web's API alone, in one process, on one thread: what a request costs
// before HTTP and the rows' text, which the server's rate is set beside (scripts/bench-web.sh). It
// is the server's own call, the count and the page's record numbers of the query's first page.
//
//   phonebook_web_search DIR QUERY [REPEAT]    QUERY as the API takes it, such as name=%D0%98
#include "bench/bench_util.h"
#include "web/edition.h"
#include "web/find_request.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string Decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: phonebook_web_search DIR QUERY [REPEAT]\n");
        return 2;
    }
    const int repeat = argc > 3 ? std::atoi(argv[3]) : 15;
    TParams params;
    const std::string query = argv[2];
    for (std::size_t start = 0; start <= query.size();) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const std::size_t eq = pair.find('=');
        params.emplace_back(Decoded(pair.substr(0, eq)),
                            eq == std::string::npos ? "" : Decoded(pair.substr(eq + 1)));
        start = end + 1;
    }
    const auto parsed = ParseFindRequest(params, true);
    if (const auto* message = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 2;
    }
    const TEdition edition(argv[1], "");
    std::vector<double> times;
    std::int32_t count = 0;
    for (int i = 0; i < repeat + 1; ++i) {
        TFindAnswer answer;
        const double ms = TimeMs([&] { RunFindRequest(edition, std::get<TFindRequest>(parsed), answer); });
        count = answer.Choice.GetCount();
        if (i > 0)  // the first run brings the pages in
            times.push_back(ms);
    }
    // The median search in ms, the matches, the hardware threads the rate it allows is made of, and
    // the bytes of the name search's runs beside the orders.
    std::printf("%.4f %d %u %zu\n", Median(times), count, std::max(1u, std::thread::hardware_concurrency()),
                edition.NameRunsBytes());
    return 0;
}
