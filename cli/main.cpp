// phonebook-cli: the browser's command-line companion.
#include "cli/cli.h"

int main(int argc, char** argv) { return RunCli(argc, argv); }
