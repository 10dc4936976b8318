#pragma once
// The main window on a small directory, as its tests share it: the real TForm1 and TFindForm,
// driven by their keys and buttons, the modal windows answered as a user would.

#include "support/directory_fixture.h"
#include "ui/TFindForm.h"
#include "ui/TForm1.h"
#include "ui/browser_windows.h"
#include "ui/directory_grid.h"
#include "ui/exception_box.h"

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

inline const QStringList kTitles = {"№ телефона", "Имя, организация", "Улица", "Дом", "Кварт", "Индекс"};

// 40 ordinary subscribers and three at the edges of the record's fields.
inline constexpr int kOrdinary = 40;
inline constexpr int kRecords = kOrdinary + 3;

inline std::vector<TFixtureEntry> Entries() {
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

inline const std::vector<std::string> kStreets = {Cp1251("ЛЕНИНА"), Cp1251("МИРА"), Cp1251("САДОВАЯ")};

// The name index lists the records backwards, the address index rotated by five.
inline std::vector<std::int32_t> NameOrder() {
    std::vector<std::int32_t> order;
    for (int i = kRecords - 1; i >= 0; --i)
        order.push_back(i);
    return order;
}
inline std::vector<std::int32_t> AddressOrder() {
    std::vector<std::int32_t> order;
    for (int i = 0; i < kRecords; ++i)
        order.push_back((i + 5) % kRecords);
    return order;
}
inline std::vector<std::int32_t> FileOrder() {
    std::vector<std::int32_t> order;
    for (int i = 0; i < kRecords; ++i)
        order.push_back(i);
    return order;
}

inline void WriteFixture(const std::filesystem::path& folder) {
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

inline TModalScript::TStep Box(TBoxSeen& seen) {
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
inline TModalScript::TStep OnDialog(TDialogAction fill, TDialogAction close) {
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
inline TModalScript::TStep Search(TDialogAction fill = {}) {
    return OnDialog(std::move(fill),
                    [](TFindForm& form) { QTest::mouseClick(form.FindButton(), Qt::LeftButton); });
}

// Esc pressed in the field that has the focus, after fill.
inline TModalScript::TStep Escape(TDialogAction fill = {}) {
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
inline void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    if (QApplication::activeWindow() != Form1) {
        Form1->activateWindow();
        if (!QTest::qWaitFor([] { return QApplication::activeWindow() == Form1; }))
            qWarning("the main window did not become active");
    }
    QTest::keyClick(Form1, static_cast<Qt::Key>(key), modifiers);
}

// The phone column of every data row, as shown.
inline QStringList ShownPhones() {
    QStringList phones;
    for (int r = 1; r < Form1->Grid().RowCount(); ++r)
        phones << Form1->Grid().CellText(0, r);
    return phones;
}

inline QStringList PhonesIn(const std::vector<std::int32_t>& order) {
    const std::vector<TFixtureEntry> entries = Entries();
    QStringList phones;
    for (std::int32_t r : order)
        phones << QString::number(entries[static_cast<std::size_t>(r)].Phone);
    return phones;
}

inline void SetPhone(TFindForm& form, const QString& digits) { form.PhoneEdit()->setText(digits); }

// The colour the grid shows near the right end of a row's last cell (no text reaches there), and
// whether that is the selection colour.
inline QColor ShownRowColour(int row) {
    TGridView* table = Form1->Table1();
    int right = -table->horizontalScrollBar()->value();
    for (int c = 0; c < 6; ++c)
        right += table->columnWidth(c);
    const QImage shot = table->viewport()->grab().toImage();
    return shot.pixelColor(right - 4, (row - Form1->Grid().TopRow()) * 18 + 9);
}
inline bool ShownSelected(int row) {
    const QPalette& palette = Form1->Table1()->palette();
    const QColor shown = ShownRowColour(row);
    return shown == palette.color(QPalette::Active, QPalette::Highlight) ||
           shown == palette.color(QPalette::Inactive, QPalette::Highlight);
}

// The grid with the titles alone, as an ordinary row, current and selected.
inline void TitlesOnly() {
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
inline void ClickTitle(int column) {
    QHeaderView* header = Form1->Table1()->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 9));
}

// The row menu as the right button opens it on a row in view, and one of its items.
inline QMenu* OpenRowMenu(int row) {
    TGridView* table = Form1->Table1();
    const QPoint at(100, (row - Form1->Grid().TopRow()) * 18 + 9);
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    auto* menu = Form1->findChild<QMenu*>(QStringLiteral("RowMenu"));
    return menu && menu->isVisible() ? menu : nullptr;
}
inline QAction* MenuItem(QMenu* menu, const char* name) {
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    return nullptr;
}

// The clipboard's text of a whole selection: the titles, then a line per row.
inline QString ListTsv(const QStringList& rows) {
    return kTitles.join(QLatin1Char('\t')) + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) +
           (rows.isEmpty() ? QString() : QStringLiteral("\n"));
}

// F5 and the search button with the phone field all zeros: the whole directory.
inline bool ListAll() {
    TModalScript script({Search()});
    Press(Qt::Key_F5);
    return script.Done() && Form1->Grid().RowCount() == kRecords + 1;
}

// A test class of the main window: each test starts the two windows in a folder and ends them.
class TMainWindowCase : public QObject {
protected:
    void Init() {
        QApplication::setApplicationName(QStringLiteral("Телефоный справочник"));
        WriteFixture(fixture_.Path());
    }
    void Reset() {
        browser_.reset();
        here_.reset();
        scratch_.reset();
    }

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
