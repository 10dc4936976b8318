#pragma once
// Where directory text meets a widget: Windows-1251 bytes decoded for display, and typed text
// turned into the bytes a search compares.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

QString FromCp1251(std::string_view bytes);
// The bytes of a typed text, or nullopt when it holds a character Windows-1251 cannot hold.
std::optional<std::string> ToCp1251(const QString& text);
// The capitals that a field which turns letters into capitals shows, one character to one.
QString ToFieldCapitals(const QString& text);
// A UTF-8 std::string (messages, numbers) for a widget.
inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
