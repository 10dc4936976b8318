#include "ui/exception_box.h"

#include "ui/qt_text.h"

#include <QApplication>
#include <QMessageBox>

#include <new>

void ShowException(std::string_view message, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    FromUtf8(ExceptionDisplayText(message)), QMessageBox::Ok, parent);
    box.exec();
}

std::string StandardExceptionMessage(const std::exception& e) {
    // The library's own text for memory is a type name; the user is told what happened.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return std::string(kOutOfMemoryText);
    return e.what();
}
