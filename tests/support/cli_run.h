#pragma once
// Runs the real phonebook-cli binary, as a user's shell would, and collects what it printed.

#include "support/directory_fixture.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Runs program (a path) with args, no shell between; stdin /dev/null, output collected.
TRun RunProgram(const std::string& program, const std::vector<std::string>& args);

// Runs phonebook-cli with args (no shell between), in the folder cwd when given, with input as its
// standard input when given (else /dev/null).
TRun Cli(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
         const std::optional<std::string>& input = std::nullopt);

// The first column of each line: the phones, in the order listed.
std::vector<std::string> Phones(const std::string& out);

// The lines of a text, without their LF.
std::vector<std::string> Lines(const std::string& text);
