#include "cli/commands.h"

#include "cli/directory_args.h"
#include "cli/terminal.h"
#include "directory/big_array.h"
#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/file_io.h"
#include "format/invariants.h"
#include "format/orders.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// What check reads of a directory before anything is judged.
struct TCheckInput {
    // Loaded first, so that every file checked is of the one set the store holds, whatever a build
    // does meanwhile.
    TDirectoryStore Store;
    const char* StoppedAt = nullptr;  // the file whose end could not be found: the load stopped there
    std::string Refused;              // a records file beyond the record numbers: nothing was loaded
    // The sizes of the records, names and streets files; -1 where the end cannot be found.
    std::int64_t Sizes[3] = {};
    // The streets, read here when the load stopped before them.
    TStringList Streets;
    bool NamesRead = true;
    bool StreetsRead = true;
    // An index file: its size and the entries the readers take (the first 4 x N bytes).
    struct TIndex {
        const char* Name;
        std::int64_t Size;
        TBigArray<std::int32_t> Entries;
        std::size_t Have;
    };
    std::vector<TIndex> Indexes;

    const TStringList& ShownStreets() const { return StoppedAt == kNamesFile ? Streets : Store.Streets(); }
};

constexpr const char* kReadWhole[] = {kRecordsFile, kNamesFile, kStreetsFile};

TCheckInput::TIndex ReadIndex(const TDirectorySet& set, const char* name, std::int32_t n) {
    TFileHandle file(set.OpenFile(name));
    const std::int64_t size = file.Size();
    if (size < 0)
        return {name, size, TBigArray<std::int32_t>(), 0};
    const std::int64_t expected = static_cast<std::int64_t>(kIndexEntrySize) * n;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min(std::max<std::int64_t>(size, 0), expected)) / kIndexEntrySize;
    TBigArray<std::int32_t> entries(wanted);
    const std::int64_t got = FileRead(file.Get(), entries.Data(), wanted * kIndexEntrySize);
    const std::size_t have = got > 0 ? static_cast<std::size_t>(got) / kIndexEntrySize : 0;
    return {name, size, std::move(entries), have};
}

// The five files opened before anything is judged: a file that is not there cannot be checked,
// which is an error of its own (each named as opened on stderr), not a broken directory.
bool OpenAll(const TDirectorySet& set, const std::string& dir) {
    bool opened = true;
    for (const char* name : kDataFiles) {
        TFileHandle file(set.OpenFile(name));
        if (!file.IsOpen()) {
            Message(OpenErrorMessage(dir, name, errno));
            opened = false;
        }
    }
    return opened;
}

// Reads what can be read of dir into in; false (each file named on stderr) when a file cannot be
// opened, which leaves nothing to check.
bool ReadForCheck(const std::string& dir, TCheckInput& in) {
    try {
        in.Store.LoadDirectory(dir);
    } catch (const EFOpenError& e) {
        // The store names the file as it opened it, in its folder.
        for (const char* name : kDataFiles)
            if (std::filesystem::path(e.FileName()).filename() == name)
                in.StoppedAt = name;
    } catch (const Exception& e) {
        in.Refused = ExceptionDisplayText(e.Message());
    }
    if (!OpenAll(in.Store.Set(), dir))
        return false;
    for (std::size_t i = 0; i < std::size(kReadWhole); ++i)
        in.Sizes[i] = TFileHandle(in.Store.Set().OpenFile(kReadWhole[i])).Size();
    // A file that could not be read is judged no further: the records are judged against what
    // could be read, and the files the load did not reach are read here.
    in.NamesRead = in.StoppedAt != kNamesFile;
    if (in.StoppedAt == kNamesFile) {
        try {
            in.Streets.LoadFromFile(TFileHandle(in.Store.Set().OpenFile(kStreetsFile)), kStreetsFile);
        } catch (const EFOpenError&) {
            in.StoppedAt = kStreetsFile;
        }
    }
    in.StreetsRead = in.StoppedAt != kStreetsFile;
    // Records that could not be read give the index files no count to be held to.
    if (in.StoppedAt != kRecordsFile && in.Refused.empty())
        for (const char* name : kDataFiles)
            if (IsIndexFile(name))
                in.Indexes.push_back(ReadIndex(in.Store.Set(), name, in.Store.RecordCount()));
    return true;
}

// A file whose end cannot be found (a procfs file, say) has no size to check.
bool ReportUnreadableSize(const char* name, std::int64_t size, TCheckReport& report) {
    if (size >= 0)
        return false;
    report.Line(std::string(name) + ": cannot be read: its end cannot be found");
    return true;
}

TCheckReport Judge(const TCheckInput& in) {
    TCheckReport report;
    for (std::size_t i = 0; i < std::size(kReadWhole); ++i)
        if (!ReportUnreadableSize(kReadWhole[i], in.Sizes[i], report) && kReadWhole[i] == kRecordsFile)
            RecordsFileSizeFindings(in.Sizes[i], report);
    if (!in.Refused.empty())
        report.Line(in.Refused);
    RecordFindings(in.Store.Records(), in.NamesRead ? std::optional(in.Store.Names()) : std::nullopt,
                   in.StreetsRead ? std::optional(in.ShownStreets().Count()) : std::nullopt, report);
    for (const TCheckInput::TIndex& index : in.Indexes)
        if (!ReportUnreadableSize(index.Name, index.Size, report))
            IndexFindings(index.Name, index.Size, index.Entries.Span().first(index.Have),
                          in.Store.RecordCount(), report);
    return report;
}

int RunCheck(const std::string& dir) {
    if (!CheckDirArgument(dir))
        return 2;
    TCheckInput in;
    if (!ReadForCheck(dir, in))
        return 2;
    const std::vector<std::string> lines = Judge(in).Lines();
    for (const std::string& line : lines)
        Say(line);
    const auto problems = lines.size();
    Say(std::string(problems == 0 ? "sound" : "broken") + ": " + std::to_string(in.Store.RecordCount()) +
        " records, " + std::to_string(in.ShownStreets().Count()) + " streets, " +
        std::to_string(in.Store.Names().size()) + " bytes of names; " + std::to_string(problems) +
        " kind(s) of problem");
    return problems == 0 ? 0 : 1;
}

}  // namespace

void AddCheckCommand(CLI::App& app, TRunCommand& run) {
    auto dir = std::make_shared<std::string>();
    CLI::App* check = app.add_subcommand("check", "Check that a directory's five data files fit together");
    check->add_option("DIR", *dir, "Folder of the five data files")->required();
    check->callback([dir, &run] { run = [dir] { return RunCheck(*dir); }; });
}
