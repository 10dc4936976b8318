// The main window's grid as a screen reader finds it through Qt's accessibility interfaces.

#include "mainwindow_fixture.h"
#include "ui/found_text.h"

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

    // What a search found, as the grid describes it to a reader: the noun and the verb agree with
    // the number, whose thousands are grouped.
    void foundRecordsText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        const QString nbsp(QChar(0x00A0));
        const struct {
            int count;
            QString text;
        } cases[] = {
            {0, "Записей с такими данными не найдено"},
            {1, "Найдена 1 запись"},
            {2, "Найдено 2 записи"},
            {4, "Найдено 4 записи"},
            {5, "Найдено 5 записей"},
            {11, "Найдено 11 записей"},
            {12, "Найдено 12 записей"},
            {14, "Найдено 14 записей"},
            {21, "Найдена 21 запись"},
            {22, "Найдено 22 записи"},
            {111, "Найдено 111 записей"},
            {112, "Найдено 112 записей"},
            {1001, "Найдена 1" + nbsp + "001 запись"},
            {6183, "Найдено 6" + nbsp + "183 записи"},
            {4000000, "Найдено 4" + nbsp + "000" + nbsp + "000 записей"},
        };
        for (const auto& c : cases)
            QTest::addRow("%d", c.count) << c.count << c.text;
    }
    void foundRecordsText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(FoundRecordsText(count), text);
    }

    // The grid by its name, and what the last search found as its description: a sort keeps it,
    // a search without matches says so and leaves a table of no rows.
    void gridNamedAndDescribed() {
        QVERIFY(Start(fixture_.Path()));
        TGridView* view = Form1->Table1();
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Список абонентов"));
        QVERIFY(grid->text(QAccessible::Description).isEmpty());

        QVERIFY(ListAll());
        QCOMPARE(grid->text(QAccessible::Description), QStringLiteral("Найдено 43 записи"));
        Press(Qt::Key_F3, Qt::ControlModifier);
        QCOMPARE(grid->text(QAccessible::Description), QStringLiteral("Найдено 43 записи"));

        TBoxSeen seen;
        TModalScript script(
            {Search([](TFindForm& form) { SetPhone(form, QStringLiteral("999999")); }), Box(seen)});
        Press(Qt::Key_F5);
        QTRY_VERIFY(script.Done());
        QVERIFY(seen.Shown);
        QCOMPARE(grid->text(QAccessible::Description), seen.Text);
        QCOMPARE(grid->tableInterface()->rowCount(), 0);
        QCOMPARE(grid->childCount(), 6);
        QVERIFY(!grid->focusChild());
        QVERIFY(grid->tableInterface()->selectedCells().isEmpty());
        // The titles' row on the screen is their headers.
        const QRect title = view->CellRect(2, 0);
        const QPoint at = view->viewport()->mapToGlobal(title.center());
        QCOMPARE(grid->childAt(at.x(), at.y()), grid->child(2));
    }

    // The children are the headers and the rows in view wherever the view stands; the table still
    // reaches the rows out of view.
    void childrenAreTheRowsInView() {
        QVERIFY(Start(fixture_.Path()));
        QVERIFY(ListAll());
        TGridView* view = Form1->Table1();
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(view);
        QAccessibleTableInterface* table = grid->tableInterface();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view));
        QTest::keyClick(view, Qt::Key_End);
        const int first = Form1->Grid().TopRow() - 1;
        QVERIFY(first > 0);
        QCOMPARE(grid->childCount(), 6 * (1 + kRecords - first));
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface* child = grid->child(i);
            QCOMPARE(grid->indexOfChild(child), i);
            if (i < 6)
                continue;
            QCOMPARE(child->tableCellInterface()->rowIndex(), first + i / 6 - 1);
            QCOMPARE(child, table->cellAt(first + i / 6 - 1, i % 6));
        }
        QCOMPARE(grid->focusChild(), table->cellAt(kRecords - 1, 0));
        QVERIFY(!grid->child(grid->childCount()));
        QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), Form1->Grid().CellText(1, 1));
        QCOMPARE(grid->indexOfChild(table->cellAt(0, 1)), -1);
    }

    // The menu bar's titles and the row menu's items are reached by a letter of their own, their
    // texts as shown unchanged; Alt and the letter opens a menu.
    void mnemonics() {
        QVERIFY(Start(fixture_.Path()));
        const QList<QAction*> bar = Form1->menuBar()->actions();
        const struct {
            QString shown;
            char16_t letter;
        } titles[] = {{"Сортировка", u'С'}, {"Поиск", u'П'}, {"Выход", u'В'}};
        QCOMPARE(bar.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bar[i]->iconText(), titles[i].shown);
            QCOMPARE(QKeySequence::mnemonic(bar[i]->text()),
                     QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(titles[i].letter))));
        }
        QVERIFY(ListAll());
        QMenu* rowMenu = OpenRowMenu(2);
        QVERIFY(rowMenu);
        QStringList letters;
        for (QAction* item : rowMenu->actions())
            letters << QKeySequence::mnemonic(item->text()).toString();
        rowMenu->close();
        QCOMPARE(letters, (QStringList{"Alt+К", "Alt+С"}));

        // The letter as a Cyrillic keyboard layout gives it, text and all.
        Form1->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form1));
        QTest::sendKeyEvent(QTest::Click, Form1, Qt::Key(u'П'), QStringLiteral("п"), Qt::AltModifier);
        QTRY_VERIFY(bar[1]->menu()->isVisible());
        bar[1]->menu()->close();
    }

    void cleanup() { Reset(); }
};

QTEST_MAIN(TMainWindowAccessibilityTest)
#include "mainwindow_accessibility_test.moc"
