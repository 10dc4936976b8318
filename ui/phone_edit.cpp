#include "ui/phone_edit.h"

#include "format/phone_digits.h"
#include "ui/exception_box.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QValidator>

namespace {

constexpr char kInvalidInput[] = "Invalid input value.  Use escape key to abandon changes";

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The mask alone lets any character of Unicode's number category into a position; the phone takes
// the ten ASCII digits only, typed or pasted.
class TAsciiDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar c : input)
            if (!IsAsciiDigit(c) && c != QLatin1Char('-') && c != QLatin1Char(' '))
                return Invalid;
        return Acceptable;
    }
};

bool InTabBar(QWidget* w) {
    for (; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QTabBar*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

}  // namespace

TPhoneEdit::TPhoneEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new TAsciiDigitsValidator(this));
    qApp->installEventFilter(this);
}

TPhoneEdit::~TPhoneEdit() { qApp->removeEventFilter(this); }

void TPhoneEdit::SetDigits(int digits) {
    if (digits <= kShortPhoneDigits)
        return;
    digits = std::min(digits, kMostPhoneDigits);
    const QString mask = QString::fromStdString(PhoneMask(digits));
    digitPositions_.clear();
    for (int i = 0; i < mask.size(); ++i)
        if (mask[i] == QLatin1Char('0'))
            digitPositions_.push_back(i);
    // Every position may stay empty while it is typed in; leaving it so is refused here, not by Qt.
    setInputMask(QString(mask).replace(QLatin1Char('0'), QLatin1Char('9')) + QStringLiteral("; "));
    setMaxLength(static_cast<int>(mask.size()));
    setText(ZeroText());
    setModified(false);
    // Wider only as far as the longer mask needs, from where the form placed it.
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize needed =
        style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                  QSize(fontMetrics().horizontalAdvance(mask), fontMetrics().height()), this);
    if (needed.width() > width())
        resize(needed.width(), height());
}

QString TPhoneEdit::ZeroText() const { return QString(static_cast<qsizetype>(digitPositions_.size()), u'0'); }

std::string TPhoneEdit::PhoneText() const {
    const QString shown = displayText();
    std::string text;
    for (int pos : digitPositions_) {
        const QChar c = pos < shown.size() ? shown[pos] : QChar(u' ');
        text += IsAsciiDigit(c) ? static_cast<char>(c.unicode()) : ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

int TPhoneEdit::FirstEmptyPosition() const {
    const QString shown = displayText();
    for (int pos : digitPositions_)
        if (pos >= shown.size() || !IsAsciiDigit(shown[pos]))
            return pos;
    return -1;
}

bool TPhoneEdit::LeavingRefused() const { return isModified() && FirstEmptyPosition() >= 0; }

void TPhoneEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Coming back changed (after a refusal, a message box, another window) keeps the text to
    // return to on Esc; only a fresh entry takes the current one.
    if (!isModified())
        enteredText_ = text();
}

void TPhoneEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a popup taking the focus is not leaving the field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!isModified())
        return;
    if (FirstEmptyPosition() < 0) {
        setModified(false);
        return;
    }
    StartRefusal();
}

void TPhoneEdit::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier && isModified()) {
        setText(enteredText_);
        setCursorPosition(0);
        event->accept();
        return;
    }
    // Ctrl+Tab would turn the page under the field without taking the focus from it first.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier) &&
        LeavingRefused()) {
        StartRefusal();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TPhoneEdit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::Wheel)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || target == this || target->window() != window())
        return false;
    // By the time a click reaches its widget the focus has already moved (and the refusal has
    // started); the click itself must not press a button.
    if (refusing_)
        return true;
    // A tab takes no focus when clicked (nor does the wheel over the tabs, which turns pages too),
    // so the check runs before the page turns.
    if (type != QEvent::MouseButtonRelease && hasFocus() && LeavingRefused() && InTabBar(target)) {
        StartRefusal();
        return true;
    }
    return false;
}

void TPhoneEdit::PutCaretAtFirstEmpty() {
    const int pos = FirstEmptyPosition();
    if (pos >= 0)
        setCursorPosition(pos);
}

void TPhoneEdit::StartRefusal() {
    if (refusing_)
        return;
    refusing_ = true;
    // Not from inside the focus change that is under way: the focus can be taken back only after
    // it has finished.
    QMetaObject::invokeMethod(this, &TPhoneEdit::RefuseLeaving, Qt::QueuedConnection);
}

void TPhoneEdit::RefuseLeaving() {
    QApplication::beep();
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
    PutCaretAtFirstEmpty();
    refusing_ = false;
    ShowException(kInvalidInput, window());
    PutCaretAtFirstEmpty();
}
