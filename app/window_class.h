#pragma once
// The class the desktop knows the browser's windows by. On X11 a window's class is what docks,
// task switchers and startup notification tie to the desktop entry (its StartupWMClass); the
// platform would take it from the application's name, which is the Russian title the error boxes
// show, so every window is given the application id instead, an ASCII name.

#include <QByteArray>

// Installs the class for every window made from now on; does nothing off X11 (Wayland takes the
// desktop file name).
void UseWindowClass(const QByteArray& className);
