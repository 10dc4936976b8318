// The main window's grid: column widths, cell texts and drawing, tooltips, navigation and the
// titles' clicks.

#include "mainwindow_fixture.h"

class TMainWindowGridTest : public TMainWindowCase {
    Q_OBJECT

private slots:
    void initTestCase() { Init(); }

    void columnWidthsFollowTheWindow_data() {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("laid out") << 688 << QList<int>{60, 317, 135, 45, 45, 55};
        QTest::newRow("d = 10") << 245 << QList<int>{60, 6, 2, 45, 45, 55};
        QTest::newRow("d = 11") << 246 << QList<int>{60, 7, 3, 45, 45, 55};
        QTest::newRow("narrower than the fixed columns") << 200 << QList<int>{60, -24, -10, 45, 45, 55};
    }

    void columnWidthsFollowTheWindow() {
        QFETCH(int, gridWidth);
        QFETCH(QList<int>, widths);
        QVERIFY(Start(fixture_.Path()));
        Form1->resize(gridWidth, Form1->height());
        QTRY_COMPARE(Form1->Table1()->width(), gridWidth);
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(Form1->Grid().ColWidth(c), widths[c]);
            QCOMPARE(Form1->Table1()->columnWidth(c), std::max(widths[c], 0));
        }
    }

    // In the fixed title row the column borders can be dragged; the dragged width stays until the
    // next size change.
    void dragColumnBorderInFixedRow() {
        QVERIFY(Start(fixture_.Path()));
        QHeaderView* header = Form1->Table1()->horizontalHeader();
        QVERIFY(header->isHidden());  // no fixed row yet: nothing to drag
        QVERIFY(ListAll());
        QVERIFY(header->isVisible());
        QCOMPARE(header->height(), 18);

        QWidget* viewport = header->viewport();
        const int border = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
        const QPoint from(border, 9), to(border + 30, 9);
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        QCOMPARE(Form1->Grid().ColWidth(0), 90);
        QCOMPARE(Form1->Table1()->columnWidth(0), 90);

        Form1->resize(Form1->width() + 10, Form1->height());
        QTRY_COMPARE(Form1->Grid().ColWidth(0), 60);
    }

    void freeWidthShare_data() {
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("seven");
        QTest::addColumn<int>("three");
        const int rows[][3] = {{10, 6, 2},
                               {450, 314, 134},
                               {453, 317, 135},
                               {0, 0, 0},
                               {1, 0, 0},
                               {9, 6, 2},
                               {11, 7, 3},
                               {20, 13, 5},
                               {-1, 0, 0},
                               {-10, -6, -2},
                               {-35, -24, -10},
                               {-235, -164, -70},
                               {1000000, 699999, 299999}};
        for (const auto& r : rows)
            QTest::addRow("%d", r[0]) << r[0] << r[1] << r[2];
    }

    void freeWidthShare() {
        QFETCH(int, d);
        QFETCH(int, seven);
        QFETCH(int, three);
        QCOMPARE(FreeWidthShare(d, 7), seven);
        QCOMPARE(FreeWidthShare(d, 3), three);
    }

    // Where long double carries a 64-bit significand, the products of the doubles 0.7 and 0.3 can be
    // formed directly; the integer rule must agree with every one of them.
    void freeWidthShareMatchesExtendedPrecision() {
        if constexpr (std::numeric_limits<long double>::digits != 64) {
            QSKIP("long double has no 64-bit significand here");
        } else {
            for (int d = -20000; d <= 20000; ++d) {
                const auto seven =
                    static_cast<int>(std::trunc(static_cast<long double>(d) * static_cast<long double>(0.7)));
                const auto three =
                    static_cast<int>(std::trunc(static_cast<long double>(d) * static_cast<long double>(0.3)));
                if (FreeWidthShare(d, 7) != seven || FreeWidthShare(d, 3) != three)
                    QFAIL(qPrintable(QStringLiteral("d = %1").arg(d)));
            }
        }
    }

    void cellTextsOfExtremeRecords() {
        QVERIFY(Start(fixture_.Path()));
        QVERIFY(ListAll());
        const TDirectoryGrid& grid = Form1->Grid();
        const QStringList expected[] = {
            {"2147483647", "ЗАВОД ИМЕНИ ОЧЕНЬ ДЛИННОГО НАЗВАНИЯ ДЛЯ СТОЛБЦА", "САДОВАЯ", "123456789",
             "-32768", "32767"},
            {"-2147483648", "", "", "", "32767", "-32768"},  // street 0: no line
            {"1", "Ё", "", "33-А", "0", "0"},                // street 4: beyond the list
        };
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 6; ++c)
                QCOMPARE(grid.CellText(c, kOrdinary + 1 + k), expected[k][c]);
        QCOMPARE(grid.CellText(6, 1), QString());
        QCOMPARE(grid.CellText(-1, 1), QString());
        QCOMPARE(grid.CellText(0, kRecords + 1), QString());
        QCOMPARE(Form1->Table1()->model()->data(Form1->Table1()->model()->index(0, 2)).toString(),
                 QStringLiteral("ЛЕНИНА"));
    }

    // A data cell's text starts at the cell's very top-left pixel and is clipped to the cell, a
    // text too wide for it ending in an ellipsis; the titles start 2 pixels in. The view draws its
    // cells that way, with lines between them.
    void cellDrawing() {
        QVERIFY(Start(fixture_.Path()));
        TGridView* table = Form1->Table1();
        const QRect cell(4, 3, 40, 17);

        auto render = [&](int column, int row) {
            QImage image(60, 30, QImage::Format_ARGB32);
            image.fill(Qt::magenta);
            QPainter painter(&image);
            table->DrawCell(painter, column, row, cell, false);
            return image;
        };
        auto expect = [&](const QString& text, int inset) {
            QImage image(60, 30, QImage::Format_ARGB32);
            image.fill(Qt::magenta);
            QPainter painter(&image);
            painter.setClipRect(cell);
            painter.fillRect(cell, table->palette().brush(QPalette::Active, QPalette::Base));
            painter.setPen(table->palette().color(QPalette::Active, QPalette::Text));
            painter.setFont(table->font());
            const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, cell.width() - inset,
                                                                   Qt::TextSingleLine);
            // Both texts below are too wide for the cell: what is drawn is cut short by the ellipsis.
            if (!shown.endsWith(QChar(0x2026)))
                return QImage();
            painter.drawText(cell.adjusted(inset, inset, 0, 0),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
            return image;
        };

        QCOMPARE(render(1, 0), expect(kTitles[1], 2));

        QVERIFY(ListAll());
        const QImage drawn = render(1, kOrdinary + 1);
        QCOMPARE(drawn, expect(Form1->Grid().CellText(1, kOrdinary + 1), 0));
        QVERIFY(drawn != expect(Form1->Grid().CellText(1, kOrdinary + 1), 2));
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (!cell.contains(x, y))
                    QCOMPARE(drawn.pixelColor(x, y), QColor(Qt::magenta));

        // On the screen: row 2 (not the current one) is the second row under the fixed titles; its
        // name cell lies right of the 60-pixel phone column, 18 pixels down, the lines left out.
        const QImage shot = table->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect nameCell(60, 18, Form1->Grid().ColWidth(1) - 1, 17);
        QImage alone(nameCell.size(), QImage::Format_ARGB32);
        {
            QPainter painter(&alone);
            table->DrawCell(painter, 1, 2, alone.rect(), false);
        }
        QCOMPARE(shot.copy(nameCell), alone);
        const QColor line = shot.pixelColor(59, 20);
        QVERIFY(line != table->palette().color(QPalette::Base));
        QCOMPARE(shot.pixelColor(100, 35), line);  // under row 2
        QCOMPARE(shot.pixelColor(nameCell.right() + 1, 25), line);
    }

    // A text cut at its cell's edge, in a row or in the fixed titles, is shown whole as a tooltip;
    // a text that fits shows none.
    void clippedTextTooltips() {
        QVERIFY(Start(fixture_.Path()));
        QVERIFY(ListAll());
        TGridView* view = Form1->Table1();
        TDirectoryGrid& grid = Form1->Grid();
        grid.SetColWidth(1, 40);
        grid.SetRow(kRecords);  // the three extreme records in view
        const TGridHeader* header = view->horizontalHeader();
        auto inCell = [&](int column, int row) { return view->CellRect(column, row).center(); };
        auto inTitle = [&](int column) { return QPoint(header->sectionViewportPosition(column) + 4, 4); };
        const struct {
            QWidget* where;
            QPoint at;
            QString tip;
        } cases[] = {
            // The ones that fit first: a tooltip once shown goes away only after a while.
            {view->viewport(), inCell(0, kOrdinary + 3), QString()},  // "1"
            {header->viewport(), inTitle(3), QString()},              // "Дом"
            {view->viewport(), inCell(1, kOrdinary + 1), grid.CellText(1, kOrdinary + 1)},
            {header->viewport(), inTitle(0), kTitles[0]},
            {header->viewport(), inTitle(1), kTitles[1]},
        };
        for (const auto& c : cases) {
            QHelpEvent help(QEvent::ToolTip, c.at, c.where->mapToGlobal(c.at));
            QApplication::sendEvent(c.where, &help);
            QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
        }
    }

    // Keys, the mouse and the wheel in the grid: the current row stays among the data rows and in
    // view; Home and End, with or without Ctrl, go to the first and the last row and column.
    void navigation() {
        QVERIFY(Start(fixture_.Path()));
        TGridView* table = Form1->Table1();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
        TDirectoryGrid& grid = Form1->Grid();
        // The titles alone stay the current row: nothing under them to go to.
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(grid.Row(), 0);
        QVERIFY(ShownSelected(0));

        QVERIFY(ListAll());
        QScrollBar* rows = table->verticalScrollBar();
        const int page = table->viewport()->height() / 18;
        QVERIFY(page > 3 && page < kRecords && 1 + 2 * page >= kRecords);
        QCOMPARE(rows->maximum(), kRecords - page);

        const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
            int row, top;
        } steps[] = {
            {Qt::Key_Down, Qt::NoModifier, 2, 1},
            {Qt::Key_Up, Qt::NoModifier, 1, 1},
            {Qt::Key_Up, Qt::NoModifier, 1, 1},  // never onto the fixed titles
            {Qt::Key_End, Qt::ControlModifier, kRecords, kRecords - page + 1},
            {Qt::Key_Down, Qt::NoModifier, kRecords, kRecords - page + 1},
            {Qt::Key_PageUp, Qt::NoModifier, kRecords - page, kRecords - page},
            {Qt::Key_Home, Qt::ControlModifier, 1, 1},
            {Qt::Key_PageDown, Qt::NoModifier, 1 + page, 2},
            {Qt::Key_PageDown, Qt::NoModifier, kRecords, kRecords - page + 1},
            {Qt::Key_Home, Qt::NoModifier, 1, 1},
            {Qt::Key_End, Qt::NoModifier, kRecords, kRecords - page + 1},
            {Qt::Key_PageUp, Qt::NoModifier, kRecords - page, kRecords - page},
        };
        for (const auto& step : steps) {
            QTest::keyClick(table, static_cast<Qt::Key>(step.key), step.modifiers);
            QCOMPARE(grid.Row(), step.row);
            QCOMPARE(grid.TopRow(), step.top);
            QVERIFY(ShownSelected(step.row));
        }

        QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(100, 3 * 18 + 5));
        QCOMPARE(grid.Row(), 4);
        QVERIFY(ShownSelected(4));
        QVERIFY(!ShownSelected(1));

        QWheelEvent wheel(QPointF(100, 50), table->viewport()->mapToGlobal(QPointF(100, 50)), {},
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &wheel);
        QCOMPARE(rows->value(), QApplication::wheelScrollLines());
        QCOMPARE(grid.Row(), 4);

        // Columns wider than the view: a horizontal scroll bar, the title row going along.
        grid.SetColWidth(1, 2000);
        QScrollBar* columns = table->horizontalScrollBar();
        QTRY_VERIFY(columns->isVisible());
        int total = 0;
        for (int c = 0; c < 6; ++c)
            total += grid.ColWidth(c);
        QCOMPARE(columns->maximum(), total - table->viewport()->width());
        QTest::keyClick(table, Qt::Key_End);
        QCOMPARE(columns->value(), columns->maximum());
        QCOMPARE(table->horizontalHeader()->offset(), columns->maximum());
        QCOMPARE(grid.Row(), kRecords);
        QTest::keyClick(table, Qt::Key_Home);
        QCOMPARE(columns->value(), 0);
        QCOMPARE(table->horizontalHeader()->offset(), 0);
        QCOMPARE(grid.Row(), 1);

        // Fewer rows than the view holds: a click under the last one selects nothing.
        grid.SetColWidth(1, 100);
        QTRY_VERIFY(!columns->isVisible());
        TModalScript street({Search([](TFindForm& f) { f.StreetBox()->setCurrentIndex(0); })});
        Press(Qt::Key_F4);
        QVERIFY(street.Done());
        const int matches = (kOrdinary + 2) / 3;
        QCOMPARE(grid.RowCount(), matches + 1);
        QVERIFY(matches + 2 < page);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(100, 2 * 18 + 5));
        QCOMPARE(grid.Row(), 3);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(100, (matches + 1) * 18 + 5));
        QCOMPARE(grid.Row(), 3);
        QVERIFY(ShownSelected(3));
    }

    // A click on the phone, name or street title runs Ctrl+F5, Ctrl+F3 or Ctrl+F4: the sort,
    // then the search again. The other titles do nothing; a dragged border sorts nothing.
    void titleClicksSort() {
        QVERIFY(Start(fixture_.Path()));
        QVERIFY(ListAll());
        {
            TModalScript none({});
            const struct {
                int column;
                std::vector<std::int32_t> order;
            } clicks[] = {{1, NameOrder()}, {3, NameOrder()}, {2, AddressOrder()}, {4, AddressOrder()},
                          {0, FileOrder()}, {5, FileOrder()}, {2, AddressOrder()}};
            for (const auto& click : clicks) {
                ClickTitle(click.column);
                QCOMPARE(ShownPhones(), PhonesIn(click.order));
                QCOMPARE(Form1->Grid().FixedRows(), 1);
            }
            const TRecordNumbers order = Form1->Store().Order();
            QCOMPARE(std::vector<std::int32_t>(order.begin(), order.end()), AddressOrder());

            QHeaderView* header = Form1->Table1()->horizontalHeader();
            const int border = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(border, 9));
            QTest::mouseMove(header->viewport(), QPoint(border - 20, 9));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(border - 20, 9));
            QCOMPARE(Form1->Grid().ColWidth(1), border + 1 - 20 - header->sectionViewportPosition(1));
            QCOMPARE(ShownPhones(), PhonesIn(AddressOrder()));
            QVERIFY(none.Done());
        }

        // The search that runs again is the dialog's: a phone search that finds one record.
        TModalScript one({Search([](TFindForm& f) { SetPhone(f, "100003"); })});
        Press(Qt::Key_F5);
        QVERIFY(one.Done());
        ClickTitle(1);
        QCOMPARE(ShownPhones(), QStringList{QStringLiteral("100003")});
        QVERIFY(one.Done());
    }

    void cleanup() { Reset(); }
};

QTEST_MAIN(TMainWindowGridTest)
#include "mainwindow_grid_test.moc"
