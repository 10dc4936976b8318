#include "cli/commands.h"

#include "cli/directory_args.h"
#include "cli/terminal.h"
#include "directory/big_array.h"
#include "directory/directory_store.h"
#include "directory/exceptions.h"
#include "directory/file_io.h"
#include "format/invariants.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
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
void CheckIndex(const std::string& dir, const char* name, std::int32_t n, std::vector<std::string>& report) {
    TFileHandle file(ShownPath(dir, name), fmOpenRead);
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
bool OpenAll(const std::string& dir) {
    bool opened = true;
    for (const char* name : kDataFiles) {
        TFileHandle file(ShownPath(dir, name), fmOpenRead);
        if (!file.IsOpen()) {
            Message(OpenErrorMessage(dir, name));
            opened = false;
        }
    }
    return opened;
}

int RunCheck(const std::string& dir) {
    if (!CheckDirArgument(dir) || !OpenAll(dir))
        return 2;
    std::vector<std::string> report;
    for (const char* name : {kRecordsFile, kNamesFile, kStreetsFile}) {
        TFileHandle file(ShownPath(dir, name), fmOpenRead);
        if (!ReportUnreadableSize(name, file.Size(), report) && name == kRecordsFile)
            for (std::string& line : RecordsFileSizeFindings(file.Size()))
                report.push_back(std::move(line));
    }
    TDirectoryStore store;
    try {
        store.LoadDirectory(dir);
    } catch (const EFOpenError&) {
        // A file whose end cannot be found: reported above; what loaded is checked.
    } catch (const Exception& e) {
        // A records file beyond the record numbers: nothing was loaded.
        report.push_back(ExceptionDisplayText(e.Message()));
    }
    for (std::string& line : RecordFindings(store.Records(), store.Names(), store.Streets().Count()))
        report.push_back(std::move(line));
    CheckIndex(dir, kAddressIndexFile, store.RecordCount(), report);
    CheckIndex(dir, kNameIndexFile, store.RecordCount(), report);
    for (const std::string& line : report)
        Say(line);
    const auto problems = report.size();
    Say(std::string(problems == 0 ? "sound" : "broken") + ": " + std::to_string(store.RecordCount()) +
        " records, " + std::to_string(store.Streets().Count()) + " streets, " +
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
