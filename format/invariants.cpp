#include "format/invariants.h"

#include <cstring>

namespace {

constexpr std::size_t kShown = 5;

}  // namespace

void TCheckReport::TKind::Add(std::int64_t at, const std::string& detail) {
    if (first_.size() < kShown)
        first_.push_back(detail.empty() ? std::to_string(at) : std::to_string(at) + " (" + detail + ")");
    ++count_;
}

std::optional<std::string> TCheckReport::TKind::Line() const {
    if (count_ == 0)
        return std::nullopt;
    if (ownLine_)
        return what_;
    std::string line = what_ + ": " + std::to_string(count_) + " (" + where_;
    for (std::size_t i = 0; i < first_.size(); ++i)
        line += (i == 0 ? " " : ", ") + first_[i];
    line += count_ > static_cast<std::int64_t>(first_.size()) ? ", ...)" : ")";
    return line;
}

TCheckReport::TKind& TCheckReport::Kind(std::string what, std::string where) {
    return kinds_.emplace_back(std::move(what), std::move(where));
}

void TCheckReport::Line(std::string line) {
    TKind& kind = kinds_.emplace_back(std::move(line), std::string());
    kind.ownLine_ = true;
    kind.count_ = 1;
}

std::vector<std::string> TCheckReport::Lines() const {
    std::vector<std::string> lines;
    for (const TKind& kind : kinds_)
        if (std::optional<std::string> line = kind.Line())
            lines.push_back(std::move(*line));
    return lines;
}

void RecordsFileSizeFindings(std::int64_t size, TCheckReport& report) {
    constexpr auto kSize = static_cast<std::int64_t>(kRecordSize);
    if (size % kSize == 0)
        return;
    report.Line(std::string(kRecordsFile) + ": " + std::to_string(size) + " bytes, not a multiple of " +
                std::to_string(kSize) + " (" + std::to_string(size % kSize) +
                " bytes after the last whole record)");
}

void RecordFindings(std::span<const TAddressRecord> records, std::optional<std::span<const char>> names,
                    std::optional<std::int32_t> streetCount, TCheckReport& report) {
    TCheckReport::TKind& outside = report.Kind(std::string("name offsets outside ") + kNamesFile);
    TCheckReport::TKind& unended =
        report.Kind(std::string("names without a NUL before the end of ") + kNamesFile);
    TCheckReport::TKind& houses =
        report.Kind("houses without a NUL in their " + std::to_string(kHouseBytes) + " bytes");
    TCheckReport::TKind& streets =
        report.Kind(std::string("street numbers without a line in ") + kStreetsFile);
    for (std::size_t n = 0; n < records.size(); ++n) {
        const TAddressRecord& r = records[n];
        const auto at = static_cast<std::int64_t>(n);
        if (names && (r.NameOffset < 0 || static_cast<std::size_t>(r.NameOffset) >= names->size()))
            outside.Add(at, "offset " + std::to_string(r.NameOffset));
        else if (names && !std::memchr(names->data() + r.NameOffset, '\0',
                                       names->size() - static_cast<std::size_t>(r.NameOffset)))
            unended.Add(at, "offset " + std::to_string(r.NameOffset));
        if (!std::memchr(r.House, '\0', kHouseBytes))
            houses.Add(at);
        if (streetCount && (r.Street < 1 || r.Street > *streetCount))
            streets.Add(at, "street " + std::to_string(r.Street));
    }
}

std::string IndexSizeFinding(const char* name, std::int64_t size, std::int32_t n) {
    const std::int64_t expected = static_cast<std::int64_t>(kIndexEntrySize) * n;
    if (size == expected)
        return {};
    return std::string(name) + ": " + std::to_string(size) + " bytes, " + std::to_string(expected) +
           " expected (" + std::to_string(kIndexEntrySize) + " for each of " + std::to_string(n) +
           " records)";
}

void IndexFindings(const char* name, std::int64_t size, std::span<const std::int32_t> entries, std::int32_t n,
                   TCheckReport& report) {
    if (std::string line = IndexSizeFinding(name, size, n); !line.empty())
        report.Line(std::move(line));

    TCheckReport::TKind& outside =
        report.Kind(std::string(name) + ": entries outside 0 to " + std::to_string(n - 1), "positions");
    TCheckReport::TKind& repeated = report.Kind(std::string(name) + ": records repeated in the order");
    TCheckReport::TKind& missing = report.Kind(std::string(name) + ": records missing from the order");
    // How often each record occurs, stopped at two: enough to tell missing, once and repeated
    // apart, and a byte a record does not wrap however often an order names it.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::int32_t r = entries[i];
        if (r < 0 || r >= n) {
            outside.Add(static_cast<std::int64_t>(i), "entry " + std::to_string(r));
            continue;
        }
        std::uint8_t& times = seen[static_cast<std::size_t>(r)];
        if (times < 2 && ++times == 2)
            repeated.Add(r);
    }
    for (std::size_t r = 0; r < seen.size(); ++r)
        if (!seen[r])
            missing.Add(static_cast<std::int64_t>(r));
}
