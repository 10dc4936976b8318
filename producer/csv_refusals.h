#pragma once
// build's refusals of a CSV as the terminal gets them: a list of a million bad lines becomes a few
// lines for each kind of refusal (its column and reason), the way out first.

#include "producer/csv_directory.h"

#include <string>
#include <string_view>
#include <vector>

// What a refusal's user can do about it (an option, or what to change in the file); empty when its
// message says it already.
std::string CsvWayOut(const TCsvError& error);

// The lines that tell errors, the CSV named as shownName: for a kind met once, its line with the
// way out; for a kind met more often, a line with the count, the first example and the way out,
// then the first few lines of that kind and one line for the rest with their first line numbers.
// Whatever the errors, fewer than 100 lines; the last says how many lines cannot be stored.
std::vector<std::string> SummedUpRefusals(std::vector<TCsvError> errors, std::string_view shownName);
