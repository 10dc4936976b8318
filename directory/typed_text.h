#pragma once
// A text from the command line or a CSV (UTF-8) turned into the bytes the data files hold.

#include "directory/win1251.h"

#include <optional>
#include <string>
#include <string_view>

// The Windows-1251 bytes of utf8, in capitals when asked (as the dialog's name and house fields
// make them); nullopt when the text is not valid UTF-8 or holds a character Windows-1251 cannot hold.
std::optional<std::string> EncodeTyped(std::string_view utf8, TLetters letters);
