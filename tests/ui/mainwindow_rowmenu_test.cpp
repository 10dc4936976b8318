// The main window's row menu and Ctrl+C: what reaches the clipboard.

#include "mainwindow_fixture.h"

class TMainWindowRowMenuTest : public TMainWindowCase {
    Q_OBJECT

private slots:
    void initTestCase() { Init(); }

    // The row menu: the right button selects the row and opens it; "Копировать строку" copies that
    // row as Ctrl+C does, "Копировать список" the whole selection under a line of the titles.
    void rowMenuCopies() {
        QVERIFY(Start(fixture_.Path()));
        QVERIFY(ListAll());
        QMenu* menu = OpenRowMenu(3);
        QVERIFY(menu);
        QCOMPARE(Form1->Grid().Row(), 3);
        QCOMPARE(menu->actions().size(), 2);
        QAction* row = MenuItem(menu, "CopyRowAction");
        QAction* list = MenuItem(menu, "CopyListAction");
        QVERIFY(row && list);
        QCOMPARE(row->iconText(), QStringLiteral("Копировать строку"));
        QCOMPARE(row->shortcut(), QKeySequence(QKeySequence::Copy));
        QCOMPARE(list->iconText(), QStringLiteral("Копировать список"));
        QVERIFY(list->isEnabled());
        row->trigger();
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), Form1->Grid().RowText(3));
        QVERIFY(QApplication::clipboard()->text().startsWith(QStringLiteral("100002\tАБОНЕНТ 2\t")));

        menu = OpenRowMenu(5);
        QVERIFY(menu);
        list->trigger();
        menu->close();
        QStringList rows;
        for (int r = 1; r < Form1->Grid().RowCount(); ++r)
            rows << Form1->Grid().RowText(r);
        QCOMPARE(rows.size(), kRecords);
        QCOMPARE(QApplication::clipboard()->text(), ListTsv(rows));

        // The menu key opens the same menu at the current row's left end, the row unchanged.
        Form1->Grid().SetRow(7);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), Form1->Table1()->mapToGlobal(QPoint()));
        QApplication::sendEvent(Form1->Table1(), &key);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(Form1->Grid().Row(), 7);
        const QPoint rowStart =
            Form1->Table1()->viewport()->mapToGlobal(QPoint(0, (7 - Form1->Grid().TopRow()) * 18));
        QVERIFY2((menu->pos() - rowStart).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(menu->pos().x()).arg(menu->pos().y())));
        menu->close();

        // The list follows the order on screen.
        Press(Qt::Key_F3, Qt::ControlModifier);
        list->trigger();
        QVERIFY(QApplication::clipboard()
                    ->text()
                    .section(QLatin1Char('\n'), 1, 1)
                    .startsWith(QStringLiteral("1\tЁ\t")));
    }

    // Every row of the list, and the row Ctrl+C copies, is one line of six texts, whatever bytes
    // its texts hold.
    void rowMenuListKeepsARowALine() {
        TTempDir odd;
        WriteDirectory(odd.Path(), {{1, Cp1251("ИП\tИВАНОВ\r\nИ.И."), 1, "1\t2", 3, 4}},
                       {Cp1251("Мира\tул.")});
        QVERIFY(Start(odd.Path()));
        TModalScript script({Search()});
        Press(Qt::Key_F5);
        QVERIFY(script.Done());
        QCOMPARE(Form1->Grid().RowCount(), 2);
        QMenu* menu = OpenRowMenu(1);
        QVERIFY(menu);
        MenuItem(menu, "CopyListAction")->trigger();
        menu->close();
        const QString row = QStringLiteral("1\tИП ИВАНОВ  И.И.\tМира ул.\t1 2\t3\t4");
        QCOMPARE(QApplication::clipboard()->text(), ListTsv({row}));

        QApplication::clipboard()->clear();
        Form1->Grid().SetRow(1);
        Press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), row);
    }

    // Up to 100,000 rows copy at once; beyond that the item says how many there are and what
    // writes them all, and copies nothing.
    void rowMenuListLimit() {
        TTempDir big;
        std::vector<TFixtureEntry> entries(TForm1::kCopyListLimit + 1,
                                           TFixtureEntry{2, Cp1251("Я"), 1, "1", 1, 1});
        entries.front().Phone = 1;
        WriteDirectory(big.Path(), entries, kStreets);
        QVERIFY(Start(big.Path()));

        TModalScript script({Search([](TFindForm& f) { SetPhone(f, "000002"); }),
                             Search([](TFindForm& f) { SetPhone(f, "000000"); })});
        Press(Qt::Key_F5);
        QCOMPARE(Form1->Selection().GetCount(), TForm1::kCopyListLimit);
        QMenu* menu = OpenRowMenu(1);
        QVERIFY(menu);
        QAction* list = MenuItem(menu, "CopyListAction");
        QVERIFY(list->isEnabled());
        list->trigger();
        menu->close();
        const QString copied = QApplication::clipboard()->text();
        QCOMPARE(copied.count(QLatin1Char('\n')), TForm1::kCopyListLimit + 1);
        QVERIFY(copied.endsWith(QStringLiteral("\n2\tЯ\tЛЕНИНА\t1\t1\t1\n")));

        Press(Qt::Key_F5);
        QVERIFY(script.Done());
        QCOMPARE(Form1->Selection().GetCount(), TForm1::kCopyListLimit + 1);
        QApplication::clipboard()->setText(QStringLiteral("untouched"));
        menu = OpenRowMenu(1);
        QVERIFY(menu);
        QVERIFY(!list->isEnabled());
        QVERIFY2(list->iconText().startsWith(QStringLiteral("Копировать список")), qPrintable(list->text()));
        QVERIFY2(list->text().contains(QLocale(QLocale::Russian).toString(TForm1::kCopyListLimit + 1)),
                 qPrintable(list->text()));
        QVERIFY(list->text().contains(QStringLiteral("phonebook-cli export")));
        QVERIFY(list->text().contains(QStringLiteral("find")));
        list->trigger();
        menu->close();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    }

    void copyRowToClipboard() {
        QVERIFY(Start(fixture_.Path()));
        QVERIFY(ListAll());
        Form1->Grid().SetRow(kOrdinary + 1);
        Press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("2147483647\tЗАВОД ИМЕНИ ОЧЕНЬ ДЛИННОГО НАЗВАНИЯ ДЛЯ СТОЛБЦА\tСАДОВАЯ\t"
                                "123456789\t-32768\t32767"));
    }

    void cleanup() { Reset(); }
};

QTEST_MAIN(TMainWindowRowMenuTest)
#include "mainwindow_rowmenu_test.moc"
