#pragma once
// The phone field of the search dialog: six digit positions shown as "00-00-00".

#include <QLineEdit>

#include <string>

class TPhoneEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPhoneEdit(QWidget* parent = nullptr);
    // The six positions without the separators: empty positions at the end dropped, an empty
    // position before a filled one read as a space.
    std::string PhoneText() const;
};
