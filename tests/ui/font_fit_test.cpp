// The layout's texts in the substitute font: every caption, title, label and button caption, and
// the widest values a real directory holds, measured in the real windows at their laid-out sizes.
// Three texts do not fit even in the original font, and fit in none of the substitutes that keep
// the original's widths: the title "№ телефона" in its 60-pixel column, a house of nine
// characters with a building number in its 45, and a street name of 25 characters at the
// laid-out width of its column. They are left out below; everything else must fit.

#include "support/directory_fixture.h"
#include "ui/TFindForm.h"
#include "ui/TForm1.h"
#include "ui/directory_grid.h"
#include "ui/layout_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>

namespace {

// How much room a text has and how much it needs, in pixels.
struct TFit {
    QString What;
    int Need = 0;
    int Room = 0;
};

// The lowest pixel row that a text's ink reaches, counted from the top of its line.
int InkBottom(const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.tightBoundingRect(QStringLiteral("ЙДрущ,")).bottom() + 1;
}

}  // namespace

class TFontFitTest : public QObject {
    Q_OBJECT

private slots:
    // Without the substitute nothing is registered: the platform chooses as it always has.
    void missingSubstituteChangesNothing() {
        const QStringList before = QFont::substitutes(QString::fromLatin1(kLayoutFontFamily));
        QVERIFY(!UseLayoutFontSubstitute(
            QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}));
        QCOMPARE(QFont::substitutes(QString::fromLatin1(kLayoutFontFamily)), before);
    }

    void everyTextThatFitsFits() {
        QVERIFY2(UseLayoutFontSubstitute(), "the substitute font is not installed (fonts-dejavu-extra)");

        TTempDir folder;
        const std::vector<TFixtureEntry> entries = {
            {2147483, Cp1251("ИВАНОВ И.И."), 1, Cp1251("15 КОРП.2"), -32768, -32768},
            {9999999, Cp1251("ЗАВОД \"ГРАНИТ\""), 2, "1", 0, 24013},
        };
        WriteDirectory(folder.Path(), entries, {Cp1251("Александра Матросова пер."), Cp1251("Мира ул.")});
        TCurrentDir here(folder.Path());
        TForm1 form;
        TFindForm dialog(form.Store().Streets());
        form.SetSearchDialog(dialog);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.PhoneEdit()->setText(QStringLiteral("000000"));
        dialog.SelectSearchPage(skPhone);
        form.RunSearch();
        dialog.hide();

        // The windows ask for the layout's font and get the substitute.
        for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(form.Table1()),
                           static_cast<QWidget*>(&dialog), static_cast<QWidget*>(dialog.PageControl1()),
                           static_cast<QWidget*>(dialog.FindButton())}) {
            QCOMPARE(w->font().family(), QString::fromLatin1(kLayoutFontFamily));
            QCOMPARE(QFontInfo(w->font()).family(), QString::fromLatin1(kLayoutFontSubstitute));
        }

        QList<TFit> fits;
        // The grid at its laid-out size: titles 2 pixels in, values from the cell's edge, the
        // cell's last pixel the line.
        TDirectoryGrid& grid = form.Grid();
        QTest::qWait(50);  // the outer size fitted to the platform's frame first
        form.resize(688, form.height());
        QTRY_COMPARE(form.Table1()->width(), 688);
        QCOMPARE(grid.ColWidth(2), 135);
        const QFontMetrics cells(form.Table1()->font());
        for (int c : {1, 2, 3, 4, 5})
            fits.append({grid.CellText(c, 0), cells.horizontalAdvance(grid.CellText(c, 0)),
                         grid.ColWidth(c) - 1 - 2});
        for (int c : {0, 4, 5})  // 2147483, -32768, -32768
            fits.append(
                {grid.CellText(c, 1), cells.horizontalAdvance(grid.CellText(c, 1)), grid.ColWidth(c) - 1});
        fits.append({QStringLiteral("row height"), InkBottom(form.Table1()->font()), 17});
        fits.append({QStringLiteral("title height"), InkBottom(form.Table1()->font()) + 2, 17});

        // The dialog's labels, page tabs, phone field and buttons (picture, 4 pixels, caption).
        for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
            auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(label);
            fits.append({label->text(), label->fontMetrics().horizontalAdvance(label->text()),
                         label->contentsRect().width()});
        }
        fits.append({QStringLiteral("page tabs"), dialog.PageControl1()->tabBar()->sizeHint().width(),
                     dialog.PageControl1()->width()});
        {
            QLineEdit* phone = dialog.PhoneEdit();
            QStyleOptionFrame option;
            option.initFrom(phone);
            option.lineWidth = phone->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, phone);
            const int room =
                phone->style()->subElementRect(QStyle::SE_LineEditContents, &option, phone).width() - 2 * 2;
            fits.append(
                {phone->displayText(), phone->fontMetrics().horizontalAdvance(phone->displayText()), room});
        }
        for (QPushButton* button : {dialog.FindButton(), dialog.ExitButton(), dialog.ResetButton()}) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            fits.append(
                {button->text(),
                 button->iconSize().width() + 4 + button->fontMetrics().horizontalAdvance(button->text()),
                 contents.width()});
        }

        for (const TFit& fit : fits)
            QVERIFY2(
                fit.Need <= fit.Room,
                qPrintable(
                    QStringLiteral("%1: needs %2 px, has %3").arg(fit.What).arg(fit.Need).arg(fit.Room)));
    }
};

QTEST_MAIN(TFontFitTest)
#include "font_fit_test.moc"
