#pragma once
// The search dialog: one page per kind of search, the fields the search reads, and three buttons.
// It is created once, right after the main window, and lives hidden between uses.

#include "directory/string_list.h"
#include "format/phone_digits.h"
#include "search/criteria.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TFindForm;
}  // namespace Ui
class QTabWidget;
class QWidget;
class QComboBox;
class QLineEdit;
class QPushButton;
class QKeyEvent;

class TFindForm : public QDialog {
    Q_OBJECT
public:
    // Builds the controls from the form and runs FormCreate, which copies the streets in list order.
    // phoneDigits: the digits of the directory's longest phone, which the phone field takes.
    explicit TFindForm(const TStringList& streets, int phoneDigits = kShortPhoneDigits,
                       QWidget* parent = nullptr);
    ~TFindForm() override;
    // The phone field as wide as phones of so many digits, as the constructor's phoneDigits makes
    // it; for a dialog made before its directory's longest phone is known. Resets the field.
    void SetPhoneDigits(int phoneDigits);
    TSearchKind GetSearchKind() const;
    // The page first, then its first field.
    void SelectSearchPage(TSearchKind kind);
    void ResetButtonClick();
    // The fields as the search reads them: texts in capitals where the field makes them, as
    // Windows-1251 bytes.
    TDialogFields DialogFields() const;
    // ::ReadCriteria(DialogFields()); may throw EConvertError.
    TSearchCriteria ReadCriteria() const;
    // 1 for FindButton, 2 for every other close (exit button, Esc, close box, application ending).
    int ShowModal();
    // Controls, by their form names, for the main window and the tests:
    QTabWidget* PageControl1() const;
    QWidget* AddrSheet() const;
    QWidget* NameSheet() const;
    QWidget* PhoneSheet() const;
    QComboBox* StreetBox() const;
    QLineEdit* HouseEdit() const;
    QLineEdit* KvartEdit() const;
    QLineEdit* NameEdit() const;
    QLineEdit* PhoneEdit() const;
    QPushButton* FindButton() const;
    QPushButton* ExitButton() const;
    QPushButton* ResetButton() const;
    void reject() override;  // the close box and every other cancel: modal result 2
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const TStringList& streets);
    // The typed characters of the fields: Key is the character's code, 13 for Enter; a handler
    // that sets it to 0 discards the key.
    void StreetBoxKeyPress(char16_t& Key);
    void HouseEditKeyPress(char16_t& Key);
    void KvartEditKeyPress(char16_t& Key);
    void NameEditKeyPress(char16_t& Key);
    void PhoneEditKeyPress(char16_t& Key);
    int StreetChoice() const;

    std::unique_ptr<Ui::TFindForm> ui_;
    bool placed_ = false;  // shown once already: later shows open where it was left
};
extern TFindForm* FindForm;  // the program-wide dialog (defined in TFindForm.cpp, set by the entry)
