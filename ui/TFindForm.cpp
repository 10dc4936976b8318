#include "ui/TFindForm.h"

#include "ui/layout_font.h"
#include "ui/phone_edit.h"
#include "ui/qt_text.h"
#include "ui_TFindForm.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStringListModel>
#include <QValidator>

#include <initializer_list>
#include <limits>

TFindForm* FindForm = nullptr;

// The button pictures live in a static library, whose resource registration the linker would drop
// unless something refers to it. (The macro declares a function and must stay outside namespaces.)
static void InitFindFormResources() { Q_INIT_RESOURCE(findform); }

namespace {

constexpr char16_t kEnter = 13;
constexpr int kDialogFontPixels = 11;
constexpr int kPagesFontPixels = 13;
constexpr int kButtonFontPixels = 16;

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

TFindForm::TFindForm(const TStringList& streets, int phoneDigits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFindForm>()) {
    InitFindFormResources();
    ui_->setupUi(this);
    // A tool window: thin caption bar with the close box only, fixed size.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());
    // The heights of the layout in pixels, whatever the screen's resolution says about points.
    setFont(LaidOutFont(font(), kDialogFontPixels));
    ui_->PageControl1->setFont(LaidOutFont(ui_->PageControl1->font(), kPagesFontPixels));
    for (QPushButton* button : {ui_->FindButton, ui_->ExitButton, ui_->ResetButton})
        button->setFont(LaidOutFont(button->font(), kButtonFontPixels, true));

    // A street line may be longer than the edit part's default limit; the item chosen must still
    // equal what the edit part shows.
    ui_->StreetBox->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    ui_->HouseEdit->setValidator(new TCapitalsValidator(ui_->HouseEdit));
    ui_->NameEdit->setValidator(new TCapitalsValidator(ui_->NameEdit));
    for (QWidget* field : std::initializer_list<QWidget*>{ui_->StreetBox, ui_->HouseEdit, ui_->KvartEdit,
                                                          ui_->NameEdit, ui_->PhoneEdit})
        field->installEventFilter(this);
    // Enter in the open street list: the list is watched before it handles the key itself.
    ui_->StreetBox->view()->installEventFilter(this);

    connect(ui_->FindButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui_->ExitButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(ui_->ResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });

    // A screen reader names each field by its label (the form makes the labels their buddies) and
    // each page by its tab; the name field has no label, its page's title says what it takes.
    for (int i = 0; i < ui_->PageControl1->count(); ++i)
        ui_->PageControl1->widget(i)->setAccessibleName(ui_->PageControl1->tabText(i));
    ui_->NameEdit->setAccessibleName(ui_->PageControl1->tabText(ui_->PageControl1->indexOf(ui_->NameSheet)));
    // The street box's own edit part and its list are read as parts of it: the same name.
    ui_->StreetBox->lineEdit()->setAccessibleName(ui_->Label1->text());
    ui_->StreetBox->view()->setAccessibleName(ui_->Label1->text());

    ui_->PhoneEdit->SetDigits(phoneDigits);

    ui_->PageControl1->setCurrentWidget(ui_->AddrSheet);
    ui_->FindButton->setFocus();
    FormCreate(streets);
}

TFindForm::~TFindForm() = default;

void TFindForm::SetPhoneDigits(int phoneDigits) { ui_->PhoneEdit->SetDigits(phoneDigits); }

void TFindForm::FormCreate(const TStringList& streets) {
    QStringList items;
    items.reserve(streets.Count());
    for (int i = 0; i < streets.Count(); ++i)
        items.append(FromCp1251(streets[i]));
    // A list of texts, not the box's own model of an item object a street with its roles: a city's
    // streets cost a fraction of the memory so.
    ui_->StreetBox->setModel(new QStringListModel(items, ui_->StreetBox));
    // The box selects its first item by itself when it gets items; no street is chosen yet.
    ui_->StreetBox->setCurrentIndex(-1);
}

TSearchKind TFindForm::GetSearchKind() const {
    QWidget* page = ui_->PageControl1->currentWidget();
    if (page == ui_->PhoneSheet)
        return skPhone;
    if (page == ui_->NameSheet)
        return skName;
    return skAddress;
}

void TFindForm::SelectSearchPage(TSearchKind kind) {
    // The page first: a field on a hidden page cannot take the focus.
    switch (kind) {
    case skAddress:
        ui_->PageControl1->setCurrentWidget(ui_->AddrSheet);
        ui_->StreetBox->setFocus();
        break;
    case skName:
        ui_->PageControl1->setCurrentWidget(ui_->NameSheet);
        ui_->NameEdit->setFocus();
        break;
    case skPhone:
        ui_->PageControl1->setCurrentWidget(ui_->PhoneSheet);
        ui_->PhoneEdit->setFocus();
        break;
    }
}

void TFindForm::ResetButtonClick() {
    // Through -1 so that the first street's name comes back even when the box still had index 0
    // under a text typed over it.
    ui_->StreetBox->setCurrentIndex(-1);
    ui_->StreetBox->setCurrentIndex(0);
    ui_->PhoneEdit->setText(ui_->PhoneEdit->ZeroText());
    ui_->NameEdit->setText(QString());
    ui_->KvartEdit->setText(QString());
    ui_->HouseEdit->setText(QString());
}

// The street chosen is the item the box holds: the current item when the text still names it,
// else the item the text names (as the box's own completion compares, regardless of case), else
// none. The box itself keeps its old index under a text that names no item, which would search a
// street no longer on the screen.
int TFindForm::StreetChoice() const {
    const QComboBox* box = ui_->StreetBox;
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
    f.PhoneText = ui_->PhoneEdit->PhoneText();
    f.StreetIndex = StreetChoice();
    f.House = ToCp1251(ToFieldCapitals(ui_->HouseEdit->text()));
    f.KvartText = ui_->KvartEdit->text().toStdString();
    f.Name = ToCp1251(ToFieldCapitals(ui_->NameEdit->text()));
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
        ui_->ExitButton->click();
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
    if (watched == ui_->StreetBox->view()) {
        // The open list takes Enter to choose its item and close; the focus moves once it closed.
        if (key == kEnter)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    char16_t enter = kEnter;
                    StreetBoxKeyPress(enter);
                },
                Qt::QueuedConnection);
        return false;
    }
    if (watched == ui_->StreetBox)
        StreetBoxKeyPress(key);
    else if (watched == ui_->HouseEdit)
        HouseEditKeyPress(key);
    else if (watched == ui_->KvartEdit)
        KvartEditKeyPress(key);
    else if (watched == ui_->NameEdit)
        NameEditKeyPress(key);
    else if (watched == ui_->PhoneEdit)
        PhoneEditKeyPress(key);
    return key == 0;
}

namespace {

// Enter moves on and is used up there: passed on, it would reach the dialog after the move and
// press the button that has just got the focus.
void MoveOnEnter(char16_t& Key, QWidget* next) {
    if (Key == kEnter) {
        // A move by a key, as Tab makes one: the button that gets the focus shows its focus frame,
        // so that the user sees which button the next Enter presses.
        next->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        next->setFocus(Qt::TabFocusReason);
        Key = 0;
    }
}

}  // namespace

void TFindForm::StreetBoxKeyPress(char16_t& Key) { MoveOnEnter(Key, ui_->HouseEdit); }

void TFindForm::HouseEditKeyPress(char16_t& Key) { MoveOnEnter(Key, ui_->KvartEdit); }

void TFindForm::KvartEditKeyPress(char16_t& Key) {
    MoveOnEnter(Key, ui_->FindButton);
    // Every printable character but the ten digits is refused; control characters (Backspace,
    // the copy and paste combinations) pass. Delete types no character.
    if (Key >= 32 && Key != 127 && !(Key >= u'0' && Key <= u'9'))
        Key = 0;
}

void TFindForm::NameEditKeyPress(char16_t& Key) { MoveOnEnter(Key, ui_->FindButton); }

void TFindForm::PhoneEditKeyPress(char16_t& Key) { MoveOnEnter(Key, ui_->FindButton); }

QTabWidget* TFindForm::PageControl1() const { return ui_->PageControl1; }
QWidget* TFindForm::AddrSheet() const { return ui_->AddrSheet; }
QWidget* TFindForm::NameSheet() const { return ui_->NameSheet; }
QWidget* TFindForm::PhoneSheet() const { return ui_->PhoneSheet; }
QComboBox* TFindForm::StreetBox() const { return ui_->StreetBox; }
QLineEdit* TFindForm::HouseEdit() const { return ui_->HouseEdit; }
QLineEdit* TFindForm::KvartEdit() const { return ui_->KvartEdit; }
QLineEdit* TFindForm::NameEdit() const { return ui_->NameEdit; }
QLineEdit* TFindForm::PhoneEdit() const { return ui_->PhoneEdit; }
QPushButton* TFindForm::FindButton() const { return ui_->FindButton; }
QPushButton* TFindForm::ExitButton() const { return ui_->ExitButton; }
QPushButton* TFindForm::ResetButton() const { return ui_->ResetButton; }
