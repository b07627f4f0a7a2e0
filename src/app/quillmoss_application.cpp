/*
 * Catches what event handlers throw so that the event loop can go on, and brings a window to the
 * front on request.
 */
#include "app/quillmoss_application.h"

#include "utils/error_log.h"
#include "widgets/button_enter_key.h"

#include <QWidget>

QuillMossApplication::QuillMossApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Installed on the application object, the filter sees events before their receivers do.
    installEventFilter(new ButtonEnterKey(this));
}

bool QuillMossApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ErrorLog::capturePlatform(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorLog::capturePlatform(QStringLiteral("unknown exception"));
    }
    return true;
}

void QuillMossApplication::raise(QWidget *window)
{
    if (!window)
        return;
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
