#pragma once
// Integer options read as decimal numbers only. The parser on its own reads a value the C way: a
// leading 0 as octal and 0x as hexadecimal, so "--street-number 010" was street 8, where the web
// and every person reading it take 10. A value of a sign and decimal digits is read in decimal
// (leading zeros dropped); any other is refused with the message the option gives for a text that
// is no number at all.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

// The value with its leading zeros dropped ("-007" as "-7"), or false when it is not an optional
// sign followed by decimal digits.
bool ToPlainDecimal(std::string& value);

// An integer option without bounds: a value that is not decimal is refused as one that cannot be
// converted.
void DecimalOnly(CLI::Option* option);

// An integer option of min to max: a value that is not decimal is refused as one outside the range.
template <class T>
void DecimalInRange(CLI::Option* option, T min, T max) {
    option->transform(CLI::Validator(
        [min, max](std::string& value) {
            if (ToPlainDecimal(value))
                return std::string();
            return "Value " + value + " not in range " + std::to_string(min) + " to " + std::to_string(max);
        },
        std::string()));
    option->check(CLI::Range(min, max));
}
