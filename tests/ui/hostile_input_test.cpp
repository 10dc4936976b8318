// The search dialog given texts at their worst, pasted as a user could paste them: a name of
// 100,000 characters, a house of 10, an apartment far outside 32 bits, letters in the phone field,
// and a street list with an enormous line. Whatever each field lets in, the search reads it and
// runs on it without failing in any other way than the conversion error.

#include "ui/TFindForm.h"

#include "directory/exceptions.h"
#include "search/search.h"
#include "support/directory_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// Pasted with Ctrl+V, so the text goes through the field's own limits and conversions.
void Paste(QLineEdit* edit, const QString& text) {
    edit->clear();
    edit->setFocus();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    if (QApplication::clipboard()->text() != text)
        edit->insert(text);  // a platform without a clipboard: what a paste does with it
}

}  // namespace

class THostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        longName = std::string(100'000, '\xDF');  // "Я"
        WriteDirectory(
            dir.Path(),
            {{111111, longName, 1, "0123456789", -32768, 0}, {222222, Cp1251("ИВАНОВ"), 1, "12", 1, 0}},
            {Cp1251("ЛЕНИНА"), std::string(100'000, '\xC0')});
        store.LoadDirectory(dir.Path());
        form = std::make_unique<TFindForm>(store.Streets());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void aNameOfAHundredThousandCharacters() {
        form->SelectSearchPage(skName);
        Paste(form->NameEdit(), QString(100'000, QChar(0x044F)));  // "я"
        const QString shown = form->NameEdit()->text();
        QCOMPARE(shown, QString(100'000, QChar(0x042F)));  // whole, and in capitals
        TDialogFields f = form->DialogFields();
        QVERIFY(f.Name);
        QCOMPARE(f.Name->size(), static_cast<std::size_t>(shown.size()));
        QCOMPARE(Search(form->ReadCriteria()), std::vector<std::int32_t>{0});
    }

    void aHouseOfTenCharacters() {
        form->SelectSearchPage(skAddress);
        form->StreetBox()->setCurrentIndex(0);
        Paste(form->HouseEdit(), QStringLiteral("0123456789"));
        Paste(form->KvartEdit(), QString());
        // The first record's house holds these ten bytes with no NUL; no typed house can equal it.
        QVERIFY(Search(form->ReadCriteria()).empty());
        Paste(form->HouseEdit(), QString(100'000, QChar('1')));
        QVERIFY(Search(form->ReadCriteria()).empty());
    }

    void anApartmentOutsideThirtyTwoBits() {
        form->SelectSearchPage(skAddress);
        form->StreetBox()->setCurrentIndex(0);
        Paste(form->HouseEdit(), QString());
        for (const QString& text : {QStringLiteral("99999999999"), QString(100'000, QChar('9'))}) {
            Paste(form->KvartEdit(), text);
            const std::string shown = form->KvartEdit()->text().toStdString();
            try {
                TSearchCriteria c = form->ReadCriteria();
                QVERIFY(shown.size() < 10);  // only a field that cut the text may read as a number
                Search(c);
            } catch (const EConvertError& e) {
                QCOMPARE(QString::fromStdString(e.Message()),
                         QString::fromStdString("'" + shown + "' is not a valid integer value"));
            }
        }
        Paste(form->KvartEdit(), QStringLiteral("-32768"));
        const std::string shown = form->KvartEdit()->text().toStdString();
        if (shown == "-32768")
            QCOMPARE(Search(form->ReadCriteria()), std::vector<std::int32_t>{0});
    }

    void aStreetOfAHundredThousandCharacters() {
        form->SelectSearchPage(skAddress);
        QCOMPARE(form->StreetBox()->count(), 2);
        form->StreetBox()->setCurrentIndex(1);
        Paste(form->HouseEdit(), QString());
        Paste(form->KvartEdit(), QString());
        form->repaint();
        QCOMPARE(form->DialogFields().StreetIndex, 1);
        QVERIFY(Search(form->ReadCriteria()).empty());  // no record is on street 2
    }

    // Last: a phone field left with an empty position refuses to give up the focus.
    void lettersAndLengthInThePhoneField() {
        form->SelectSearchPage(skPhone);
        for (const QString& text :
             {QStringLiteral("абв-где"), QString(100'000, QChar('7')), QStringLiteral("12-34-56-78-90")}) {
            Paste(form->PhoneEdit(), text);
            try {
                Search(form->ReadCriteria());
            } catch (const EConvertError&) {
                // the dialog's own rule for a phone that is not complete
            }
            QVERIFY(form->DialogFields().PhoneText.size() <= 6);  // the six positions of the mask
        }
    }

    void cleanupTestCase() { form.reset(); }

private:
    std::vector<std::int32_t> Search(const TSearchCriteria& c) {
        TChoice choice;
        SearchDirectory(store, c, choice);
        return {choice.Items().begin(), choice.Items().end()};
    }

    TTempDir dir;
    TDirectoryStore store;
    std::unique_ptr<TFindForm> form;
    std::string longName;
};

QTEST_MAIN(THostileInputTest)
#include "hostile_input_test.moc"
