// Searches and sorts run from the main window's keys: what the grid shows after them, and the
// messages a search gives.

#include "mainwindow_fixture.h"

// The fixture holds INT32_MAX and INT32_MIN, ten-digit phones: the field is ten positions wide.
static const QString kAllPhones = QStringLiteral("000000-00-00");

class TMainWindowSearchTest : public TMainWindowCase {
    Q_OBJECT

private slots:
    void initTestCase() { Init(); }

    void wholeDirectoryThenResorted() {
        QVERIFY(Start(fixture_.Path()));
        TDirectoryGrid& grid = Form1->Grid();

        TModalScript script({Search([](TFindForm& form) {
            QCOMPARE(form.PageControl1()->currentWidget(), form.PhoneSheet());
            QCOMPARE(form.PhoneEdit()->text(), kAllPhones);
        })});
        Press(Qt::Key_F5);
        QVERIFY(script.Done());
        QCOMPARE(grid.RowCount(), kRecords + 1);
        QCOMPARE(grid.FixedRows(), 1);
        QVERIFY(Form1->Table1()->horizontalHeader()->isVisible());
        for (int c = 0; c < 6; ++c)
            QCOMPARE(Form1->Table1()->model()->headerData(c, Qt::Horizontal).toString(), kTitles[c]);
        QCOMPARE(Form1->Table1()->model()->rowCount(), kRecords);
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(grid.TopRow(), 1);
        QCOMPARE(ShownPhones(), PhonesIn(FileOrder()));

        TModalScript none({});
        Press(Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(ShownPhones(), PhonesIn(NameOrder()));
        Press(Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(ShownPhones(), PhonesIn(FileOrder()));
        QVERIFY(none.Done());
    }

    // With row 0 fixed already, a new search keeps the current row and the scroll position as far
    // as the new row count allows.
    void currentRowAndScrollAcrossSearches() {
        QVERIFY(Start(fixture_.Path()));
        TDirectoryGrid& grid = Form1->Grid();
        QScrollBar* scroll = Form1->Table1()->verticalScrollBar();

        TModalScript script({Search(), Search([](TFindForm& f) { SetPhone(f, "100000"); }),
                             Search([](TFindForm& f) { SetPhone(f, "000000"); })});
        Press(Qt::Key_F5);
        QCOMPARE(grid.Row(), 1);
        grid.SetRow(40);
        const int scrolled = scroll->value();
        QVERIFY(scrolled > 0);

        Press(Qt::Key_F5, Qt::ControlModifier);
        QCOMPARE(grid.Row(), 40);
        QCOMPARE(scroll->value(), scrolled);

        Press(Qt::Key_F5);  // one match: the current row comes back to the last row
        QCOMPARE(grid.RowCount(), 2);
        QCOMPARE(grid.Row(), 1);
        QVERIFY(ShownSelected(1));
        QCOMPARE(scroll->value(), 0);

        Press(Qt::Key_F5);
        QCOMPARE(grid.RowCount(), kRecords + 1);
        QCOMPARE(grid.Row(), 1);
        QVERIFY(script.Done());
    }

    void findWithNoMatch() {
        QVERIFY(Start(fixture_.Path()));
        TDirectoryGrid& grid = Form1->Grid();

        TBoxSeen seen;
        TModalScript script({Search(), Search([](TFindForm& f) { SetPhone(f, "999999"); }), Box(seen)});
        Press(Qt::Key_F5);
        QCOMPARE(grid.FixedRows(), 1);
        Press(Qt::Key_F5);
        QVERIFY(script.Done());

        QVERIFY(seen.Shown);
        QCOMPARE(seen.Title, QStringLiteral("Не найдено"));
        QCOMPARE(seen.Text, QStringLiteral("Записей с такими данными не найдено"));
        QCOMPARE(seen.Icon, QMessageBox::Information);
        QCOMPARE(seen.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.GridRowsMeanwhile, 1);

        TitlesOnly();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(Form1->Selection().GetCount(), 0);
    }

    void cancelledFindThenSortFindsNothing() {
        QVERIFY(Start(fixture_.Path()));
        TDirectoryGrid& grid = Form1->Grid();

        TBoxSeen seen;
        TModalScript script({Search(), Escape([](TFindForm& f) {
                                 QCOMPARE(f.PageControl1()->currentWidget(), f.NameSheet());
                                 QTest::keyClicks(f.NameEdit(), "abc");
                                 QVERIFY(!f.NameEdit()->text().isEmpty());
                             }),
                             Box(seen)});
        Press(Qt::Key_F5);
        Press(Qt::Key_F3);
        QCOMPARE(script.Left(), 1);
        QCOMPARE(ShownPhones(), PhonesIn(FileOrder()));
        QCOMPARE(FindForm->NameEdit()->text(), QString());
        QCOMPARE(FindForm->StreetBox()->currentIndex(), 0);
        QCOMPARE(FindForm->PhoneEdit()->text(), kAllPhones);
        QCOMPARE(FindForm->PageControl1()->currentWidget(), FindForm->NameSheet());

        Press(Qt::Key_F4, Qt::ControlModifier);  // a name search with an empty name
        QVERIFY(script.Done());
        QCOMPARE(seen.Text, QStringLiteral("Записей с такими данными не найдено"));
        QCOMPARE(grid.RowCount(), 1);
        QCOMPARE(grid.FixedRows(), 0);
    }

    // A text that is no number fails the search before anything changes; in a sort command the new
    // order stays.
    void conversionErrorLeavesRowsAndNewOrder() {
        QVERIFY(Start(fixture_.Path()));
        TDirectoryGrid& grid = Form1->Grid();

        TBoxSeen findError, sortError;
        TModalScript script({Search(), Search([](TFindForm& f) {
                                 f.SelectSearchPage(skAddress);
                                 f.KvartEdit()->setText("12a");  // pasted: not filtered
                             }),
                             Box(findError), Box(sortError), Search([](TFindForm& f) {
                                 f.KvartEdit()->clear();
                                 f.SelectSearchPage(skPhone);
                             })});
        Press(Qt::Key_F5);
        grid.SetRow(7);
        Press(Qt::Key_F5);
        QCOMPARE(findError.Text, QStringLiteral("'12a' is not a valid integer value."));
        QCOMPARE(findError.Title, QStringLiteral("Телефоный справочник"));
        QCOMPARE(findError.Icon, QMessageBox::Critical);
        QCOMPARE(FindForm->KvartEdit()->text(), QStringLiteral("12a"));
        QCOMPARE(ShownPhones(), PhonesIn(FileOrder()));
        QCOMPARE(grid.Row(), 7);

        Press(Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(sortError.Text, QStringLiteral("'12a' is not a valid integer value."));
        QCOMPARE(ShownPhones(), PhonesIn(FileOrder()));
        QCOMPARE(grid.Row(), 7);
        const TRecordNumbers order = Form1->Store().Order();
        QCOMPARE(std::vector<std::int32_t>(order.begin(), order.end()), NameOrder());

        Press(Qt::Key_F5);
        QVERIFY(script.Done());
        QCOMPARE(ShownPhones(), PhonesIn(NameOrder()));
    }

    // The model the grid's view reads, checked by Qt's own model tester through every shape the
    // grid takes: titles alone, the whole directory, one row, no row, and back.
    void modelServesTheView() {
        QVERIFY(Start(fixture_.Path()));
        QAbstractItemModelTester tester(Form1->Table1()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        TBoxSeen seen;
        TModalScript script({Search(), Search([](TFindForm& f) { SetPhone(f, "100000"); }),
                             Search([](TFindForm& f) { SetPhone(f, "999999"); }), Box(seen),
                             Search([](TFindForm& f) { SetPhone(f, "000000"); })});
        const int rows[] = {kRecords, 1, 1, kRecords};  // the model's rows, under the fixed titles
        for (int rowCount : rows) {
            Press(Qt::Key_F5);
            QCOMPARE(Form1->Table1()->model()->rowCount(), rowCount);
        }
        QVERIFY(script.Done());
        QVERIFY(seen.Shown);
        Press(Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(ShownPhones(), PhonesIn(NameOrder()));
    }

    void cleanup() { Reset(); }
};

QTEST_MAIN(TMainWindowSearchTest)
#include "mainwindow_search_test.moc"
