#include "format/invariants.h"

#include <cstring>

namespace {

constexpr std::size_t kShown = 5;

// One kind of broken invariant: how often it occurs and where first.
class TFinding {
public:
    explicit TFinding(std::string what, std::string where = "records")
        : what_(std::move(what)), where_(std::move(where)) {}
    void Add(std::int64_t at, const std::string& detail = {}) {
        if (first_.size() < kShown)
            first_.push_back(detail.empty() ? std::to_string(at) : std::to_string(at) + " (" + detail + ")");
        ++count_;
    }
    // Appends the finding's line to report when there is one.
    void Report(std::vector<std::string>& report) const {
        if (count_ == 0)
            return;
        std::string line = what_ + ": " + std::to_string(count_) + " (" + where_;
        for (std::size_t i = 0; i < first_.size(); ++i)
            line += (i == 0 ? " " : ", ") + first_[i];
        line += count_ > static_cast<std::int64_t>(first_.size()) ? ", ...)" : ")";
        report.push_back(std::move(line));
    }

private:
    std::string what_;
    std::string where_;
    std::vector<std::string> first_;
    std::int64_t count_ = 0;
};

}  // namespace

std::vector<std::string> RecordsFileSizeFindings(std::int64_t size) {
    constexpr auto kSize = static_cast<std::int64_t>(kRecordSize);
    if (size % kSize == 0)
        return {};
    return {std::string(kRecordsFile) + ": " + std::to_string(size) + " bytes, not a multiple of " +
            std::to_string(kSize) + " (" + std::to_string(size % kSize) +
            " bytes after the last whole record)"};
}

std::vector<std::string> RecordFindings(std::span<const TAddressRecord> records,
                                        std::optional<std::span<const char>> names,
                                        std::optional<std::int32_t> streetCount) {
    TFinding outside(std::string("name offsets outside ") + kNamesFile);
    TFinding unended(std::string("names without a NUL before the end of ") + kNamesFile);
    TFinding houses("houses without a NUL in their " + std::to_string(kHouseBytes) + " bytes");
    TFinding streets(std::string("street numbers without a line in ") + kStreetsFile);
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
    std::vector<std::string> report;
    for (const TFinding* f : {&outside, &unended, &houses, &streets})
        f->Report(report);
    return report;
}

std::string IndexSizeFinding(const char* name, std::int64_t size, std::int32_t n) {
    const std::int64_t expected = static_cast<std::int64_t>(kIndexEntrySize) * n;
    if (size == expected)
        return {};
    return std::string(name) + ": " + std::to_string(size) + " bytes, " + std::to_string(expected) +
           " expected (" + std::to_string(kIndexEntrySize) + " for each of " + std::to_string(n) +
           " records)";
}

std::vector<std::string> IndexFindings(const char* name, std::int64_t size, std::span<const std::int32_t> entries,
                                       std::int32_t n) {
    std::vector<std::string> report;
    if (std::string line = IndexSizeFinding(name, size, n); !line.empty())
        report.push_back(std::move(line));

    TFinding outside(std::string(name) + ": entries outside 0 to " + std::to_string(n - 1), "positions");
    TFinding repeated(std::string(name) + ": records repeated in the order");
    TFinding missing(std::string(name) + ": records missing from the order");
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
    for (const TFinding* f : {&outside, &repeated, &missing})
        f->Report(report);
    return report;
}
