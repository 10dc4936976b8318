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

// A file whose end cannot be found (a procfs file, say) has no size to check.
bool ReportUnreadableSize(const char* name, std::int64_t size, std::vector<std::string>& report) {
    if (size >= 0)
        return false;
    report.push_back(std::string(name) + ": cannot be read: its end cannot be found");
    return true;
}

// An index file: its size, then the entries the readers take (the first 4 x N bytes).
void CheckIndex(const TDirectorySet& set, const char* name, std::int32_t n,
                std::vector<std::string>& report) {
    TFileHandle file(set.OpenFile(name));
    const std::int64_t size = file.Size();
    if (ReportUnreadableSize(name, size, report))
        return;
    const std::int64_t expected = static_cast<std::int64_t>(kIndexEntrySize) * n;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min(std::max<std::int64_t>(size, 0), expected)) / kIndexEntrySize;
    TBigArray<std::int32_t> entries(wanted);
    const std::int64_t got = FileRead(file.Get(), entries.Data(), wanted * kIndexEntrySize);
    const std::size_t have = got > 0 ? static_cast<std::size_t>(got) / kIndexEntrySize : 0;
    for (std::string& line : IndexFindings(name, size, entries.Span().first(have), n))
        report.push_back(std::move(line));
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

int RunCheck(const std::string& dir) {
    if (!CheckDirArgument(dir))
        return 2;
    // Loaded first, so that every file checked is of the one set the store holds, whatever a build
    // does meanwhile.
    TDirectoryStore store;
    const char* stoppedAt = nullptr;  // the file whose end could not be found: the load stopped there
    std::string refused;
    try {
        store.LoadDirectory(dir);
    } catch (const EFOpenError& e) {
        // The store names the file as it opened it, in its folder.
        for (const char* name : kDataFiles)
            if (std::filesystem::path(e.FileName()).filename() == name)
                stoppedAt = name;
    } catch (const Exception& e) {
        // A records file beyond the record numbers: nothing was loaded.
        refused = ExceptionDisplayText(e.Message());
    }
    if (!OpenAll(store.Set(), dir))
        return 2;
    std::vector<std::string> report;
    for (const char* name : {kRecordsFile, kNamesFile, kStreetsFile}) {
        TFileHandle file(store.Set().OpenFile(name));
        if (!ReportUnreadableSize(name, file.Size(), report) && name == kRecordsFile)
            for (std::string& line : RecordsFileSizeFindings(file.Size()))
                report.push_back(std::move(line));
    }
    if (!refused.empty())
        report.push_back(refused);
    // A file that could not be read is reported once, above, under its own name: the records are
    // judged against what could be read, and the files the load did not reach are read here.
    const bool namesRead = stoppedAt != kNamesFile;
    TStringList streets;
    if (stoppedAt == kNamesFile) {
        try {
            streets.LoadFromFile(TFileHandle(store.Set().OpenFile(kStreetsFile)), kStreetsFile);
        } catch (const EFOpenError&) {
            stoppedAt = kStreetsFile;  // reported above
        }
    }
    const bool streetsRead = stoppedAt != kStreetsFile;
    const TStringList& shownStreets = stoppedAt == kNamesFile ? streets : store.Streets();
    for (std::string& line :
         RecordFindings(store.Records(), namesRead ? std::optional(store.Names()) : std::nullopt,
                        streetsRead ? std::optional(shownStreets.Count()) : std::nullopt))
        report.push_back(std::move(line));
    // Records that could not be read give the index files no count to be held to.
    if (stoppedAt != kRecordsFile && refused.empty()) {
        for (const char* name : kDataFiles)
            if (IsIndexFile(name))
                CheckIndex(store.Set(), name, store.RecordCount(), report);
    }
    for (const std::string& line : report)
        Say(line);
    const auto problems = report.size();
    Say(std::string(problems == 0 ? "sound" : "broken") + ": " + std::to_string(store.RecordCount()) +
        " records, " + std::to_string(shownStreets.Count()) + " streets, " +
        std::to_string(store.Names().size()) + " bytes of names; " + std::to_string(problems) +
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
