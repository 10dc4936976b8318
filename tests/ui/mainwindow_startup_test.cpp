// The main window as the browser starts: its layout, menus and first state, a folder without its
// street file, the error guard, and the real browser run as a child process for its exit code.

#include "mainwindow_fixture.h"

#include "phonebook_version.h"

#include <algorithm>

class TMainWindowStartUpTest : public TMainWindowCase {
    Q_OBJECT

private slots:
    void initTestCase() { Init(); }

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

    // The message dispatch shows an error of any kind in the one error box, and the program goes on.
    // The icon's pictures are read when asked for: every installed size is offered, each asked
    // size comes from the smallest picture not below it, drawn down to it, and the 32 x 32
    // picture is the window's own.
    void iconOffersEverySizeAndReadsTheOneAsked() {
        const QIcon icon = PhonebookIcon();
        QList<int> sizes;
        for (const QSize& size : icon.availableSizes())
            sizes.append(size.width());
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));
        const struct {
            int asked, given;
        } cases[] = {{16, 16}, {20, 20}, {32, 32}, {100, 100}, {256, 256}, {300, 256}};
        for (const auto& c : cases) {
            const QPixmap picture = icon.pixmap(c.asked, c.asked);
            QCOMPARE(picture.size(), QSize(c.given, c.given));
            QCOMPARE(icon.actualSize(QSize(c.asked, c.asked)), QSize(c.given, c.given));
        }
        const QImage own = icon.pixmap(32, 32).toImage();
        QVERIFY(own.pixelColor(16, 20) == QColor(Qt::yellow) || own.pixelColor(6, 22) == QColor(Qt::yellow));
        QVERIFY(!icon.pixmap(QSize(32, 32), QIcon::Disabled).isNull());
    }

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

    void cleanup() { Reset(); }
};

QTEST_MAIN(TMainWindowStartUpTest)
#include "mainwindow_startup_test.moc"
