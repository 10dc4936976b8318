#pragma once
// The run-time layer's text-to-integer conversion.

#include <cstdint>
#include <optional>
#include <string_view>

// Optional leading spaces, then either an optional sign and decimal digits whose value fits signed
// 32 bits, or a hexadecimal number introduced by "$", "x", "X", "0x" or "0X" of at most 32 bits,
// taken as the two's-complement pattern ("$FFFFFFFF" is -1). Anything else fails, an empty text and
// spaces only too.
std::optional<std::int32_t> TryStrToInt(std::string_view text);

// As TryStrToInt; a failure raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
