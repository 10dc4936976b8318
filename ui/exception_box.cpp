#include "ui/exception_box.h"

#include "ui/qt_text.h"

#include <QApplication>
#include <QMessageBox>

void ShowException(std::string_view message, QWidget* parent) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    FromUtf8(ExceptionDisplayText(message)), QMessageBox::Ok, parent);
    box.exec();
}
