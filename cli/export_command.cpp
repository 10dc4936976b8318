#include "cli/commands.h"

#include "cli/directory_args.h"
#include "cli/terminal.h"
#include "directory/directory_store.h"
#include "output/listing.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The whole directory in file order, under the header line: an export of no records is the header
// alone, and a success.
int RunExport(const std::string& dir) {
    if (!CheckDirArgument(dir))
        return 2;
    TDirectoryStore store;
    // What loaded is written; the exit code tells that it is not the whole directory.
    const bool loaded = LoadDirectoryShowingErrors(store, dir);
    const TRecordNumbers all = TRecordNumbers::FileOrder(static_cast<std::size_t>(store.RecordCount()));
    if (!WriteRows(stdout, store, all, TListFormat::Csv, true) && OutputFailed("the list", errno))
        return 2;
    return loaded ? 0 : 2;
}

}  // namespace

void AddExportCommand(CLI::App& app, TRunCommand& run) {
    auto dir = std::make_shared<std::string>();
    CLI::App* exportCommand =
        app.add_subcommand("export", "Write the whole directory as the CSV that build reads, in file order");
    exportCommand->add_option("--dir", *dir,
                              "Folder of the five data files (default: the current directory)");
    exportCommand->callback([dir, &run] { run = [dir] { return RunExport(*dir); }; });
}
