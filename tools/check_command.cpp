#include "tools/commands.h"

#include "directory/big_array.h"
#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/file_io.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kShown = 5;

// One kind of broken invariant: how often it occurs and where first.
class TFinding {
public:
    explicit TFinding(std::string what, std::string where = "records")
        : what_(std::move(what)), where_(std::move(where)) {}
    void Add(std::int64_t at, std::string detail = {}) {
        if (first_.size() < kShown)
            first_.push_back(detail.empty() ? std::to_string(at) : std::to_string(at) + " (" + detail + ")");
        ++count_;
    }
    // Prints the finding when there is one; true when there was.
    bool Report() const {
        if (count_ == 0)
            return false;
        std::printf("%s: %lld (%s", what_.c_str(), static_cast<long long>(count_), where_.c_str());
        for (std::size_t i = 0; i < first_.size(); ++i)
            std::printf("%s %s", i == 0 ? "" : ",", first_[i].c_str());
        std::printf("%s)\n", count_ > static_cast<std::int64_t>(first_.size()) ? ", ..." : "");
        return true;
    }

private:
    std::string what_;
    std::string where_;
    std::vector<std::string> first_;
    std::int64_t count_ = 0;
};

std::string PathIn(const std::string& dir, const char* name) {
    return (std::filesystem::path(dir) / name).string();
}

// A file whose end cannot be found (a procfs file, say) has no size to check.
bool ReportUnreadableSize(const char* name, std::int64_t size) {
    if (size >= 0)
        return false;
    std::printf("%s: cannot be read: its end cannot be found\n", name);
    return true;
}

int CheckRecords(const TDirectoryStore& store) {
    TFinding outside("name offsets outside Address.dbn");
    TFinding unended("names without a NUL before the end of Address.dbn");
    TFinding houses("houses without a NUL in their 10 bytes");
    TFinding streets("street numbers without a line in Address.dbs");
    std::span<const char> names = store.Names();
    std::span<const TAddressRecord> records = store.Records();
    const std::int32_t streetCount = store.Streets().Count();
    for (std::size_t n = 0; n < records.size(); ++n) {
        const TAddressRecord& r = records[n];
        const auto at = static_cast<std::int64_t>(n);
        if (r.NameOffset < 0 || static_cast<std::size_t>(r.NameOffset) >= names.size())
            outside.Add(at, "offset " + std::to_string(r.NameOffset));
        else if (!std::memchr(names.data() + r.NameOffset, '\0',
                              names.size() - static_cast<std::size_t>(r.NameOffset)))
            unended.Add(at, "offset " + std::to_string(r.NameOffset));
        if (!std::memchr(r.House, '\0', sizeof r.House))
            houses.Add(at);
        if (r.Street < 1 || r.Street > streetCount)
            streets.Add(at, "street " + std::to_string(r.Street));
    }
    return outside.Report() + unended.Report() + houses.Report() + streets.Report();
}

// An index file: its size, then the entries the readers take (the first 4 x N bytes).
int CheckIndex(const std::string& dir, const char* name, std::int32_t n) {
    TFileHandle file(PathIn(dir, name), fmOpenRead);
    if (!file.IsOpen()) {
        std::printf("%s: cannot be opened\n", name);
        return 1;
    }
    int problems = 0;
    const std::int64_t size = file.Size();
    const std::int64_t expected = std::int64_t{4} * n;
    if (ReportUnreadableSize(name, size))
        return 1;
    if (size != expected) {
        std::printf("%s: %lld bytes, %lld expected (4 for each of %d records)\n", name,
                    static_cast<long long>(size), static_cast<long long>(expected), n);
        ++problems;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min(std::max<std::int64_t>(size, 0), expected)) / 4;
    TBigArray<std::int32_t> entries(wanted);
    std::int64_t got = FileRead(file.Get(), entries.Data(), wanted * 4);
    const std::size_t have = got > 0 ? static_cast<std::size_t>(got) / 4 : 0;

    TFinding outside(std::string(name) + ": entries outside 0 to " + std::to_string(n - 1), "positions");
    TFinding repeated(std::string(name) + ": records repeated in the order");
    TFinding missing(std::string(name) + ": records missing from the order");
    // How often each record occurs, stopped at two: enough to tell missing, once and repeated
    // apart, and a byte a record does not wrap however often an order names it.
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < have; ++i) {
        std::int32_t r = entries[i];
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
    return problems + outside.Report() + repeated.Report() + missing.Report();
}

}  // namespace

int RunCheck(const std::string& dir) {
    int problems = 0;
    for (const char* name : {kRecordsFile, kNamesFile, kStreetsFile}) {
        TFileHandle file(PathIn(dir, name), fmOpenRead);
        if (!file.IsOpen()) {
            std::printf("%s: cannot be opened\n", name);
            ++problems;
        } else if (ReportUnreadableSize(name, file.Size())) {
            ++problems;
        } else if (name == kRecordsFile && file.Size() % 24 != 0) {
            std::printf("%s: %lld bytes, not a multiple of 24 (%lld bytes after the last whole record)\n",
                        name, static_cast<long long>(file.Size()), static_cast<long long>(file.Size() % 24));
            ++problems;
        }
    }
    TDirectoryStore store;
    try {
        store.LoadDirectory(dir);
    } catch (const EFOpenError&) {
        // Already reported above; what loaded is checked.
    } catch (const Exception& e) {
        // A records file beyond the record numbers: nothing was loaded.
        std::printf("%s\n", ExceptionDisplayText(e.Message()).c_str());
        ++problems;
    }
    problems += CheckRecords(store);
    problems += CheckIndex(dir, kAddressIndexFile, store.RecordCount());
    problems += CheckIndex(dir, kNameIndexFile, store.RecordCount());
    std::printf("%s: %d records, %d streets, %zu bytes of names; %d kind(s) of problem\n",
                problems == 0 ? "sound" : "broken", store.RecordCount(), store.Streets().Count(),
                store.Names().size(), problems);
    return problems == 0 ? 0 : 1;
}
