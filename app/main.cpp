// The browser's entry: the arguments, the application object, the two windows (TBrowserWindows),
// the message loop, and 0 as the exit code in every case once a window is up. The windows go when
// main returns, after any error box.

#include "app/arguments.h"

#include "app/window_class.h"
#include "ui/TForm1.h"
#include "ui/browser_windows.h"
#include "ui/exception_box.h"
#include "ui/layout_font.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    const TBrowserStart start = ReadArguments(argc, argv);
    if (start.Exit)
        return *start.Exit;
    // Qt is given the program's name only, so no argument of Qt's own changes how the browser starts.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    // The application's name, and with it its display name: the caption of every error box. Set
    // as the name and not as a display name of its own, so that the platform does not append it
    // to the main window's caption.
    QApplication::setApplicationName(QStringLiteral("Телефоный справочник"));
    QApplication::setWindowIcon(PhonebookIcon());
    // The installed desktop entry and icons carry this id; Wayland and the X11 task bars match the
    // window to them by it.
    QApplication::setDesktopFileName(QStringLiteral(PHONEBOOK_APP_ID));
    UseWindowClass(QByteArrayLiteral(PHONEBOOK_APP_ID));
    UseLayoutFontSubstitute();

    TBrowserWindows windows;
    try {
        windows.Create(start.Folder);
        Form1->show();
        QApplication::exec();
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (const std::exception& e) {
        // Anything else that escapes start-up or the loop (memory, a library's failure) is shown
        // the same way, and the program still ends with 0.
        ShowException(StandardExceptionMessage(e));
    }
    return 0;
}
