// The main window on a small directory: the real TForm1 and TFindForm, driven by their keys and
// buttons, the modal windows answered as a user would; and the real browser as a child process for
// its exit code.

#include "support/directory_fixture.h"
#include "ui/TFindForm.h"
#include "ui/TForm1.h"
#include "ui/browser_windows.h"
#include "ui/directory_grid.h"
#include "ui/exception_box.h"

#include "phonebook_version.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <climits>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

const QStringList kTitles = {"№ телефона", "Имя, организация", "Улица", "Дом", "Кварт", "Индекс"};

// 40 ordinary subscribers and three at the edges of the record's fields.
constexpr int kOrdinary = 40;
constexpr int kRecords = kOrdinary + 3;

std::vector<TFixtureEntry> Entries() {
    std::vector<TFixtureEntry> entries;
    for (int i = 0; i < kOrdinary; ++i)
        entries.push_back({100000 + i, Cp1251("АБОНЕНТ ") + std::to_string(i),
                           static_cast<std::int16_t>(1 + i % 3), std::to_string(1 + i % 7),
                           static_cast<std::int16_t>(i % 4), static_cast<std::int16_t>(6240 + i % 2)});
    entries.push_back({INT32_MAX, Cp1251("ЗАВОД ИМЕНИ ОЧЕНЬ ДЛИННОГО НАЗВАНИЯ ДЛЯ СТОЛБЦА"), 3, "123456789",
                       INT16_MIN, INT16_MAX});
    entries.push_back({INT32_MIN, "", 0, "", INT16_MAX, INT16_MIN});
    entries.push_back({1, Cp1251("Ё"), 4, Cp1251("33-А"), 0, 0});
    return entries;
}

const std::vector<std::string> kStreets = {Cp1251("ЛЕНИНА"), Cp1251("МИРА"), Cp1251("САДОВАЯ")};

// The name index lists the records backwards, the address index rotated by five.
std::vector<std::int32_t> NameOrder() {
    std::vector<std::int32_t> order;
    for (int i = kRecords - 1; i >= 0; --i)
        order.push_back(i);
    return order;
}
std::vector<std::int32_t> AddressOrder() {
    std::vector<std::int32_t> order;
    for (int i = 0; i < kRecords; ++i)
        order.push_back((i + 5) % kRecords);
    return order;
}
std::vector<std::int32_t> FileOrder() {
    std::vector<std::int32_t> order;
    for (int i = 0; i < kRecords; ++i)
        order.push_back(i);
    return order;
}

void WriteFixture(const std::filesystem::path& folder) {
    WriteDirectory(folder, Entries(), kStreets, AddressOrder(), NameOrder());
}

// What a message box showed.
struct TBoxSeen {
    bool Shown = false;
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    int GridRowsMeanwhile = -1;
};

// Answers the modal windows that open, one step per window, from a short repeating timer (a modal
// window runs a loop of its own, so the test cannot act on it in line). A step must close its window.
// A window that opens with no step left is rejected and counted.
class TModalScript : public QObject {
public:
    using TStep = std::function<void(QWidget* modal)>;
    explicit TModalScript(std::deque<TStep> steps) : steps_(std::move(steps)) {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(10);
    }
    bool Done() const { return steps_.empty() && unexpected_ == 0; }
    int Left() const { return static_cast<int>(steps_.size()); }
    int Unexpected() const { return unexpected_; }

private:
    void Tick() {
        if (acting_ && acting_->isVisible() && QApplication::activeModalWidget() == acting_)
            return;  // still closing
        acting_ = nullptr;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        acting_ = modal;
        if (steps_.empty()) {
            ++unexpected_;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        TStep step = std::move(steps_.front());
        steps_.pop_front();
        step(modal);
        // The same window may open again before the next tick (the dialog, at the next command).
        if (!modal->isVisible())
            acting_ = nullptr;
    }

    std::deque<TStep> steps_;
    QPointer<QWidget> acting_;
    QTimer timer_;
    int unexpected_ = 0;
};

TModalScript::TStep Box(TBoxSeen& seen) {
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        seen.Shown = true;
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = box->standardButtons();
        if (Form1)
            seen.GridRowsMeanwhile = Form1->Grid().RowCount();
        box->button(QMessageBox::Ok)->click();
    };
}

using TDialogAction = std::function<void(TFindForm&)>;

// The search dialog: fill is run on it, then close. Any other window is rejected.
TModalScript::TStep OnDialog(TDialogAction fill, TDialogAction close) {
    return [fill, close](QWidget* modal) {
        if (modal != FindForm) {
            static_cast<QDialog*>(modal)->reject();
            return;
        }
        if (fill)
            fill(*FindForm);
        close(*FindForm);
    };
}

// The search button pressed after fill.
TModalScript::TStep Search(TDialogAction fill = {}) {
    return OnDialog(std::move(fill),
                    [](TFindForm& form) { QTest::mouseClick(form.FindButton(), Qt::LeftButton); });
}

// Esc pressed in the field that has the focus, after fill.
TModalScript::TStep Escape(TDialogAction fill = {}) {
    return OnDialog(std::move(fill), [](TFindForm& form) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == &form ? focus : &form, Qt::Key_Escape);
    });
}

// The two windows as the entry makes them: the main window first, then the dialog from its streets.
class TBrowser {
public:
    TBrowser() {
        windows_.Create();
        Form1->show();
    }
    bool Active() {
        Form1->activateWindow();
        return QTest::qWaitForWindowActive(Form1);
    }

private:
    TBrowserWindows windows_;
};

// A key pressed in the main window. A closed modal window hands the activation back to the window
// under it on a desktop; the offscreen platform leaves that to the test. The wait is for the active
// window the shortcuts are matched against: a window that counts as active through a window
// belonging to it (QWindow::isActive) may not be that one yet, and the key would then be lost.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QApplication::activeWindow() != Form1) {
        Form1->activateWindow();
        if (!QTest::qWaitFor([] { return QApplication::activeWindow() == Form1; }))
            qWarning("the main window did not become active");
    }
    QTest::keyClick(Form1, static_cast<Qt::Key>(key), modifiers);
}

// The phone column of every data row, as shown.
QStringList ShownPhones() {
    QStringList phones;
    for (int r = 1; r < Form1->Grid().RowCount(); ++r)
        phones << Form1->Grid().CellText(0, r);
    return phones;
}

QStringList PhonesIn(const std::vector<std::int32_t>& order) {
    const std::vector<TFixtureEntry> entries = Entries();
    QStringList phones;
    for (std::int32_t r : order)
        phones << QString::number(entries[static_cast<std::size_t>(r)].Phone);
    return phones;
}

void SetPhone(TFindForm& form, const QString& digits) { form.PhoneEdit()->setText(digits); }

// The colour the grid shows near the right end of a row's last cell (no text reaches there), and
// whether that is the selection colour.
QColor ShownRowColour(int row) {
    TGridView* table = Form1->Table1();
    int right = -table->horizontalScrollBar()->value();
    for (int c = 0; c < 6; ++c)
        right += table->columnWidth(c);
    const QImage shot = table->viewport()->grab().toImage();
    return shot.pixelColor(right - 4, (row - Form1->Grid().TopRow()) * 18 + 9);
}
bool ShownSelected(int row) {
    const QPalette& palette = Form1->Table1()->palette();
    const QColor shown = ShownRowColour(row);
    return shown == palette.color(QPalette::Active, QPalette::Highlight) ||
           shown == palette.color(QPalette::Inactive, QPalette::Highlight);
}

// The grid with the titles alone, as an ordinary row, current and selected.
void TitlesOnly() {
    const TDirectoryGrid& grid = Form1->Grid();
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.FixedRows(), 0);
    QCOMPARE(Form1->Table1()->model()->rowCount(), 1);
    QVERIFY(Form1->Table1()->horizontalHeader()->isHidden());
    QCOMPARE(grid.Row(), 0);
    QVERIFY(ShownSelected(0));
    QCOMPARE(ShownRowColour(1), Form1->Table1()->palette().color(QPalette::Base));
    for (int c = 0; c < 6; ++c)
        QCOMPARE(grid.CellText(c, 0), kTitles[c]);
}

// A click in the middle of a column's title, in the fixed title row.
void ClickTitle(int column) {
    QHeaderView* header = Form1->Table1()->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 9));
}

// The row menu as the right button opens it on a row in view, and one of its items.
QMenu* OpenRowMenu(int row) {
    TGridView* table = Form1->Table1();
    const QPoint at(100, (row - Form1->Grid().TopRow()) * 18 + 9);
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    auto* menu = Form1->findChild<QMenu*>(QStringLiteral("RowMenu"));
    return menu && menu->isVisible() ? menu : nullptr;
}
QAction* MenuItem(QMenu* menu, const char* name) {
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

// The clipboard's text of a whole selection: the titles, then a line per row.
QString ListTsv(const QStringList& rows) {
    return kTitles.join(QLatin1Char('\t')) + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) +
           (rows.isEmpty() ? QString() : QStringLiteral("\n"));
}

// F5 and the search button with the phone at "00-00-00": the whole directory.
bool ListAll() {
    TModalScript script({Search()});
    Press(Qt::Key_F5);
    return script.Done() && Form1->Grid().RowCount() == kRecords + 1;
}

}  // namespace

class TMainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setApplicationName(QStringLiteral("Телефоный справочник"));
        WriteFixture(fixture_.Path());
    }

    void stateRightAfterStart() {
        QVERIFY(Start(fixture_.Path()));

        QCOMPARE(Form1->windowTitle(), QStringLiteral("Телефоны города Гранитска"));
        // Placed as laid out; the outer size counts the frame the platform draws.
        QTRY_COMPARE(Form1->frameGeometry(), QRect(192, 107, 696, 480));
        QCOMPARE(Form1->centralWidget(), Form1->Table1());
        const int menuHeight = Form1->menuBar()->height();
        QCOMPARE(Form1->Table1()->geometry(),
                 QRect(0, menuHeight, Form1->width(), Form1->height() - menuHeight));
        QCOMPARE(Form1->font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(Form1->font().pixelSize(), 11);
        QCOMPARE(Form1->Table1()->font().pixelSize(), 13);
        const QPixmap icon = Form1->windowIcon().pixmap(32, 32);
        QCOMPARE(icon.size(), QSize(32, 32));
        QVERIFY(icon.toImage().pixelColor(16, 20) == QColor(Qt::yellow) ||
                icon.toImage().pixelColor(6, 22) == QColor(Qt::yellow));

        // The menu bar: two menus, then the exit command itself.
        const QList<QAction*> bar = Form1->menuBar()->actions();
        QCOMPARE(bar.size(), 3);
        const QStringList items = {"По имени, организации...", "По адресу...", "По номеру телефона..."};
        const struct {
            const char* title;
            QStringList keys;
        } menus[] = {{"Сортировка", {"Ctrl+F3", "Ctrl+F4", "Ctrl+F5"}}, {"Поиск", {"F3", "F4", "F5"}}};
        for (int m = 0; m < 2; ++m) {
            QCOMPARE(bar[m]->iconText(), QString::fromUtf8(menus[m].title));
            QVERIFY(bar[m]->menu());
            const QList<QAction*> sub = bar[m]->menu()->actions();
            QCOMPARE(sub.size(), 3);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(sub[i]->text(), items[i]);
                QCOMPARE(sub[i]->shortcut(), QKeySequence(menus[m].keys[i]));
            }
        }
        QCOMPARE(bar[2]->iconText(), QStringLiteral("Выход"));
        QVERIFY(!bar[2]->menu());
        QVERIFY(bar[2]->shortcut().isEmpty());

        TitlesOnly();
        QVERIFY(!QTest::currentTestFailed());
        TDirectoryGrid& grid = Form1->Grid();
        QCOMPARE(Form1->Table1()->rowHeight(0), 18);
        QCOMPARE(Form1->Selection().GetCount(), 0);
        QCOMPARE(Form1->Store().RecordCount(), kRecords);
        // The first size has set the widths.
        const int free = Form1->Table1()->width() - 235;
        const int widths[] = {60, FreeWidthShare(free, 7), FreeWidthShare(free, 3), 45, 45, 55};
        for (int c = 0; c < 6; ++c)
            QCOMPARE(grid.ColWidth(c), widths[c]);

        QCOMPARE(FindForm->StreetBox()->count(), 3);
        QCOMPARE(FindForm->StreetBox()->currentIndex(), -1);

        // A sort before any find searches the address page as created: street number 0.
        TModalScript script({});
        Press(Qt::Key_F3, Qt::ControlModifier);
        QVERIFY(script.Done());
        QCOMPARE(ShownPhones(), QStringList{QString::number(INT32_MIN)});
        QCOMPARE(grid.FixedRows(), 1);
    }

    void wholeDirectoryThenResorted() {
        QVERIFY(Start(fixture_.Path()));
        TDirectoryGrid& grid = Form1->Grid();

        TModalScript script({Search([](TFindForm& form) {
            QCOMPARE(form.PageControl1()->currentWidget(), form.PhoneSheet());
            QCOMPARE(form.PhoneEdit()->text(), QStringLiteral("00-00-00"));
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
        QCOMPARE(FindForm->PhoneEdit()->text(), QStringLiteral("00-00-00"));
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

    // The message dispatch shows an error of any kind in the one error box, and the program goes on.
    void guardShowsEveryError() {
        QApplication::setApplicationName(QStringLiteral("Телефоный справочник"));
        const struct {
            std::function<void()> fail;
            const char* shown;
        } cases[] = {
            {[] { throw EConvertError("'x' is not a valid integer value"); },
             "'x' is not a valid integer value."},
            {[] { throw std::bad_alloc(); }, "Out of memory."},
            {[] { throw std::runtime_error("vector too long!"); }, "vector too long!"},
            {[] { throw std::length_error(""); }, ""},
        };
        for (const auto& c : cases) {
            TBoxSeen seen;
            TModalScript script({Box(seen)});
            RunGuarded([&] { c.fail(); });
            QVERIFY(script.Done());
            QCOMPARE(seen.Text, QString::fromUtf8(c.shown));
            QCOMPARE(seen.Title, QStringLiteral("Телефоный справочник"));
            QCOMPARE(seen.Icon, QMessageBox::Critical);
        }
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

    // The dialog belongs to the main window for the window manager: minimised, it takes the main
    // window along instead of leaving it blocked on its own.
    void dialogBelongsToTheMainWindow() {
        QVERIFY(Start(fixture_.Path()));
        QWindow* parent = nullptr;
        TModalScript script(
            {Search([&parent](TFindForm& f) { parent = f.windowHandle()->transientParent(); })});
        Press(Qt::Key_F5);
        QVERIFY(script.Done());
        QCOMPARE(parent, Form1->windowHandle());
        QCOMPARE(FindForm->windowHandle()->transientParent(), nullptr);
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

    void startWithoutStreetFile() {
        scratch_ = std::make_unique<TTempDir>();
        WriteFixture(scratch_->Path());
        std::filesystem::remove(*scratch_ / "Address.dbs");

        TBoxSeen seen;
        TModalScript script({Box(seen), Search()});
        QVERIFY(Start(scratch_->Path()));
        QVERIFY(seen.Shown);
        QCOMPARE(seen.Text, QStringLiteral("Cannot open file Address.dbs."));
        QCOMPARE(seen.Title, QStringLiteral("Телефоный справочник"));
        QCOMPARE(seen.Icon, QMessageBox::Critical);
        QVERIFY(Form1->isVisible());
        QVERIFY(FindForm);
        QCOMPARE(FindForm->StreetBox()->count(), 0);
        QCOMPARE(Form1->Store().RecordCount(), kRecords);
        QCOMPARE(Form1->Grid().RowCount(), 1);

        Press(Qt::Key_F5);
        QVERIFY(script.Done());
        QCOMPARE(Form1->Grid().RowCount(), kRecords + 1);
        QCOMPARE(Form1->Grid().CellText(1, 1), QStringLiteral("АБОНЕНТ 0"));
        QCOMPARE(Form1->Grid().CellText(2, 1), QString());
    }

    void exitCodeIsZero_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("withStreets");
        QTest::addColumn<QString>("driverSaid");
        QTest::newRow("exit command") << "menu" << true << "exit: menu";
        QTest::newRow("close box") << "close" << true << "exit: close box";
        QTest::newRow("close box after a start-up error") << "close" << false << "exit: close box";
        QTest::newRow("out of memory in the message loop") << "throw" << true << "exit: throw";
    }
    void exitCodeIsZero() {
#if !defined(PHONEBOOK_BINARY)
        QSKIP("the browser is not built");
#else
        QFETCH(QString, how);
        QFETCH(bool, withStreets);
        QFETCH(QString, driverSaid);
        TTempDir folder;
        WriteFixture(folder.Path());
        if (!withStreets)
            std::filesystem::remove(folder / "Address.dbs");

        QProcess browser;
        browser.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_PRELOAD", PHONEBOOK_EXIT_DRIVER);
        env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        env.insert("PHONEBOOK_TEST_EXIT", how);
        browser.setProcessEnvironment(env);
        browser.start(PHONEBOOK_BINARY, {});
        QVERIFY(browser.waitForFinished(60000));
        const QString said = QString::fromUtf8(browser.readAllStandardError());
        QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser.exitCode(), 0);
        QVERIFY2(said.contains(driverSaid), qPrintable(said));
        if (!withStreets)
            QVERIFY2(said.contains("box: Телефоный справочник: Cannot open file Address.dbs."),
                     qPrintable(said));
        if (how == "throw")
            QVERIFY2(said.contains("box: Телефоный справочник: Out of memory."), qPrintable(said));
#endif
    }

    // The browser given a folder from another one reads that folder's files and names them with
    // it; help, version and a wrong argument end it at once, with no window.
    void startWithAFolder_data() {
        QTest::addColumn<QStringList>("args");  // DIR stands for the fixture's folder
        QTest::addColumn<bool>("withStreets");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");  // what stderr holds; with a window, what it contains
        const QString version = QStringLiteral("phonebook ") + kPhonebookVersion + "\n";
        QTest::newRow("a folder") << QStringList{"DIR"} << true << 0 << ""
                                  << "exit: close box";
        QTest::newRow("a folder without its street file")
            << QStringList{"DIR"} << false << 0 << ""
            << "box: Телефоный справочник: Cannot open file DIR/Address.dbs.";
        QTest::newRow("a folder after --") << QStringList{"--", "DIR/"} << true << 0 << ""
                                           << "exit: close box";
        QTest::newRow("--help") << QStringList{"--help"} << true << 0 << "Usage: phonebook [DIR]\n"
                                << "";
        QTest::newRow("--version") << QStringList{"--version", "DIR"} << true << 0 << version << "";
        QTest::newRow("no such folder") << QStringList{"DIR/none"} << true << 2 << ""
                                        << "phonebook: no such folder: DIR/none\n";
        QTest::newRow("a file") << QStringList{"DIR/Address.dbd"} << true << 2 << ""
                                << "phonebook: not a folder: DIR/Address.dbd\n";
        QTest::newRow("two folders") << QStringList{"DIR", "DIR"} << true << 2 << ""
                                     << "phonebook: one folder at most: DIR and DIR given (phonebook --help "
                                        "tells the usage)\n";
        QTest::newRow("an unknown option")
            << QStringList{"-x"} << true << 2 << ""
            << "phonebook: unknown option -x (phonebook --help tells the usage)\n";
    }
    void startWithAFolder() {
#if !defined(PHONEBOOK_BINARY)
        QSKIP("the browser is not built");
#else
        QFETCH(QStringList, args);
        QFETCH(bool, withStreets);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TTempDir folder, elsewhere;
        WriteFixture(folder.Path());
        if (!withStreets)
            std::filesystem::remove(folder / "Address.dbs");
        const QString dir = QString::fromStdString(folder.Path().string());
        args.replaceInStrings(QStringLiteral("DIR"), dir);
        err.replace(QStringLiteral("DIR"), dir);

        QProcess browser;
        browser.setWorkingDirectory(QString::fromStdString(elsewhere.Path().string()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LD_PRELOAD", PHONEBOOK_EXIT_DRIVER);
        env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        env.insert("PHONEBOOK_TEST_EXIT", "close");
        browser.setProcessEnvironment(env);
        browser.start(PHONEBOOK_BINARY, args);
        QVERIFY(browser.waitForFinished(60000));
        const QString said = QString::fromUtf8(browser.readAllStandardError());
        const QString printed = QString::fromUtf8(browser.readAllStandardOutput());
        QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser.exitCode(), exitCode);
        QVERIFY2(out.isEmpty() ? printed.isEmpty() : printed.startsWith(out),
                 qPrintable(printed + "|" + out));
        if (err.startsWith("exit: ") || err.startsWith("box: ")) {
            QVERIFY2(said.contains(err), qPrintable(said));
            if (withStreets)  // the folder's files were read, not the empty current folder's
                QVERIFY2(!said.contains("box: "), qPrintable(said));
        } else {
            QCOMPARE(said, err);  // and no window: the driver says nothing
        }
#endif
    }

    void cleanup() {
        browser_.reset();
        here_.reset();
        scratch_.reset();
    }

private:
    // Starts the two windows in folder, the current directory until the test ends.
    bool Start(const std::filesystem::path& folder) {
        here_.emplace(folder);
        browser_ = std::make_unique<TBrowser>();
        return browser_->Active();
    }

    TTempDir fixture_;
    std::unique_ptr<TTempDir> scratch_;
    std::optional<TCurrentDir> here_;
    std::unique_ptr<TBrowser> browser_;
};

QTEST_MAIN(TMainWindowTest)
#include "mainwindow_test.moc"
