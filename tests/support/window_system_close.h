#pragma once

#include <QWidget>
#include <QWindow>
// Qt's entry for events from the window system (qt6-base-private-dev).
#include <qpa/qwindowsysteminterface.h>

namespace test {

// The close request the window system sends when the user presses the title
// bar's close button: it goes where Qt takes it from the platform, so a window
// under a modal one sees it refused as the user would (QWidget::close() and
// QWindow::close() are let through). True when the window accepted it.
inline bool requestWindowClose(QWidget *window)
{
    QWindow *handle = window->window()->windowHandle();
    return handle && QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(handle);
}

}  // namespace test
