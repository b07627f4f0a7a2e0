/*
 * Listens to the application's native events and signals once when the watched window's X11 window
 * is destroyed. The application object must exist before a watch is made.
 */
#include "platform/window_loss_watch.h"

#include <QCoreApplication>

#ifdef Q_OS_LINUX
#include <xcb/xcb.h>
#endif

WindowLossWatch::WindowLossWatch(QWindow *window, QObject *parent) : QObject(parent), _window(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

bool WindowLossWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#ifdef Q_OS_LINUX
    // handle() first: winId() would make a native window that is not there yet.
    if (_lost || !_window || !_window->handle() || eventType != QByteArrayLiteral("xcb_generic_event_t"))
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client: 0x91 & 0x7f gives 0x11, the same type as an
    // unsent one.
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const auto *destroyed = static_cast<const xcb_destroy_notify_event_t *>(message);
    if (destroyed->window != _window->winId())
        return false;
    _lost = true;
    Q_EMIT lost();
#else
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    // False lets Qt handle the event as usual.
    return false;
}
