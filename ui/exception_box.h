#pragma once
// The one error display of the browser: the message with the full-stop rule, the application
// title as caption, the error icon and one OK button. Every place that catches an error (a window's
// creation, a command, the entry) shows it here.

#include "directory/exceptions.h"

#include <QString>

#include <exception>
#include <string>
#include <string_view>

class QWidget;

void ShowException(std::string_view message, QWidget* parent = nullptr);

// The message an error box shows for a standard exception that is not of the Exception family.
std::string StandardExceptionMessage(const std::exception& e);

// Runs a handler the way the message dispatch runs every event and command: an error is shown
// and the program goes on. A standard exception (memory that could not be had, a failure inside
// a library) is shown as well: let through, it would cross the event loop and end the program.
template <class Handler>
void RunGuarded(Handler&& handler, QWidget* parent = nullptr) {
    try {
        handler();
    } catch (const Exception& e) {
        ShowException(e.Message(), parent);
    } catch (const std::exception& e) {
        ShowException(StandardExceptionMessage(e), parent);
    }
}
