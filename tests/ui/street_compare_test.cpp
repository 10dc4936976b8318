// The command line finds a street by FoldCase over the bytes; the dialog by Qt's comparison that
// ignores case over the decoded text, as its box's own completion compares. The two must take the
// same texts for one street: held here over every pair of bytes (a street of one character against
// a typed one), which covers every text, as both compare a character at a time.

#include "directory/win1251.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QTest>

#include <string>

class TStreetCompareTest : public QObject {
    Q_OBJECT

private slots:
    void foldCaseAndTheDialogAgreeOnEveryPairOfBytes() {
        int equal = 0;
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
                const bool byCli = FoldCase(x) == FoldCase(y);
                const bool byDialog = FromCp1251(x).compare(FromCp1251(y), Qt::CaseInsensitive) == 0;
                if (byCli != byDialog)
                    QFAIL(
                        qPrintable(QStringLiteral("bytes %1 and %2: the command line says %3, the dialog %4")
                                       .arg(a, 2, 16)
                                       .arg(b, 2, 16)
                                       .arg(byCli)
                                       .arg(byDialog)));
                equal += byCli ? 1 : 0;
            }
        // Each letter pairs with its other case: the rule is not mere byte equality.
        QVERIFY(equal > 256 + 2 * 60);
    }

    // The dialog's box finds an item as this comparison does.
    void theBoxFindsAsTheComparison() {
        QComboBox box;
        box.addItems(
            {FromCp1251("\xCB\xE5\xED\xE8\xED\xE0 \xF3\xEB."), FromCp1251("\xA8\xEB\xEE\xF7\xED\xE0\xFF")});
        QCOMPARE(
            box.findText(FromCp1251(FoldCase("\xEB\xE5\xED\xE8\xED\xE0 \xF3\xEB.")), Qt::MatchFixedString),
            0);
        QCOMPARE(box.findText(FromCp1251(FoldCase("\xB8\xEB\xEE\xF7\xED\xE0\xFF")), Qt::MatchFixedString), 1);
    }
};

QTEST_MAIN(TStreetCompareTest)
#include "street_compare_test.moc"
