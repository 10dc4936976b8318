#pragma once
// The subcommands of phonebook-cli. Each returns the process's exit code and writes its results
// to stdout and its messages to stderr (UTF-8).

#include <cstdint>
#include <optional>
#include <string>

// find: 0 when something matched, 1 when nothing did, 2 for a folder that is not there, a file that
// could not be loaded (the search still runs on what loaded), a conversion error or an unknown street.
struct TFindOptions {
    std::string Dir;             // empty: the current directory
    std::string Order;           // "", "phone", "name" or "address"
    std::string Format = "tsv";  // "tsv", "csv" or "json"
    bool Header = false;         // tsv and csv only
    bool Count = false;
    std::optional<std::string> Phone;
    std::optional<std::string> Name;
    std::optional<std::string> Street;
    std::optional<std::int32_t> StreetNumber;
    std::optional<std::string> House;
    std::optional<std::string> Kvart;
};
int RunFind(const TFindOptions& options);

// streets: the lines of Address.dbs numbered from 1, only those containing text (ignoring case)
// when it is given. 0 when some were listed, 1 when none, 2 for errors as find.
int RunStreets(const std::string& dir, const std::optional<std::string>& text);

// export: the whole directory in file order as the CSV build reads; exit codes as find.
int RunExport(const std::string& dir);

// diff: the rows of two directories that do not pair up; 0 when none, 1 when some, 2 on an error.
int RunDiff(const std::string& oldDir, const std::string& newDir);

inline constexpr std::int64_t kSampleDefaultRecords = 200000;
inline constexpr std::int64_t kSampleMaxRecords = 20000000;
struct TSampleOptions {
    std::string Out;
    std::int64_t Records = kSampleDefaultRecords;
    std::uint64_t Seed = 1;
};
// sample: 0 when the directory was written, 1 when it could not be.
int RunSample(const TSampleOptions& options);

struct TBuildOptions {
    std::string Out;
    std::string Csv;                 // "-": standard input
    std::string Delimiter = ",";     // one character
    std::string Encoding = "utf-8";  // or "cp1251"
};
// build: 0 when the directory was written, 1 when the CSV was refused or could not be read or written.
int RunBuild(const TBuildOptions& options);

// check: 0 when the directory is sound, 1 when not.
int RunCheck(const std::string& dir);
