#pragma once
// The commands of phonebook-cli, one file each: a command adds its subcommand, its options and
// their checks to the parser, and when it is the one given, sets run to what runs it with the
// options parsed into their types. Each command returns the process's exit code and writes its
// results to stdout and its messages to stderr (UTF-8).

#include <functional>
#include <span>

namespace CLI {
class App;
}

using TRunCommand = std::function<int()>;

struct TCommand {
    const char* Name;
    void (*Add)(CLI::App& app, TRunCommand& run);
};

// find: 0 when something matched, 1 when nothing did, 2 for a folder that is not there, a file that
// could not be loaded (the search still runs on what loaded), a conversion error or an unknown street.
void AddFindCommand(CLI::App& app, TRunCommand& run);
// streets: the lines of Address.dbs numbered from 1, only those containing a text (ignoring case)
// when it is given. 0 when some were listed, 1 when none, 2 for errors as find.
void AddStreetsCommand(CLI::App& app, TRunCommand& run);
// export: the whole directory in file order as the CSV build reads; 0, or 2 for errors as find.
void AddExportCommand(CLI::App& app, TRunCommand& run);
// diff: the rows of two directories that do not pair up; 0 when none, 1 when some, 2 on an error.
void AddDiffCommand(CLI::App& app, TRunCommand& run);
// sample: 0 when the directory was written, 1 when it could not be.
void AddSampleCommand(CLI::App& app, TRunCommand& run);
// build: 0 when the directory was written, 1 when the CSV was refused or could not be read or written.
void AddBuildCommand(CLI::App& app, TRunCommand& run);
// check: 0 when the directory is sound, 1 when not, 2 when a folder or file cannot be opened.
void AddCheckCommand(CLI::App& app, TRunCommand& run);

// The commands in the order the help lists them.
std::span<const TCommand> Commands();
