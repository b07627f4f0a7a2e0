/*
 * Holds a function back until a screen has painted. start creates an object owned by the screen
 * that watches the application's events; a queued check, a paint or a timeout then leads to
 * finish, which runs the function and disposes of the object.
 */
#include "widgets/after_first_frame.h"

#include "platform/app_timer.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

void AfterFirstFrame::start(QWidget *screen, std::function<void()> run)
{
    new AfterFirstFrame(screen, std::move(run));
}

AfterFirstFrame::AfterFirstFrame(QWidget *screen, std::function<void()> run)
    : QObject(screen), _screen(screen), _run(std::move(run))
{
    // Installed on the application because the first paint may go to any descendant of the screen.
    qApp->installEventFilter(this);
    QTimer::singleShot(0, this, [this] {
        const QWindow *window = _screen->window()->windowHandle();
        if (_painted || !_screen->isVisible() || !window || !window->isExposed()) {
            finish();
            return;
        }
        _waiting = true;
        AppTimer::singleShot(kLongestWaitMs, this, [this] { finish(); });
    });
}

AfterFirstFrame::~AfterFirstFrame()
{
    qApp->removeEventFilter(this);
}

bool AfterFirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() && !_painted) {
        const auto *widget = static_cast<QWidget *>(watched);
        if (widget == _screen || _screen->isAncestorOf(widget)) {
            _painted = true;
            qApp->removeEventFilter(this);
            // Queued behind the turn that paints and flushes the frame.
            if (_waiting)
                QTimer::singleShot(0, this, [this] { finish(); });
        }
    }
    // The filter only observes; returning true would keep the paint from its widget.
    return false;
}

void AfterFirstFrame::finish()
{
    // The function may delete the screen and this object with it, so it runs last and from a
    // local.
    const std::function<void()> run = std::move(_run);
    deleteLater();
    if (run)
        run();
}
