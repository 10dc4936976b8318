#include "app/window_class.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

class TWindowClass : public QObject {
public:
    TWindowClass(QByteArray value, QObject* parent) : QObject(parent), value_(std::move(value)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Set as soon as the window exists on the server and before it is mapped, which is when a
        // window manager reads it.
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            auto* window = qobject_cast<QWindow*>(watched);
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
            if (window && connection && window->isTopLevel()) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                                    static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_CLASS,
                                    XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value_.size()),
                                    value_.constData());
                xcb_flush(connection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QByteArray value_;
};

}  // namespace

void UseWindowClass(const QByteArray& className) {
    // Other platforms may answer for X11 too (offscreen does) without being on an X server.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The instance part stays the program's name, as the platform gives it (ICCCM 4.1.2.5).
    const QStringList arguments = QCoreApplication::arguments();
    QByteArray instance =
        arguments.isEmpty() ? QByteArray() : QFileInfo(arguments.front()).fileName().toLocal8Bit();
    if (instance.isEmpty())
        instance = className;
    qGuiApp->installEventFilter(new TWindowClass(instance + '\0' + className + '\0', qGuiApp));
}
