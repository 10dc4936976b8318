#include "ui/TFindForm.h"

#include "ui/phone_edit.h"
#include "ui/qt_text.h"
#include "ui_TFindForm.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QValidator>

#include <initializer_list>
#include <limits>

TFindForm* FindForm = nullptr;

// The button pictures live in a static library, whose resource registration the linker would drop
// unless something refers to it. (The macro declares a function and must stay outside namespaces.)
static void InitFindFormResources() { Q_INIT_RESOURCE(findform); }

namespace {

constexpr char16_t kEnter = 13;

// The fields that hold capitals turn every letter typed or pasted into its capital as it arrives.
class TCapitalsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        input = ToFieldCapitals(input);
        return Acceptable;
    }
};

// The character a key types, as the fields' key handlers see it: 13 for Enter, a control code for
// a Ctrl combination (22 for Ctrl+V, whatever text the platform puts in the event), 0 for a key
// that types nothing (arrows, function keys, a bare modifier).
char16_t TypedCharacter(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return static_cast<char16_t>(key - Qt::Key_A + 1);
        return 0;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(mods & Qt::AltModifier))
        return kEnter;
    const QString text = event->text();
    return text.isEmpty() ? 0 : text.front().unicode();
}

bool IsPlainKey(const QKeyEvent* event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

TFindForm::TFindForm(const TStringList& streets, QWidget* parent) : QDialog(parent), ui(new Ui::TFindForm) {
    InitFindFormResources();
    ui->setupUi(this);
    // A tool window: thin caption bar with the close box only, fixed size.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    // A street line may be longer than the edit part's default limit; the item chosen must still
    // equal what the edit part shows.
    ui->StreetBox->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    ui->HouseEdit->setValidator(new TCapitalsValidator(ui->HouseEdit));
    ui->NameEdit->setValidator(new TCapitalsValidator(ui->NameEdit));
    for (QWidget* field : std::initializer_list<QWidget*>{ui->StreetBox, ui->HouseEdit, ui->KvartEdit,
                                                          ui->NameEdit, ui->PhoneEdit})
        field->installEventFilter(this);
    // Enter in the open street list: the list is watched before it handles the key itself.
    ui->StreetBox->view()->installEventFilter(this);

    connect(ui->FindButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->ExitButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(ui->ResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });

    ui->PageControl1->setCurrentWidget(ui->AddrSheet);
    ui->FindButton->setFocus();
    FormCreate(streets);
}

TFindForm::~TFindForm() { delete ui; }

void TFindForm::FormCreate(const TStringList& streets) {
    QStringList items;
    items.reserve(streets.Count());
    for (int i = 0; i < streets.Count(); ++i)
        items.append(FromCp1251(streets[i]));
    ui->StreetBox->addItems(items);
    // The box selects its first item by itself when it gets items; no street is chosen yet.
    ui->StreetBox->setCurrentIndex(-1);
}

TSearchKind TFindForm::GetSearchKind() const {
    QWidget* page = ui->PageControl1->currentWidget();
    if (page == ui->PhoneSheet)
        return skPhone;
    if (page == ui->NameSheet)
        return skName;
    return skAddress;
}

void TFindForm::SelectSearchPage(TSearchKind kind) {
    // The page first: a field on a hidden page cannot take the focus.
    switch (kind) {
    case skAddress:
        ui->PageControl1->setCurrentWidget(ui->AddrSheet);
        ui->StreetBox->setFocus();
        break;
    case skName:
        ui->PageControl1->setCurrentWidget(ui->NameSheet);
        ui->NameEdit->setFocus();
        break;
    case skPhone:
        ui->PageControl1->setCurrentWidget(ui->PhoneSheet);
        ui->PhoneEdit->setFocus();
        break;
    }
}

void TFindForm::ResetButtonClick() {
    // Through -1 so that the first street's name comes back even when the box still had index 0
    // under a text typed over it.
    ui->StreetBox->setCurrentIndex(-1);
    ui->StreetBox->setCurrentIndex(0);
    ui->PhoneEdit->setText(QStringLiteral("000000"));
    ui->NameEdit->setText(QString());
    ui->KvartEdit->setText(QString());
    ui->HouseEdit->setText(QString());
}

// The street chosen is the item the box holds: the current item when the text still names it,
// else the item the text names (as the box's own completion compares, regardless of case), else
// none. The box itself keeps its old index under a text that names no item, which would search a
// street no longer on the screen.
int TFindForm::StreetChoice() const {
    const QComboBox* box = ui->StreetBox;
    const QString text = box->currentText();
    const int current = box->currentIndex();
    if (current >= 0 && box->itemText(current).compare(text, Qt::CaseInsensitive) == 0)
        return current;
    if (text.isEmpty())
        return -1;
    return box->findText(text, Qt::MatchFixedString);
}

TDialogFields TFindForm::DialogFields() const {
    TDialogFields f;
    f.PhoneText = ui->PhoneEdit->PhoneText();
    f.StreetIndex = StreetChoice();
    f.House = ToCp1251(ToFieldCapitals(ui->HouseEdit->text()));
    f.KvartText = ui->KvartEdit->text().toStdString();
    f.Name = ToCp1251(ToFieldCapitals(ui->NameEdit->text()));
    f.Kind = GetSearchKind();
    return f;
}

TSearchCriteria TFindForm::ReadCriteria() const { return ::ReadCriteria(DialogFields()); }

int TFindForm::ShowModal() {
    // A loop ended by the application's end leaves the result that exec() starts with (0).
    const int result = exec();
    if (isVisible())
        hide();
    return result == 1 ? 1 : 2;
}

void TFindForm::reject() { done(2); }

void TFindForm::setVisible(bool visible) {
    if (visible && !placed_) {
        placed_ = true;
        // Centred on the screen the first time; once placed, the window keeps its position.
        const QRect area = screen()->geometry();
        move(area.center() - QRect(QPoint(), frameGeometry().size()).center());
    }
    QDialog::setVisible(visible);
}

void TFindForm::keyPressEvent(QKeyEvent* event) {
    if (IsPlainKey(event) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // No button is the default one: Enter presses a button only when that button has the focus.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    }
    if (IsPlainKey(event) && event->key() == Qt::Key_Escape) {
        ui->ExitButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFindForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    char16_t key = TypedCharacter(static_cast<QKeyEvent*>(event));
    if (key == 0)
        return false;
    if (watched == ui->StreetBox->view()) {
        // The open list takes Enter to choose its item and close; the focus moves once it closed.
        if (key == kEnter)
            QMetaObject::invokeMethod(this, [this] {
                char16_t enter = kEnter;
                StreetBoxKeyPress(enter);
            }, Qt::QueuedConnection);
        return false;
    }
    if (watched == ui->StreetBox)
        StreetBoxKeyPress(key);
    else if (watched == ui->HouseEdit)
        HouseEditKeyPress(key);
    else if (watched == ui->KvartEdit)
        KvartEditKeyPress(key);
    else if (watched == ui->NameEdit)
        NameEditKeyPress(key);
    else if (watched == ui->PhoneEdit)
        PhoneEditKeyPress(key);
    return key == 0;
}

namespace {

// Enter moves on and is used up there: passed on, it would reach the dialog after the move and
// press the button that has just got the focus.
void MoveOnEnter(char16_t& Key, QWidget* next) {
    if (Key == kEnter) {
        next->setFocus();
        Key = 0;
    }
}

}  // namespace

void TFindForm::StreetBoxKeyPress(char16_t& Key) { MoveOnEnter(Key, ui->HouseEdit); }

void TFindForm::HouseEditKeyPress(char16_t& Key) { MoveOnEnter(Key, ui->KvartEdit); }

void TFindForm::KvartEditKeyPress(char16_t& Key) {
    MoveOnEnter(Key, ui->FindButton);
    // Every printable character but the ten digits is refused; control characters (Backspace,
    // the copy and paste combinations) pass. Delete types no character.
    if (Key >= 32 && Key != 127 && !(Key >= u'0' && Key <= u'9'))
        Key = 0;
}

void TFindForm::NameEditKeyPress(char16_t& Key) { MoveOnEnter(Key, ui->FindButton); }

void TFindForm::PhoneEditKeyPress(char16_t& Key) { MoveOnEnter(Key, ui->FindButton); }

QTabWidget* TFindForm::PageControl1() const { return ui->PageControl1; }
QWidget* TFindForm::AddrSheet() const { return ui->AddrSheet; }
QWidget* TFindForm::NameSheet() const { return ui->NameSheet; }
QWidget* TFindForm::PhoneSheet() const { return ui->PhoneSheet; }
QComboBox* TFindForm::StreetBox() const { return ui->StreetBox; }
QLineEdit* TFindForm::HouseEdit() const { return ui->HouseEdit; }
QLineEdit* TFindForm::KvartEdit() const { return ui->KvartEdit; }
QLineEdit* TFindForm::NameEdit() const { return ui->NameEdit; }
QLineEdit* TFindForm::PhoneEdit() const { return ui->PhoneEdit; }
QPushButton* TFindForm::FindButton() const { return ui->FindButton; }
QPushButton* TFindForm::ExitButton() const { return ui->ExitButton; }
QPushButton* TFindForm::ResetButton() const { return ui->ResetButton; }
