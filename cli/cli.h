#pragma once
// The command line of phonebook-cli: parses the arguments and runs the subcommand.

// Returns the exit code: the subcommand's, 0 for --help and --version, 2 for bad usage.
int RunCli(int argc, char** argv);
