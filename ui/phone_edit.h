#pragma once
// The phone field of the search dialog: six digit positions shown in pairs as "00-00-00", or as
// many as the directory's longest phone has, the extra ones in the first group. Only a
// digit goes into a position. Once the text was changed, the field cannot be left while a position
// is empty: it beeps, takes the focus back with the caret at the first empty position and shows
// "Invalid input value.  Use escape key to abandon changes"; a click (or a wheel turn over the
// page tabs) that would have moved the focus elsewhere or turned the dialog's page is swallowed. Esc after a
// change brings back the text the field had when it got the focus; in an unchanged field Esc goes on to the
// dialog.

#include <QLineEdit>

#include <string>
#include <vector>

class TPhoneEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPhoneEdit(QWidget* parent = nullptr);
    ~TPhoneEdit() override;

    // Makes the field take so many digits (six when fewer), the text all zeros; six keeps the form's
    // mask and geometry as they are.
    void SetDigits(int digits);
    // The text of every position a zero: "000000" for six digits.
    QString ZeroText() const;

    // The positions without the separators: empty positions at the end dropped, an empty
    // position before a filled one read as a space ("000000" for the reset value).
    std::string PhoneText() const;
    // The display position of the first empty digit position, -1 when all hold digits.
    int FirstEmptyPosition() const;
    // Leaving now would be refused: the text changed since the focus came and a position is empty.
    bool LeavingRefused() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartRefusal();
    void RefuseLeaving();
    void PutCaretAtFirstEmpty();

    std::vector<int> digitPositions_{0, 1, 3, 4, 6, 7};  // where the digits stand in the shown text
    QString enteredText_;    // the text when the field last got the focus unchanged
    bool refusing_ = false;  // a refusal is on its way: clicks elsewhere in the window are dropped
};
