#pragma once
// The one way a command's own words reach the terminal: every message and report line goes through
// here and is made terminal-safe (TerminalSafe), so no byte of a folder's or a file's name, an
// argument or a CSV field can move the cursor or retitle the window. Listings of records go
// through TOutputBuffer instead, as data.

#include <string_view>

class Exception;

// A message on stderr, one line (or several where the text holds line breaks of its own).
void Message(std::string_view text);
// A line of a command's report on stdout.
void Say(std::string_view text);
// An error of the run-time layer, as the browser's error box would word it, on stderr.
void ShowError(const Exception& e);
// The same for memory that could not be had.
void ShowOutOfMemory();

// What a command does when its output did not reach stdout, error being errno as the write left
// it: says so on stderr (once) and gives true, for the command to end with exit code 2. A reader
// that closed its pipe (EPIPE) wants no more and is no failure: false, nothing said.
bool OutputFailed(std::string_view what, int error);
// Flushes stdout and tells whether everything written to it got there; a failure not yet said is
// said as OutputFailed says it.
bool OutputWritten();

// A status line on stderr that the next one replaces (a terminal's progress display), and its end,
// which leaves the last one standing.
void ShowStatusLine(std::string_view text);
void EndStatusLine();
