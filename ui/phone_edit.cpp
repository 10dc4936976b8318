#include "ui/phone_edit.h"

TPhoneEdit::TPhoneEdit(QWidget* parent) : QLineEdit(parent) {}

std::string TPhoneEdit::PhoneText() const {
    static constexpr int kPositions[] = {0, 1, 3, 4, 6, 7};
    const QString shown = displayText();
    std::string text;
    for (int pos : kPositions) {
        QChar c = pos < shown.size() ? shown[pos] : QChar(' ');
        text += c.isDigit() && c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}
