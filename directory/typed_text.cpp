#include "directory/typed_text.h"

#include "directory/win1251.h"

std::optional<std::string> EncodeTyped(std::string_view utf8, TLetters letters) {
    return Utf8ToWin1251(utf8, letters);
}
