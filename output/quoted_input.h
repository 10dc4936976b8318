#pragma once
// Text that came from outside (a CSV field, an argument, a path) as a message shows it on the
// terminal: nothing in it can move the cursor, change colours or retitle the window, and one huge
// field cannot flood the screen.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t kQuotedInputLimit = 60;

// text with every control character escaped (\t, \n, \r, \\ and \xNN for the other C0 controls and
// DEL, \u0080 to \u009F for the C1 controls) and every byte that is not part of valid UTF-8 as \xNN.
std::string EscapedText(std::string_view text);

// EscapedText of text cut after limit characters of the input, with "…" when it was cut.
std::string QuotedInput(std::string_view text, std::size_t limit = kQuotedInputLimit);

// A message of our own that may hold input: its line breaks and backslashes stand, every other
// control character and every byte outside valid UTF-8 is escaped as in EscapedText.
std::string TerminalSafe(std::string_view message);

// The run-time layer's conversion error, "'<text>' is not a valid integer value", with its text as
// QuotedInput shows it; any other message as TerminalSafe.
std::string ShownConvertError(std::string_view message);

// A message of the argument parser, which quotes what it was given as it stands: each argument (and
// the value after the "=" of "--option=value") that QuotedInput would change is replaced by its
// QuotedInput, and the rest is escaped.
std::string ShownUsageMessage(std::string_view message, const std::vector<std::string>& arguments);
