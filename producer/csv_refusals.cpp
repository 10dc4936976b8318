#include "producer/csv_refusals.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

namespace {

// The columns as a refusal's summary names them, with their article.
constexpr std::string_view kColumnWords[kColumnCount] = {"a phone", "a name",       "a street",
                                                         "a house", "an apartment", "an index"};

// The lines a kind shows at most, before the line that sums up the rest.
constexpr std::size_t kMostExamples = 10;
// The line numbers of the rest that the last line of a kind gives.
constexpr std::size_t kRestLineNumbers = 10;
// All the lines the refusals take at most; the messages before them stay well under 100 in all.
constexpr std::size_t kMostLines = 85;

std::string_view ColumnWord(int column) {
    return column >= 0 && column < kColumnCount ? kColumnWords[column] : "a field";
}

// The kind's summary after "N lines ", or empty for a kind said line by line only.
std::string KindPhrase(int column, TCsvReason reason) {
    const std::string word(ColumnWord(column));
    switch (reason) {
    case TCsvReason::Header:
    case TCsvReason::Unclosed:
    case TCsvReason::NamesTooLarge:
    case TCsvReason::Cut: return {};
    case TCsvReason::Quoting: return "have broken quoting";
    case TCsvReason::FieldCount: return "have another number of fields than the header line";
    case TCsvReason::NotNumber: return "have " + word + " that is not a number";
    case TCsvReason::Extension: return "have a phone with an extension";
    case TCsvReason::CountryCode: return "have a phone with its country code";
    case TCsvReason::TooLarge:
        return "have a phone larger than 2147483647, the largest the file format holds";
    case TCsvReason::OutOfRange:
    case TCsvReason::LongIndex:
        return "have " + word + " beyond -32768 to 32767, the range the file format holds";
    case TCsvReason::Nul: return "have " + word + " that holds a NUL";
    case TCsvReason::LineBreak: return "have a street that holds a line break";
    case TCsvReason::NotWin1251: return "have " + word + " with a character Windows-1251 cannot hold";
    case TCsvReason::NotUtf8: return "have " + word + " that is not valid UTF-8";
    case TCsvReason::TooLong: return "have a house longer than 9 bytes, the most the file format holds";
    case TCsvReason::TooManyStreets: return "have a street beyond the 32767 streets the file format holds";
    case TCsvReason::NotSplit:
        return "have an address that does not split into a street, a house and an apartment";
    }
    return {};
}

// The digits of a phone as written that a signed 32-bit number holds at most, keeping the last.
int DigitsThatFit(std::string_view phone) {
    std::string digits;
    for (char c : phone)
        if (c >= '0' && c <= '9')
            digits += c;
    while (digits.size() > 1 && digits.front() == '0')
        digits.erase(0, 1);
    std::size_t fit = std::min<std::size_t>(digits.size(), 10);
    while (fit > 0) {
        std::int64_t value = 0;
        for (char c : std::string_view(digits).substr(digits.size() - fit))
            value = value * 10 + (c - '0');
        if (value <= std::numeric_limits<std::int32_t>::max())
            break;
        --fit;
    }
    return static_cast<int>(fit);
}

std::string Joined(std::string_view a, std::string_view b) {
    return b.empty() ? std::string(a) : std::string(a) + "; " + std::string(b);
}

}  // namespace

std::string CsvWayOut(const TCsvError& error) {
    switch (error.Reason) {
    case TCsvReason::Quoting:
        return "a field that holds a quote is quoted whole, its quotes doubled (\"say \"\"hi\"\"\")";
    case TCsvReason::Unclosed:
        return "close the quote, or double a quote inside the field; a file cut short is written again whole";
    case TCsvReason::FieldCount:
        return "a field that holds the delimiter is quoted whole, or --delimiter names the one the file uses";
    case TCsvReason::Extension: return "write the number alone (the name may hold the extension)";
    case TCsvReason::CountryCode:
    case TCsvReason::TooLarge: {
        const int fit = DigitsThatFit(error.Example);
        std::string way = "--phone-digits N keeps the last N digits (5 to 10), such as 7 for a city number";
        if (fit >= 5 && fit < 10)
            way += "; this one's last " + std::to_string(fit) + " fit";
        return way;
    }
    case TCsvReason::LongIndex: return "--index-digits 4 keeps the last 4 digits of a longer one";
    case TCsvReason::NotWin1251: return "write it with letters Windows-1251 holds";
    case TCsvReason::NotUtf8:
        if (error.Column == kNoColumn)
            return "mend those places (or a Windows-1251 file is read with --encoding cp1251)";
        return "a Windows-1251 file is read with --encoding cp1251, or with no --encoding";
    case TCsvReason::Cut: return "write the file again whole";
    case TCsvReason::NotSplit:
        return "write it as \"ул. Ленина, д. 33а, кв. 5\", or give the street, the house and the apartment "
               "columns of their own";
    case TCsvReason::LineBreak: return "write the street on one line";
    default: return {};
    }
}

std::vector<std::string> SummedUpRefusals(std::vector<TCsvError> errors, std::string_view shownName) {
    std::stable_sort(errors.begin(), errors.end(),
                     [](const TCsvError& a, const TCsvError& b) { return a.Line < b.Line; });
    std::int64_t lines = 0;
    for (std::size_t i = 0; i < errors.size(); ++i)
        lines += i == 0 || errors[i].Line != errors[i - 1].Line;

    // The kinds in the order of their first line, each with its errors in line order.
    std::vector<std::vector<const TCsvError*>> kinds;
    std::map<std::pair<int, TCsvReason>, std::size_t> kindOf;
    for (const TCsvError& e : errors) {
        const auto [at, added] = kindOf.emplace(std::pair(e.Column, e.Reason), kinds.size());
        if (added)
            kinds.emplace_back();
        kinds[at->second].push_back(&e);
    }

    const std::string name(shownName);
    auto lineText = [&](const TCsvError& e) { return name + ":" + std::to_string(e.Line) + ": "; };
    const std::size_t budget = kMostLines / std::max<std::size_t>(kinds.size(), 1);
    const std::size_t examples = std::clamp<std::size_t>(budget > 2 ? budget - 2 : 1, 1, kMostExamples);

    std::vector<std::string> out;
    std::size_t told = 0;  // kinds said
    for (const std::vector<const TCsvError*>& kind : kinds) {
        if (out.size() + 3 > kMostLines)
            break;
        ++told;
        const TCsvError& first = *kind.front();
        if (kind.size() == 1) {
            out.push_back(lineText(first) + Joined(first.Message, CsvWayOut(first)));
            continue;
        }
        const std::string phrase = KindPhrase(first.Column, first.Reason);
        const std::string wayOut = CsvWayOut(first);
        if (!phrase.empty()) {
            std::string sum = name + ": " + std::to_string(kind.size()) + " lines " + phrase + " (such as ";
            if (!first.Example.empty())
                sum += "\"" + first.Example + "\" at ";
            sum += "line " + std::to_string(first.Line) + ")";
            out.push_back(wayOut.empty() ? sum : sum + ": " + wayOut);
        }
        const std::size_t shown = std::min(kind.size(), examples);
        for (std::size_t i = 0; i < shown; ++i)
            out.push_back(lineText(*kind[i]) + (phrase.empty() ? Joined(kind[i]->Message, CsvWayOut(*kind[i]))
                                                               : kind[i]->Message));
        if (kind.size() > shown) {
            std::string rest =
                name + ": " + std::to_string(kind.size() - shown) + " more like these, at line";
            rest += kind.size() - shown > 1 ? "s " : " ";
            for (std::size_t i = shown; i < kind.size() && i < shown + kRestLineNumbers; ++i)
                rest += (i == shown ? "" : ", ") + std::to_string(kind[i]->Line);
            if (kind.size() > shown + kRestLineNumbers)
                rest += ", ...";
            out.push_back(rest);
        }
    }
    if (told < kinds.size()) {
        std::size_t more = 0;
        for (std::size_t k = told; k < kinds.size(); ++k)
            more += kinds[k].size();
        out.push_back(name + ": " + std::to_string(more) + " more refusals of " +
                      std::to_string(kinds.size() - told) + " other kinds, the first at line " +
                      std::to_string(kinds[told].front()->Line));
    }
    out.push_back(std::to_string(lines) + " line(s) cannot be stored; nothing was written.");
    return out;
}
