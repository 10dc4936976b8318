// The browser's entry: the arguments, the application object, the main window, then the search
// dialog (which copies the main window's streets), the message loop, and 0 as the exit code in
// every case once a window is up.

#include "arguments.h"

#include "ui/TFindForm.h"
#include "ui/TForm1.h"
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
    UseLayoutFontSubstitute();

    try {
        Form1 = new TForm1(start.Folder);
        FindForm = new TFindForm(Form1->Store().Streets());
        Form1->SetSearchDialog(*FindForm);
        Form1->show();
        QApplication::exec();
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (const std::exception& e) {
        // Anything else that escapes start-up or the loop (memory, a library's failure) is shown
        // the same way, and the program still ends with 0.
        ShowException(StandardExceptionMessage(e));
    }
    // The dialog goes first, while the directory it was filled from is still in place.
    delete FindForm;
    FindForm = nullptr;
    delete Form1;
    Form1 = nullptr;
    return 0;
}
