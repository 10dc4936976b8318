// Loaded into the real browser by the main window's tests (LD_PRELOAD), so that the program under
// test stays exactly the one users run. Once the main window shows, it ends the program the way
// PHONEBOOK_TEST_EXIT says: "menu" clicks the exit command, "close" closes the window as its close
// box does. A message box on the way (an error at start-up) is answered with OK. What it did goes
// to stderr, in UTF-8, for the test to check.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace {

void DriveBrowser() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->isVisible()) {
                std::fprintf(stderr, "box: %s: %s\n", box->windowTitle().toUtf8().constData(),
                             box->text().toUtf8().constData());
                box->done(QMessageBox::Ok);
            }
            return;
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QLatin1String("TForm1") || !window->isVisible() ||
                !window->windowHandle())
                continue;
            timer->stop();
            if (qgetenv("PHONEBOOK_TEST_EXIT") == "menu") {
                if (auto* exitMenu = window->findChild<QAction*>(QStringLiteral("ExitMenu"))) {
                    std::fprintf(stderr, "exit: menu\n");
                    exitMenu->trigger();
                }
            } else {
                std::fprintf(stderr, "exit: close box\n");
                window->windowHandle()->close();
            }
            return;
        }
    });
    timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(DriveBrowser)
