// Loaded into the real browser by the main window's tests (LD_PRELOAD), so that the program under
// test stays exactly the one users run. Once the main window shows, it ends the program the way
// PHONEBOOK_TEST_EXIT says: "menu" clicks the exit command, "close" closes the window as its close
// box does, "throw" throws std::bad_alloc from inside the message loop. A message box on the way (an error at
// start-up) is answered with OK. What it did goes to stderr, in UTF-8, for the test to check.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <new>

namespace {

// Answers a message box as soon as it shows, through a posted call: an exception that unwound
// through the event dispatcher leaves its timers stopped, but posted events still arrive.
class TBoxAnswerer : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                box,
                [box] {
                    std::fprintf(stderr, "box: %s: %s\n", box->windowTitle().toUtf8().constData(),
                                 box->text().toUtf8().constData());
                    box->done(QMessageBox::Ok);
                },
                Qt::QueuedConnection);
        return false;
    }
};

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
            const QByteArray how = qgetenv("PHONEBOOK_TEST_EXIT");
            if (how == "throw") {
                timer->stop();
                QApplication::instance()->installEventFilter(new TBoxAnswerer(QApplication::instance()));
                std::fprintf(stderr, "exit: throw\n");
                throw std::bad_alloc();
            }
            timer->stop();
            if (how == "menu") {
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
