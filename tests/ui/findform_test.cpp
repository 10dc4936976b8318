// The search dialog through its real widgets: what the search reads from each page, the reset, the
// keys of every field, the phone field's refusal and the ways the dialog closes.

#include "ui/TFindForm.h"
#include "ui/phone_edit.h"

#include "directory/exceptions.h"
#include "support/directory_fixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kStreets[] = {"ЛЕНИНА", "МИРА", "МИРНАЯ", "ЁЛОЧНАЯ"};

TStringList Streets() {
    TStringList list;
    for (const char* name : kStreets)
        list.Add(Cp1251(name));
    return list;
}

QWidget* Focused() { return QApplication::focusWidget(); }

// Typed key by key into the focused widget: QTest::keyClicks cannot type Cyrillic.
void Type(const QString& text) {
    for (QChar c : text) {
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, Focused(), key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, Focused(), key, QString(c), Qt::NoModifier);
    }
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focused(), key, modifiers);
}

void Click(QWidget* widget, QPoint at = QPoint()) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at.isNull() ? widget->rect().center() : at);
}

struct TModalRun {
    int Result = 0;
    bool AllStepsRan = false;
};

// Shows the dialog modally and plays the steps, one each time a modal window (the dialog, or a
// message box over it) is up and active. A run that gets stuck is closed after a few seconds.
TModalRun RunModal(TFindForm& form, std::vector<std::function<void()>> steps) {
    std::size_t next = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (clock.elapsed() > 5000) {
            modal->close();
            return;
        }
        // A message box closing leaves no active window here; the dialog under it is activated again.
        if (QApplication::activeWindow() != modal) {
            modal->activateWindow();
            return;
        }
        if (next < steps.size())
            steps[next++]();
    });
    timer.start();
    TModalRun run;
    run.Result = form.ShowModal();
    run.AllStepsRan = next == steps.size();
    return run;
}

void ShowActive(TFindForm& form) {
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

// The message box up over the dialog: its text, after which it is closed.
QString TakeMessage() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr)
        return QStringLiteral("<no message box>");
    const QString text = box->text();
    box->accept();
    return text;
}

std::string HouseOf(const TSearchCriteria& c) { return std::string(c.HouseWanted.data()); }

}  // namespace

class FindFormTest : public QObject {
    Q_OBJECT
private slots:
    void createdState();
    void readsEachPage_data();
    void readsEachPage();
    void phoneText_data();
    void phoneText();
    void capitals_data();
    void capitals();
    void kvartFilter_data();
    void kvartFilter();
    void resetValues();
    void resetWithoutStreets();
    void streetBox_data();
    void streetBox();
    void streetIsTheWholeText_data();
    void streetIsTheWholeText();
    void streetPrefixLeftAloneChoosesNone();
    void streetListKeys();
    void enterMovesFocus_data();
    void enterMovesFocus();
    void tabOrder();
    void focusFrameFromKeys_data();
    void focusFrameFromKeys();
    void frameAsksForTitleAndCloseOnly();
    void phoneRefusal_data();
    void phoneRefusal();
    void phoneTypedOnOpening();
    void phoneOnlyTakesDigits();
    void phoneAsLongAsTheLongestPhone_data();
    void phoneAsLongAsTheLongestPhone();
    void closing_data();
    void closing();
    void closedByApplicationEnd();
    void placement();
    void accessibleNames();
};

void FindFormTest::createdState() {
    TFindForm form(Streets());
    QCOMPARE(form.windowTitle(), QStringLiteral("Пераметры поиска"));
    QCOMPARE(form.windowType(), Qt::Tool);
    QCOMPARE(form.size(), QSize(316, 186));
    QCOMPARE(form.PageControl1()->currentWidget(), form.AddrSheet());
    QCOMPARE(form.focusWidget(), form.FindButton());
    QComboBox* box = form.StreetBox();
    QCOMPARE(box->count(), 4);
    for (int i = 0; i < box->count(); ++i)
        QCOMPARE(box->itemText(i), QString::fromUtf8(kStreets[i]));
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->currentText(), QString());
    QVERIFY(box->isEditable());
    QCOMPARE(box->maxVisibleItems(), 18);
    QCOMPARE(form.PhoneEdit()->displayText(), QStringLiteral("00-00-00"));
    QCOMPARE(form.HouseEdit()->toolTip(), QStringLiteral("с буквой -  33-А"));
    QCOMPARE(form.NameEdit()->toolTip(), QStringLiteral("не зависит от регистра"));
    QCOMPARE(form.PageControl1()->tabText(1), QStringLiteral("Имя, организация"));
    for (QPushButton* b : {form.FindButton(), form.ExitButton(), form.ResetButton()}) {
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
        QCOMPARE(b->iconSize(), QSize(32, 32));
        QVERIFY(!b->icon().isNull());
    }

    // A search from the dialog as created: no street chosen, any phone.
    const TSearchCriteria c = form.ReadCriteria();
    QCOMPARE(c.Kind, skAddress);
    QCOMPARE(c.PhoneWanted, 0);
    QCOMPARE(c.StreetWanted, 0);
    QCOMPARE(HouseOf(c), std::string());
    QCOMPARE(c.KvartWanted, 0);
    QCOMPARE(c.NameWanted, std::string());
}

void FindFormTest::readsEachPage_data() {
    // typed: what goes into StreetBox, HouseEdit, KvartEdit, NameEdit, PhoneEdit, in that order.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("streetWanted");
    QTest::addColumn<QString>("houseWanted");
    QTest::addColumn<int>("kvartWanted");
    QTest::addColumn<QString>("nameWanted");
    QTest::addColumn<int>("phoneWanted");
    QTest::newRow("address") << int(skAddress) << QStringList{"мирн", "33а", "12", "", ""} << 3 << "33А" << 12
                             << "" << 0;
    QTest::newRow("name") << int(skName) << QStringList{"", "", "", "ёлка ltd", ""} << 0 << "" << 0
                          << "ЁЛКА LTD" << 0;
    QTest::newRow("phone") << int(skPhone) << QStringList{"", "", "", "", "123456"} << 0 << "" << 0 << ""
                           << 123456;
}

void FindFormTest::readsEachPage() {
    QFETCH(int, kind);
    QFETCH(QStringList, typed);
    TFindForm form(Streets());
    ShowActive(form);
    form.SelectSearchPage(static_cast<TSearchKind>(kind));
    QWidget* const fields[] = {form.StreetBox(), form.HouseEdit(), form.KvartEdit(), form.NameEdit(),
                               form.PhoneEdit()};
    for (int i = 0; i < 5; ++i) {
        if (typed[i].isEmpty())
            continue;
        fields[i]->setFocus();
        if (fields[i] == form.PhoneEdit())
            form.PhoneEdit()->setCursorPosition(0);
        Type(typed[i]);
    }

    const TSearchCriteria c = form.ReadCriteria();
    QCOMPARE(int(c.Kind), kind);
    QTEST(int(c.StreetWanted), "streetWanted");
    QFETCH(QString, houseWanted);
    QCOMPARE(HouseOf(c), Cp1251(houseWanted.toStdString()));
    QTEST(int(c.KvartWanted), "kvartWanted");
    QFETCH(QString, nameWanted);
    QCOMPARE(c.NameWanted, Cp1251(nameWanted.toStdString()));
    QTEST(int(c.PhoneWanted), "phoneWanted");
}

void FindFormTest::phoneText_data() {
    QTest::addColumn<QList<int>>("emptied");  // shown positions cleared with Delete
    QTest::addColumn<QString>("text");
    QTest::newRow("reset value") << QList<int>{} << "000000";
    QTest::newRow("inner position empty") << QList<int>{3} << "00 000";
    QTest::newRow("last two empty") << QList<int>{6, 7} << "0000";
    QTest::newRow("inner and last empty") << QList<int>{1, 7} << "0 000";
    QTest::newRow("all empty") << QList<int>{0, 1, 3, 4, 6, 7} << "";
}

void FindFormTest::phoneText() {
    QFETCH(QList<int>, emptied);
    QFETCH(QString, text);
    TFindForm form(Streets());
    for (int pos : emptied) {
        form.PhoneEdit()->setCursorPosition(pos);
        QTest::keyClick(form.PhoneEdit(), Qt::Key_Delete);
    }
    QCOMPARE(QString::fromStdString(form.DialogFields().PhoneText), text);
}

void FindFormTest::capitals_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::newRow("house typed") << "HouseEdit" << false << "33а"
                                 << "33А";
    QTest::newRow("house pasted") << "HouseEdit" << true << "7б/b"
                                  << "7Б/B";
    QTest::newRow("name typed") << "NameEdit" << false << "ёлка ltd"
                                << "ЁЛКА LTD";
    QTest::newRow("name pasted") << "NameEdit" << true << "ул. ёлки, Ltd"
                                 << "УЛ. ЁЛКИ, LTD";
}

void FindFormTest::capitals() {
    QFETCH(QString, field);
    QFETCH(bool, pasted);
    QFETCH(QString, input);
    TFindForm form(Streets());
    ShowActive(form);
    form.SelectSearchPage(field == "NameEdit" ? skName : skAddress);
    auto* edit = form.findChild<QLineEdit*>(field);
    edit->setFocus();
    if (pasted) {
        QApplication::clipboard()->setText(input);
        Press(Qt::Key_V, Qt::ControlModifier);
    } else {
        Type(input);
    }
    QTEST(edit->text(), "shown");
}

void FindFormTest::kvartFilter_data() {
    // Each key goes into a field holding "5"; key 0 pastes the text instead.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Cyrillic letter") << 0x416 << "ж"
                                     << "5";
    QTest::newRow("Latin letter") << int(Qt::Key_B) << "b"
                                  << "5";
    QTest::newRow("space") << int(Qt::Key_Space) << " "
                           << "5";
    QTest::newRow("minus") << int(Qt::Key_Minus) << "-"
                           << "5";
    QTest::newRow("digit") << int(Qt::Key_7) << "7"
                           << "57";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "\b"
                               << "";
    QTest::newRow("pasted, not filtered") << 0 << "1a"
                                          << "51a";
}

void FindFormTest::kvartFilter() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    TFindForm form(Streets());
    ShowActive(form);
    form.SelectSearchPage(skAddress);
    form.KvartEdit()->setFocus();
    Type(QStringLiteral("5"));
    if (key == 0) {
        QApplication::clipboard()->setText(text);
        Press(Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::sendKeyEvent(QTest::Press, Focused(), static_cast<Qt::Key>(key), text, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, Focused(), static_cast<Qt::Key>(key), text, Qt::NoModifier);
    }
    QCOMPARE(form.KvartEdit()->text(), shown);
    if (shown == "51a") {
        // What the search makes of a pasted non-number is the conversion error.
        try {
            form.ReadCriteria();
            QFAIL("no conversion error");
        } catch (const EConvertError& e) {
            QCOMPARE(e.Message(), std::string("'51a' is not a valid integer value"));
        }
    }
}

void FindFormTest::resetValues() {
    TFindForm form(Streets());
    ShowActive(form);
    form.ResetButtonClick();
    // A text typed over the first street: the box keeps its index under it, the reset must still
    // bring the first street back.
    form.StreetBox()->setFocus();
    form.StreetBox()->lineEdit()->selectAll();
    Type(QStringLiteral("нет такой"));
    form.HouseEdit()->setText(QStringLiteral("1"));
    form.KvartEdit()->setText(QStringLiteral("2"));
    form.NameEdit()->setText(QStringLiteral("Х"));
    form.PhoneEdit()->setText(QStringLiteral("123456"));
    form.PageControl1()->setCurrentWidget(form.NameSheet());

    Click(form.ResetButton());
    QVERIFY(form.isVisible());
    QCOMPARE(form.PageControl1()->currentWidget(), form.NameSheet());
    QCOMPARE(form.StreetBox()->currentIndex(), 0);
    QCOMPARE(form.StreetBox()->currentText(), QStringLiteral("ЛЕНИНА"));
    QCOMPARE(form.PhoneEdit()->displayText(), QStringLiteral("00-00-00"));
    QCOMPARE(form.HouseEdit()->text(), QString());
    QCOMPARE(form.KvartEdit()->text(), QString());
    QCOMPARE(form.NameEdit()->text(), QString());
    const TSearchCriteria c = form.ReadCriteria();
    QCOMPARE(c.StreetWanted, 1);
    QCOMPARE(c.PhoneWanted, 0);
    QCOMPARE(c.Kind, skName);
}

void FindFormTest::resetWithoutStreets() {
    TFindForm form{TStringList()};
    form.ResetButtonClick();
    QCOMPARE(form.StreetBox()->currentIndex(), -1);
    QCOMPARE(form.ReadCriteria().StreetWanted, 0);
}

void FindFormTest::streetBox_data() {
    // Typed over the first street, which the reset has chosen.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("index");
    QTest::newRow("nothing typed") << "" << 0;
    QTest::newRow("completed from a prefix") << "ми" << 1;
    QTest::newRow("completed further") << "мирн" << 2;
    QTest::newRow("whole name, other case") << "ёлочная" << 3;
    QTest::newRow("no street by that name") << "мирный" << -1;
}

void FindFormTest::streetBox() {
    QFETCH(QString, typed);
    QFETCH(int, index);
    TFindForm form(Streets());
    ShowActive(form);
    form.ResetButtonClick();
    form.SelectSearchPage(skAddress);
    if (!typed.isEmpty()) {
        form.StreetBox()->lineEdit()->selectAll();
        Type(typed);
    }
    QCOMPARE(form.DialogFields().StreetIndex, index);
    if (index >= 0)
        QCOMPARE(form.StreetBox()->currentText().toUpper(), form.StreetBox()->itemText(index));
    Press(Qt::Key_Return);
    QCOMPARE(Focused(), form.HouseEdit());
    QCOMPARE(form.StreetBox()->count(), 4);  // typed text never becomes an item
    QCOMPARE(form.DialogFields().StreetIndex, index);
}

void FindFormTest::streetIsTheWholeText_data() {
    // A streets file in no order, where one street's name begins another's.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    QTest::newRow("a prefix of two streets") << "ми" << -1;
    QTest::newRow("a street whose name begins the one before it") << "мира" << 1;
    QTest::newRow("the longer one") << "МИРА 2-я" << 0;
    QTest::newRow("a blank more") << "мира " << -1;
    QTest::newRow("a prefix of the last") << "лени" << -1;
}

// The street searched for is the one whose whole name the box shows, never one it begins: the box's
// text set as it stands, with no completion.
void FindFormTest::streetIsTheWholeText() {
    QFETCH(QString, text);
    QFETCH(int, index);
    TStringList streets;
    for (const char* name : {"МИРА 2-Я", "МИРА", "ЛЕНИНА"})
        streets.Add(Cp1251(name));
    TFindForm form(streets);
    form.ResetButtonClick();
    form.SelectSearchPage(skAddress);
    form.StreetBox()->lineEdit()->setText(text);
    QCOMPARE(form.DialogFields().StreetIndex, index);
}

// The completion a prefix typed gets taken away again: the box shows the prefix alone, and no
// street is chosen.
void FindFormTest::streetPrefixLeftAloneChoosesNone() {
    TFindForm form(Streets());
    ShowActive(form);
    form.ResetButtonClick();
    form.SelectSearchPage(skAddress);
    form.StreetBox()->lineEdit()->selectAll();
    Type("ми");
    QCOMPARE(form.DialogFields().StreetIndex, 1);  // completed to МИРА
    Press(Qt::Key_Delete);
    QCOMPARE(form.StreetBox()->currentText(), QString("ми"));
    QCOMPARE(form.DialogFields().StreetIndex, -1);
}

void FindFormTest::streetListKeys() {
    TFindForm form(Streets());
    ShowActive(form);
    form.ResetButtonClick();
    form.SelectSearchPage(skAddress);
    QComboBox* box = form.StreetBox();
    QAbstractItemView* list = box->view();

    // Esc only closes the open list.
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
    QVERIFY(form.isVisible());

    // Enter takes the highlighted street, closes the list and moves on to the house.
    box->showPopup();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QTRY_COMPARE(form.focusWidget(), form.HouseEdit());
    QCOMPARE(form.DialogFields().StreetIndex, 1);
    QVERIFY(form.isVisible());
}

void FindFormTest::enterMovesFocus_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("first");  // where the focus is when the dialog opens
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("street") << int(skAddress) << "StreetBox"
                            << "StreetBox"
                            << "HouseEdit";
    QTest::newRow("house") << int(skAddress) << "StreetBox"
                           << "HouseEdit"
                           << "KvartEdit";
    QTest::newRow("apartment") << int(skAddress) << "StreetBox"
                               << "KvartEdit"
                               << "FindButton";
    QTest::newRow("name") << int(skName) << "NameEdit"
                          << "NameEdit"
                          << "FindButton";
    QTest::newRow("phone") << int(skPhone) << "PhoneEdit"
                           << "PhoneEdit"
                           << "FindButton";
}

void FindFormTest::enterMovesFocus() {
    QFETCH(int, kind);
    QFETCH(QString, first);
    QFETCH(QString, from);
    QFETCH(QString, to);
    TFindForm form(Streets());
    form.SelectSearchPage(static_cast<TSearchKind>(kind));
    const TModalRun run = RunModal(form, {[&] {
                                       QCOMPARE(Focused(), form.findChild<QWidget*>(first));
                                       form.findChild<QWidget*>(from)->setFocus();
                                       Press(Qt::Key_Return);
                                       QCOMPARE(Focused(), form.findChild<QWidget*>(to));
                                       // On the search button a second Enter runs the search; elsewhere the
                                       // dialog stays open.
                                       Press(Qt::Key_Return);
                                       if (form.isVisible())
                                           Click(form.ExitButton());
                                   }});
    QVERIFY(run.AllStepsRan);
    QCOMPARE(run.Result, to == "FindButton" ? 1 : 2);
}

void FindFormTest::tabOrder() {
    TFindForm form(Streets());
    ShowActive(form);
    const QList<QWidget*> addressRound = {form.StreetBox(),
                                          form.HouseEdit(),
                                          form.KvartEdit(),
                                          form.FindButton(),
                                          form.ExitButton(),
                                          form.ResetButton(),
                                          form.PageControl1()->tabBar(),
                                          form.StreetBox()};
    form.SelectSearchPage(skAddress);
    for (int i = 1; i < addressRound.size(); ++i) {
        Press(Qt::Key_Tab);
        QCOMPARE(Focused(), addressRound[i]);
    }
    form.SelectSearchPage(skPhone);
    Press(Qt::Key_Tab);
    QCOMPARE(Focused(), form.FindButton());
}

void FindFormTest::focusFrameFromKeys_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("Enter in the apartment")
        << int(skAddress) << "KvartEdit" << int(Qt::Key_Return) << "FindButton";
    QTest::newRow("Enter in the name") << int(skName) << "NameEdit" << int(Qt::Key_Return) << "FindButton";
    QTest::newRow("Enter in the phone") << int(skPhone) << "PhoneEdit" << int(Qt::Key_Enter) << "FindButton";
    QTest::newRow("Tab from the search button")
        << int(skPhone) << "FindButton" << int(Qt::Key_Tab) << "ExitButton";
}

// A button that got the focus from a key shows its focus frame: the style is told so, and the
// button is drawn otherwise than without it.
void FindFormTest::focusFrameFromKeys() {
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    TFindForm form(Streets());
    form.SelectSearchPage(static_cast<TSearchKind>(kind));
    const TModalRun run = RunModal(form, {[&] {
                                       form.findChild<QWidget*>(from)->setFocus(Qt::OtherFocusReason);
                                       form.setAttribute(Qt::WA_KeyboardFocusChange, false);
                                       Press(static_cast<Qt::Key>(key));
                                       auto* button = form.findChild<QPushButton*>(to);
                                       QCOMPARE(Focused(), static_cast<QWidget*>(button));
                                       QStyleOptionButton option;
                                       option.initFrom(button);
                                       QVERIFY(option.state & QStyle::State_HasFocus);
                                       QVERIFY(option.state & QStyle::State_KeyboardFocusChange);
                                       const QImage shown = button->grab().toImage();
                                       form.setAttribute(Qt::WA_KeyboardFocusChange, false);
                                       QVERIFY(shown != button->grab().toImage());
                                       Click(form.ExitButton());
                                   }});
    QVERIFY(run.AllStepsRan);
}

// The window manager is asked for a caption bar with the close box alone, on a window of fixed size.
void FindFormTest::frameAsksForTitleAndCloseOnly() {
    TFindForm form(Streets());
    const Qt::WindowFlags flags = form.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.minimumSize(), QSize(316, 186));
    QCOMPARE(form.maximumSize(), QSize(316, 186));
    ShowActive(form);
    QCOMPARE(form.windowHandle()->minimumSize(), QSize(316, 186));
    QCOMPARE(form.windowHandle()->maximumSize(), QSize(316, 186));
    QVERIFY(!form.windowHandle()->flags().testFlag(Qt::WindowMinimizeButtonHint));
}

void FindFormTest::phoneRefusal_data() {
    QTest::addColumn<QString>("leave");
    QTest::newRow("click on the search button") << "find";
    QTest::newRow("click on the exit button") << "exit";
    QTest::newRow("click on a page tab") << "tab";
    QTest::newRow("wheel over the page tabs") << "wheel";
    QTest::newRow("Tab") << "Tab";
    QTest::newRow("Ctrl+Tab") << "Ctrl+Tab";
    QTest::newRow("Enter") << "Enter";
}

void FindFormTest::phoneRefusal() {
    QFETCH(QString, leave);
    TFindForm form(Streets());
    form.SelectSearchPage(skPhone);
    QLineEdit* phone = form.PhoneEdit();
    const TModalRun run = RunModal(
        form, {
                  [&] {
                      phone->setCursorPosition(3);
                      Press(Qt::Key_Delete);  // "00- 0-00": changed, one position empty
                      if (leave == "find")
                          Click(form.FindButton());
                      else if (leave == "exit")
                          Click(form.ExitButton());
                      else if (leave == "tab") {
                          QTabBar* tabs = form.PageControl1()->tabBar();
                          Click(tabs, tabs->tabRect(0).center());
                      } else if (leave == "wheel") {
                          QTabBar* tabs = form.PageControl1()->tabBar();
                          const QPoint at = tabs->tabRect(2).center();
                          QWheelEvent wheel(at, tabs->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                                            Qt::NoModifier, Qt::NoScrollPhase, false);
                          QApplication::sendEvent(tabs, &wheel);
                      } else if (leave == "Ctrl+Tab")
                          Press(Qt::Key_Tab, Qt::ControlModifier);
                      else
                          Press(leave == "Tab" ? Qt::Key_Tab : Qt::Key_Return);
                  },
                  [&] {
                      QCOMPARE(TakeMessage(),
                               QStringLiteral("Invalid input value.  Use escape key to abandon changes."));
                  },
                  [&] {
                      // Refused: the focus is back with the caret on the empty position, nothing pressed.
                      QCOMPARE(Focused(), phone);
                      QCOMPARE(phone->cursorPosition(), 3);
                      QCOMPARE(form.PageControl1()->currentWidget(), form.PhoneSheet());
                      Press(Qt::Key_Escape);  // abandons the change, keeps the dialog open
                  },
                  [&] {
                      QCOMPARE(phone->displayText(), QStringLiteral("00-00-00"));
                      Press(Qt::Key_Escape);  // unchanged now: closes
                  },
              });
    QVERIFY(run.AllStepsRan);
    QCOMPARE(run.Result, 2);
}

// The dialog opened on the phone page after a reset: a number typed at once is the number searched.
void FindFormTest::phoneTypedOnOpening() {
    TFindForm form(Streets());
    form.ResetButtonClick();
    form.SelectSearchPage(skPhone);
    const TModalRun run = RunModal(form, {[&] {
                                       Type(QStringLiteral("765432"));
                                       Click(form.FindButton());
                                   }});
    QVERIFY(run.AllStepsRan);
    QCOMPARE(run.Result, 1);
    QCOMPARE(form.DialogFields().PhoneText, std::string("765432"));
}

void FindFormTest::phoneOnlyTakesDigits() {
    TFindForm form(Streets());
    ShowActive(form);
    form.SelectSearchPage(skPhone);
    form.PhoneEdit()->setCursorPosition(0);
    Type(QStringLiteral("1a\u0663 2"));  // a Latin letter, an Arabic-Indic three, a space
    QCOMPARE(form.PhoneEdit()->displayText(), QStringLiteral("12-00-00"));
}

void FindFormTest::phoneAsLongAsTheLongestPhone_data() {
    QTest::addColumn<int>("digits");  // of the directory's longest phone
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("typedShown");
    QTest::newRow("none") << 0 << "00-00-00"
                          << "123456"
                          << "12-34-56";
    QTest::newRow("three") << 3 << "00-00-00"
                           << "123456"
                           << "12-34-56";
    QTest::newRow("six") << 6 << "00-00-00"
                         << "123456"
                         << "12-34-56";
    QTest::newRow("seven") << 7 << "000-00-00"
                           << "3712345"
                           << "371-23-45";
    QTest::newRow("ten") << 10 << "000000-00-00"
                         << "2147483647"
                         << "214748-36-47";
}

// Six digits or fewer: the form's field exactly (mask, size, reset value); longer: as many
// positions as the longest phone, the extra ones in the first group, all zeros listing everything.
void FindFormTest::phoneAsLongAsTheLongestPhone() {
    QFETCH(int, digits);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QString, typedShown);
    TFindForm form(Streets(), digits);
    ShowActive(form);
    auto* phone = static_cast<TPhoneEdit*>(form.PhoneEdit());
    QCOMPARE(phone->displayText(), shown);
    const std::string zeros(static_cast<std::size_t>(std::max(digits, 6)), '0');
    QCOMPARE(form.DialogFields().PhoneText, zeros);
    if (digits <= 6) {
        QCOMPARE(phone->inputMask(), QStringLiteral("99-99-99"));
        QCOMPARE(phone->geometry(), QRect(120, 32, 121, 24));
        QCOMPARE(phone->maxLength(), 8);
    } else {
        QVERIFY(phone->width() >= 121);
        QVERIFY(phone->fontMetrics().horizontalAdvance(shown) < phone->width());
    }
    form.SelectSearchPage(skPhone);
    phone->setCursorPosition(0);
    Type(typed);
    QCOMPARE(phone->displayText(), typedShown);
    QCOMPARE(QString::fromStdString(form.DialogFields().PhoneText),
             typed.left(static_cast<int>(zeros.size())));
    // A position emptied may not be left so, wherever it stands.
    phone->setCursorPosition(1);
    QTest::keyClick(phone, Qt::Key_Delete);
    QVERIFY(phone->LeavingRefused());
    QCOMPARE(phone->FirstEmptyPosition(), 1);
    form.ResetButtonClick();
    QCOMPARE(form.DialogFields().PhoneText, zeros);
    QCOMPARE(phone->displayText(), shown);
}

void FindFormTest::closing_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("result");
    QTest::newRow("search button") << "find" << 1;
    QTest::newRow("Space on the search button") << "space on find" << 1;
    QTest::newRow("exit button") << "exit" << 2;
    QTest::newRow("Enter on the exit button") << "enter on exit" << 2;
    QTest::newRow("Esc in the street box") << "esc in street" << 2;
    QTest::newRow("Esc in the house field") << "esc in house" << 2;
    QTest::newRow("Esc in the unchanged phone field") << "esc in phone" << 2;
    QTest::newRow("close box") << "close" << 2;
}

void FindFormTest::closing() {
    QFETCH(QString, way);
    TFindForm form(Streets());
    form.SelectSearchPage(way == "esc in phone" ? skPhone : skAddress);
    const TModalRun run =
        RunModal(form, {[&] {
                     if (way == "find")
                         Click(form.FindButton());
                     else if (way == "exit")
                         Click(form.ExitButton());
                     else if (way == "space on find" || way == "enter on exit") {
                         QPushButton* button = way == "space on find" ? form.FindButton() : form.ExitButton();
                         button->setFocus();
                         Press(way == "space on find" ? Qt::Key_Space : Qt::Key_Return);
                     } else if (way == "esc in street" || way == "esc in house") {
                         (way == "esc in street" ? static_cast<QWidget*>(form.StreetBox()) : form.HouseEdit())
                             ->setFocus();
                         Press(Qt::Key_Escape);
                     } else if (way == "esc in phone")
                         Press(Qt::Key_Escape);
                     else
                         form.close();
                 }});
    QVERIFY(run.AllStepsRan);
    QTEST(run.Result, "result");
    QVERIFY(!form.isVisible());
}

// The application ending while the dialog is open: its loop ends as every other loop does. Run
// inside the application's own loop, as in the program.
void FindFormTest::closedByApplicationEnd() {
    TFindForm form(Streets());
    TModalRun run;
    QTimer::singleShot(0, [&] { run = RunModal(form, {[] { QCoreApplication::exit(0); }}); });
    QCoreApplication::exec();
    QVERIFY(run.AllStepsRan);
    QCOMPARE(run.Result, 2);
    QVERIFY(!form.isVisible());
}

void FindFormTest::placement() {
    TFindForm form(Streets());
    ShowActive(form);
    const QPoint offset = form.frameGeometry().center() - form.screen()->geometry().center();
    // Centred as closely as the window frame, unknown before the first show, allows.
    QVERIFY2(qAbs(offset.x()) <= 4 && qAbs(offset.y()) <= 4, "not centred on the first show");
    form.move(10, 20);
    form.hide();
    ShowActive(form);
    QCOMPARE(form.pos(), QPoint(10, 20));
}

// What a screen reader reads each control by: the fields their labels (tied to them, not only
// beside them), the name field its page's title, the pages their titles, the buttons their captions.
void FindFormTest::accessibleNames() {
    TFindForm form(Streets());
    const struct {
        QWidget* control;
        const char* name;
        bool labelled;
    } cases[] = {
        {form.StreetBox(), "Улица", true},
        {form.HouseEdit(), "Дом", true},
        {form.KvartEdit(), "Кварт.", true},
        {form.PhoneEdit(), "Телефон", true},
        {form.NameEdit(), "Имя, организация", false},
        {form.AddrSheet(), "Адрес", false},
        {form.NameSheet(), "Имя, организация", false},
        {form.PhoneSheet(), "Телефон", false},
        {form.FindButton(), "Искать", false},
        {form.ExitButton(), "Выход", false},
        {form.ResetButton(), "Сброс", false},
    };
    for (const auto& c : cases) {
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(c.control);
        QVERIFY(control);
        QCOMPARE(control->text(QAccessible::Name), QString::fromUtf8(c.name));
        if (!c.labelled)
            continue;
        const auto labels = control->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.front().first->text(QAccessible::Name), QString::fromUtf8(c.name));
    }
}

QTEST_MAIN(FindFormTest)
#include "findform_test.moc"
