// phonebook-cli: the browser's command-line companion.
#include "tools/cli.h"

int main(int argc, char** argv) { return RunCli(argc, argv); }
