#include "widgets/toast_host.h"

#include "widgets/snack_bar_view.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr const char *kKeepsBars = "quillmossKeepsBars";
}

ToastHost *ToastHost::of(QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    while (window->parentWidget() && !window->property(kKeepsBars).toBool())
        window = window->parentWidget()->window();
    if (auto *host = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new ToastHost(window);
}

void ToastHost::keepBarsIn(QWidget *window)
{
    if (window)
        window->window()->setProperty(kKeepsBars, true);
}

ToastHost::ToastHost(QWidget *window) : QObject(window), _window(window), _st(st::snackBar)
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &ToastHost::finishCurrent);
    window->installEventFilter(this);
}

void ToastHost::show(SnackBar bar)
{
    _queue.push_back(std::move(bar));
    if (!_current)
        showNext();
}

QWidget *ToastHost::currentView() const
{
    return _view;
}

void ToastHost::showNext()
{
    if (_queue.empty())
        return;
    _current = std::move(_queue.front());
    _queue.pop_front();
    _view = new SnackBarView(*_current, _st, _window);
    place();
    _view->show();
    _view->raise();
    _timer.start(qMax(0, qRound(_current->durationMs * _timeScale)));
    Q_EMIT barShown(_current->message);
}

void ToastHost::finishCurrent()
{
    if (!_current)
        return;
    const QString message = _current->message;
    _current.reset();
    if (_view) {
        _view->hide();
        _view->deleteLater();
    }
    Q_EMIT barHidden(message);
    showNext();
}

void ToastHost::place()
{
    if (_view)
        _view->placeIn(_window->size());
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        place();
    // Keep the bar above children added after it.
    if (watched == _window && event->type() == QEvent::ChildAdded && _view)
        _view->raise();
    return QObject::eventFilter(watched, event);
}
