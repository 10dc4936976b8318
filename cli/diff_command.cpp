#include "cli/commands.h"

#include "cli/directory_args.h"
#include "cli/terminal.h"
#include "directory/directory_store.h"
#include "output/row_diff.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace {

int RunDiff(const std::string& oldDir, const std::string& newDir) {
    if (!CheckDirArgument(oldDir) || !CheckDirArgument(newDir))
        return 2;
    TDirectoryStore oldStore, newStore;
    // A part that did not load would show as rows deleted or added: no comparison then.
    bool loaded = LoadDirectoryShowingErrors(oldStore, oldDir);
    loaded = LoadDirectoryShowingErrors(newStore, newDir) && loaded;
    if (!loaded)
        return 2;
    const TRowDiff diff = WriteRowDiff(stdout, oldStore, newStore);
    if (!diff.Written && OutputFailed("the differences", errno))
        return 2;
    return diff.Rows == 0 ? 0 : 1;
}

}  // namespace

void AddDiffCommand(CLI::App& app, TRunCommand& run) {
    auto oldDir = std::make_shared<std::string>();
    auto newDir = std::make_shared<std::string>();
    CLI::App* diff = app.add_subcommand(
        "diff",
        "Compare two directories as rows: -<TAB>row only in OLD, +<TAB>row only in NEW, by phone number");
    diff->add_option("OLD", *oldDir, "Folder of the earlier directory")->required();
    diff->add_option("NEW", *newDir, "Folder of the later directory")->required();
    diff->callback([oldDir, newDir, &run] { run = [oldDir, newDir] { return RunDiff(*oldDir, *newDir); }; });
}
