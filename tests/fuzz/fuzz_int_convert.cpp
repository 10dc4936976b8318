// The text-to-integer conversion (TryStrToInt, StrToInt) against a reference that decides by the
// shape of the text and by counting significant digits, not by accumulating with overflow checks.

#include "directory/exceptions.h"
#include "fuzz_check.h"
#include "search/int_convert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool AllOf(std::string_view s, std::string_view allowed) {
    return s.find_first_not_of(allowed) == std::string_view::npos;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
    std::size_t nonZero = digits.find_first_not_of('0');
    return nonZero == std::string_view::npos ? std::string_view() : digits.substr(nonZero);
}

std::optional<std::int32_t> ReferenceHex(std::string_view digits) {
    if (digits.empty() || !AllOf(digits, "0123456789abcdefABCDEF"))
        return std::nullopt;
    std::string_view significant = WithoutLeadingZeros(digits);
    if (significant.size() > 8)
        return std::nullopt;
    std::uint32_t value =
        significant.empty()
            ? 0
            : static_cast<std::uint32_t>(std::strtoul(std::string(significant).c_str(), nullptr, 16));
    return static_cast<std::int32_t>(value);  // the 32-bit pattern, "$FFFFFFFF" is -1
}

std::optional<std::int32_t> ReferenceDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !AllOf(text, "0123456789"))
        return std::nullopt;
    std::string_view significant = WithoutLeadingZeros(text);
    if (significant.size() > 10)
        return std::nullopt;
    long long value = significant.empty() ? 0 : std::strtoll(std::string(significant).c_str(), nullptr, 10);
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> Reference(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    if (text.starts_with("0x") || text.starts_with("0X"))
        return ReferenceHex(text.substr(2));
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X')
        return ReferenceHex(text.substr(1));
    return ReferenceDecimal(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = Reference(text);
    FUZZ_CHECK(TryStrToInt(text) == expected);
    try {
        std::int32_t value = StrToInt(text);
        FUZZ_CHECK(expected && value == *expected);
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!expected);
        FUZZ_CHECK(e.Message() == "'" + std::string(text) + "' is not a valid integer value");
    }
    return 0;
}
