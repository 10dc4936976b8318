#pragma once
// The one error display of the browser: the message with the full-stop rule, the application
// title as caption, the error icon and one OK button. Every place that catches an error (a window's
// creation, a command, the entry) shows it here.

#include "directory/exceptions.h"

#include <QString>

#include <string_view>

class QWidget;

void ShowException(std::string_view message, QWidget* parent = nullptr);

// Runs a handler the way the message dispatch runs every event and command: an error of the
// Exception family is shown and the program goes on.
template <class Handler>
void RunGuarded(Handler&& handler, QWidget* parent = nullptr) {
    try {
        handler();
    } catch (const Exception& e) {
        ShowException(e.Message(), parent);
    }
}
