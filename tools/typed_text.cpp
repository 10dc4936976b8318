#include "tools/typed_text.h"

#include "directory/win1251.h"

std::optional<std::string> EncodeTyped(std::string_view utf8, bool capitals) {
    bool valid = true;
    std::u16string text = Utf8ToUtf16(utf8, &valid);
    if (!valid)
        return std::nullopt;
    return Utf16ToWin1251(capitals ? UpperText(text) : text);
}
