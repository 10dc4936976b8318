#include "cli/decimal_option.h"

#include <vector>

bool ToPlainDecimal(std::string& value) {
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

void DecimalOnly(CLI::Option* option) {
    option->transform(CLI::Validator(
        [option](std::string& value) {
            if (!ToPlainDecimal(value))
                throw CLI::ConversionError(option->get_name(), std::vector<std::string>{value});
            return std::string();
        },
        std::string()));
}
