#pragma once
// Integer options read as decimal numbers only, in phonebook-cli and phonebook-web alike. The parser
// on its own reads a value the C way: a leading 0 as octal and 0x as hexadecimal, so
// "--street-number 010" was street 8 and "--timeout 010" 8 seconds, where every person reading them
// takes 10. A value of a sign and decimal digits is read in decimal
// (leading zeros dropped); any other is refused with the message the option gives for a text that
// is no number at all.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <vector>

// Inline, not in a file of its own: every file that includes the parser's header builds its
// tables of validators at the program's start.

// The value with its leading zeros dropped ("-007" as "-7"), or false when it is not an optional
// sign followed by decimal digits.
inline bool ToPlainDecimal(std::string& value) {
    const std::size_t sign = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
    if (value.size() == sign)
        return false;
    for (std::size_t i = sign; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9')
            return false;
    std::size_t first = sign;
    while (first + 1 < value.size() && value[first] == '0')
        ++first;
    value.erase(sign, first - sign);
    return true;
}

// An integer option without bounds: a value that is not decimal is refused as one that cannot be
// converted.
inline void DecimalOnly(CLI::Option* option) {
    option->transform(CLI::Validator(
        [option](std::string& value) {
            if (!ToPlainDecimal(value))
                throw CLI::ConversionError(option->get_name(), std::vector<std::string>{value});
            return std::string();
        },
        std::string()));
}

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
