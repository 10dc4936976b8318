// The main window's grid as a screen reader finds it through Qt's accessibility interfaces.

#include "mainwindow_fixture.h"

class TMainWindowAccessibilityTest : public TMainWindowCase {
    Q_OBJECT

private slots:
    void initTestCase() { Init(); }

    // The grid as a screen reader reads it: a table of the six columns with the titles as column
    // headers, a row for each row under them, each cell the text the grid draws, the current row
    // the selected one, its phone cell the focused one.
    void accessibleTable() {
        QVERIFY(Start(fixture_.Path()));
        TGridView* view = Form1->Table1();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
        QVERIFY(grid && grid->tableInterface());
        QAccessibleTableInterface* table = grid->tableInterface();
        QCOMPARE(grid->role(), QAccessible::Table);
        auto checkTitles = [&] {
            QCOMPARE(table->columnCount(), 6);
            for (int c = 0; c < 6; ++c) {
                const QList<QAccessibleInterface*> headers =
                    table->cellAt(0, c)->tableCellInterface()->columnHeaderCells();
                QCOMPARE(headers.size(), 1);
                QCOMPARE(headers.front()->role(), QAccessible::ColumnHeader);
                QCOMPARE(headers.front()->text(QAccessible::Name), kTitles[c]);
                QCOMPARE(table->columnDescription(c), kTitles[c]);
            }
        };
        // Before a search the titles are the one ordinary row, and the current one.
        checkTitles();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), kTitles[1]);
        QCOMPARE(table->selectedRows(), QList<int>{0});

        QVERIFY(ListAll());
        checkTitles();
        QCOMPARE(table->rowCount(), kRecords);
        QCOMPARE(grid->childCount(), 6 * (kRecords + 1));
        const TDirectoryGrid& cells = Form1->Grid();
        for (const auto& [row, column] :
             {std::pair{0, 0}, {kOrdinary, 1}, {kOrdinary + 1, 2}, {kRecords - 1, 5}}) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->text(QAccessible::Name), cells.CellText(column, row + 1));
            QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
            QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
            QCOMPARE(grid->child(grid->indexOfChild(cell)), cell);
            QCOMPARE(cell->parent(), grid);
        }
        QVERIFY(!table->cellAt(kRecords, 0));
        QVERIFY(!table->cellAt(0, 6));
        // A point on the screen names the cell under it.
        QAccessibleInterface* second = table->cellAt(1, 1);
        QCOMPARE(grid->childAt(second->rect().center().x(), second->rect().center().y()), second);

        QCOMPARE(table->selectedRows(), QList<int>{0});
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        QVERIFY(table->cellAt(0, 0)->state().selected && table->cellAt(0, 0)->state().focused);
        QCOMPARE(grid->focusChild(), table->cellAt(0, 0));

        // The events a reader hears as the row moves need the platform's accessibility; the AT-SPI
        // test hears them. Here, what the reader then finds.
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(table->selectedRows(), QList<int>{2});
        QVERIFY(table->isRowSelected(2) && !table->isRowSelected(0));
        QCOMPARE(grid->focusChild()->text(QAccessible::Name), cells.CellText(0, 3));
        // A reader may move the current row too.
        QVERIFY(table->selectRow(kRecords - 1));
        QCOMPARE(cells.Row(), kRecords);
    }

    void cleanup() { Reset(); }
};

QTEST_MAIN(TMainWindowAccessibilityTest)
#include "mainwindow_accessibility_test.moc"
