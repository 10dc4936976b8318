#include "ui/qt_text.h"

#include "directory/win1251.h"

QString FromCp1251(std::string_view bytes) {
    std::u16string wide = Win1251ToUtf16(bytes);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::optional<std::string> ToCp1251(const QString& text) {
    return Utf16ToWin1251(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                              static_cast<std::size_t>(text.size())));
}

QString ToFieldCapitals(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        c = QChar(UpperChar(c.unicode()));
    return out;
}
