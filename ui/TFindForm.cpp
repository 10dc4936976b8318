#include "ui/TFindForm.h"

#include "ui/phone_edit.h"
#include "ui/qt_text.h"
#include "ui_TFindForm.h"

TFindForm* FindForm = nullptr;

// The button pictures live in a static library, whose resource registration the linker would drop
// unless something refers to it. (The macro declares a function and must stay outside namespaces.)
static void InitFindFormResources() { Q_INIT_RESOURCE(findform); }

TFindForm::TFindForm(const TStringList& streets, QWidget* parent) : QDialog(parent), ui(new Ui::TFindForm) {
    InitFindFormResources();
    ui->setupUi(this);
    connect(ui->FindButton, &QPushButton::clicked, this, [this] { done(1); });
    connect(ui->ExitButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(ui->ResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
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
    ui->StreetBox->setCurrentIndex(-1);
    ui->StreetBox->setCurrentIndex(0);
    ui->PhoneEdit->setText(QStringLiteral("000000"));
    ui->NameEdit->setText(QString());
    ui->KvartEdit->setText(QString());
    ui->HouseEdit->setText(QString());
}

TDialogFields TFindForm::DialogFields() const {
    TDialogFields f;
    f.PhoneText = ui->PhoneEdit->PhoneText();
    f.StreetIndex = ui->StreetBox->currentIndex();
    f.House = ToCp1251(ToFieldCapitals(ui->HouseEdit->text()));
    f.KvartText = ui->KvartEdit->text().toStdString();
    f.Name = ToCp1251(ToFieldCapitals(ui->NameEdit->text()));
    f.Kind = GetSearchKind();
    return f;
}

TSearchCriteria TFindForm::ReadCriteria() const { return ::ReadCriteria(DialogFields()); }

int TFindForm::ShowModal() {
    int result = exec();
    if (isVisible())
        hide();
    return result == 1 ? 1 : 2;
}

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
