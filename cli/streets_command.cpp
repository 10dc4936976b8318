#include "cli/commands.h"

#include "cli/directory_args.h"
#include "cli/terminal.h"
#include "directory/exceptions.h"
#include "output/output_buffer.h"
#include "output/quoted_input.h"
#include "search/street_lines.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

int RunStreets(const std::string& dir, const std::optional<std::string>& text) {
    if (!CheckDirArgument(dir))
        return 2;
    // Only Address.dbs is needed; it is read as the store reads it.
    TStringList streets;
    bool loaded = true;
    try {
        const std::string path = DataFilePath(dir, kStreetsFile);
        streets.LoadFromFile(path, EscapedText(path));
    } catch (const Exception& e) {
        Message(ExceptionDisplayText(e.Message()));
        loaded = false;
    }
    const std::vector<int> items = StreetsHoldingTyped(streets, text);
    TOutputBuffer out(stdout);
    char number[16];
    for (int i : items) {
        int n = std::snprintf(number, sizeof number, "%d\t", i + 1);
        out.Put(std::string_view(number, static_cast<std::size_t>(n)));
        out.PutWin1251(streets[i]);
        out.Put('\n');
    }
    out.Flush();
    if (!out.Good() && OutputFailed("the list", errno))
        return 2;
    if (items.empty())
        Message(text ? "No street contains: " + QuotedInput(*text)
                     : "No streets in " + EscapedText(DataFilePath(dir, kStreetsFile)));
    if (!loaded)
        return 2;
    return items.empty() ? 1 : 0;
}

}  // namespace

void AddStreetsCommand(CLI::App& app, TRunCommand& run) {
    auto dir = std::make_shared<std::string>();
    auto text = std::make_shared<std::optional<std::string>>();
    CLI::App* streets =
        app.add_subcommand("streets", "List the streets of Address.dbs, numbered from 1 (UTF-8)");
    streets->add_option("--dir", *dir, "Folder of the five data files (default: the current directory)");
    streets->add_option("TEXT", *text, "Only the streets that contain this text, ignoring case");
    streets->callback([dir, text, &run] { run = [dir, text] { return RunStreets(*dir, *text); }; });
}
