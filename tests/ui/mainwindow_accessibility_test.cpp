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
                QCOMPARE(grid->child(c)->role(), QAccessible::ColumnHeader);
                QCOMPARE(grid->child(c)->text(QAccessible::Name), kTitles[c]);
                QCOMPARE(table->columnDescription(c), kTitles[c]);
                if (table->rowCount() == 0)
                    continue;
                const QList<QAccessibleInterface*> headers =
                    table->cellAt(0, c)->tableCellInterface()->columnHeaderCells();
                QCOMPARE(headers, QList<QAccessibleInterface*>{grid->child(c)});
            }
        };
        // Before a search the titles alone: a table of no rows under its six headers.
        checkTitles();
        QCOMPARE(table->rowCount(), 0);
        QCOMPARE(grid->childCount(), 6);
        // The bridge asks row 0 for a column's header: with no rows it is the header.
        QCOMPARE(table->cellAt(0, 1), grid->child(1));
        QVERIFY(table->cellAt(1, 1)->text(QAccessible::Name).isEmpty());
        QVERIFY(table->selectedRows().isEmpty());

        QVERIFY(ListAll());
        checkTitles();
        QCOMPARE(table->rowCount(), kRecords);
        // The children are the headers and the rows in view; the table reaches every row.
        const int inView = (view->viewport()->height() + 17) / 18;
        QCOMPARE(grid->childCount(), 6 * (1 + std::min(inView, kRecords)));
        const TDirectoryGrid& cells = Form1->Grid();
        for (const auto& [row, column] :
             {std::pair{0, 0}, {kOrdinary, 1}, {kOrdinary + 1, 2}, {kRecords - 1, 5}}) {
            QAccessibleInterface* cell = table->cellAt(row, column);
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->text(QAccessible::Name), cells.CellText(column, row + 1));
            QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
            QCOMPARE(cell->tableCellInterface()->columnIndex(), column);
            if (row < inView)
                QCOMPARE(grid->child(grid->indexOfChild(cell)), cell);
            else
                QCOMPARE(grid->indexOfChild(cell), -1);
            QCOMPARE(cell->parent(), grid);
        }
        // Outside the table, the one empty cell, which no child is.
        for (QAccessibleInterface* outside :
             {table->cellAt(kRecords, 0), table->cellAt(0, 6), table->cellAt(-1, 0)}) {
            QVERIFY(outside && outside->text(QAccessible::Name).isEmpty());
            QVERIFY(!outside->tableCellInterface()->isSelected() && outside->state().invisible);
            QCOMPARE(grid->indexOfChild(outside), -1);
            QCOMPARE(outside, table->cellAt(kRecords, 0));
        }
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
