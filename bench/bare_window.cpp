// phonebook_bare_window: the least a window of the browser's toolkit holds in memory, to subtract
// from the browser's peak: a main window with a menu bar of three menus and a label, shown and
// painted, and nothing else. Prints its peak resident memory (VmHWM) in kB.
//
//   QT_QPA_PLATFORM=offscreen phonebook_bare_window

#include "bench/bench_util.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    // Cyrillic, as the browser's texts are: the fonts that draw them are part of any such window.
    window.setWindowTitle(QStringLiteral("Окно"));
    for (const QString& title :
         {QStringLiteral("Первое"), QStringLiteral("Второе"), QStringLiteral("Третье")})
        window.menuBar()->addMenu(title)->addAction(QStringLiteral("Пункт"));
    window.setCentralWidget(new QLabel(QStringLiteral("Надпись, 0123456789")));
    window.resize(800, 600);
    window.show();
    QApplication::processEvents();
    window.repaint();
    std::printf("%ld\n", StatusKb("VmHWM:"));
    return 0;
}
