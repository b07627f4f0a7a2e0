/*
 * Runs a queue of snack bars for one window. show() queues a bar and, when none is current,
 * showNext() builds its view, places and stacks it and starts a single-shot timer. The time-out
 * runs finishCurrent(), which takes the bar down and calls showNext() again, until the queue is
 * empty. Through the event filter, changes of the window or of widgets to keep clear place the bar
 * anew.
 */
#include "widgets/toast_host.h"

#include "widgets/cover_modality.h"
#include "widgets/snack_bar_view.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr const char *kKeepsBars = "quillmossKeepsBars";
constexpr const char *kKeepClear = "quillmossKeepClearOfBars";
}  // namespace

ToastHost *ToastHost::of(QWidget *context)
{
    if (!context)
        return nullptr;
    QWidget *window = context;
    while (window->parentWidget() && !window->property(kKeepsBars).toBool())
        window = window->parentWidget();
    // Looks at direct children only, so the host of a marked dialog nested in this window is not
    // taken for the window's own.
    if (auto *host = window->findChild<ToastHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new ToastHost(window);
}

void ToastHost::keepBarsIn(QWidget *dialog)
{
    if (dialog)
        dialog->setProperty(kKeepsBars, true);
}

void ToastHost::keepClear(QWidget *widget)
{
    if (widget)
        widget->setProperty(kKeepClear, true);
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
    // Must come before place(), which reads the list collected here.
    watchKeptClear();
    place();
    _view->show();
    raiseView();
    // With a scale of 0.01 a bar of 3000 ms runs 30 ms; a negative result is raised to 0.
    _timer.start(qMax(0, qRound(_current->durationMs * _timeScale)));
    Q_EMIT barShown(_current->message);
}

void ToastHost::finishCurrent()
{
    if (!_current)
        return;
    const QString message = _current->message;
    _current.reset();
    unwatchKeptClear();
    if (_view) {
        _view->hide();
        _view->deleteLater();
    }
    Q_EMIT barHidden(message);
    showNext();
}

// Above the window's pages, under the dialogs open over them.
void ToastHost::raiseView()
{
    _view->raise();
    if (QWidget *dialog = CoverModality::lowestOpenOver(_window))
        _view->stackUnder(dialog);
}

void ToastHost::place()
{
    if (!_view)
        return;
    // Starts from the default position each time, so the bar drops back once a widget in its way
    // hides or moves off.
    _view->placeIn(_window->size());
    if (!_current || !_current->floating || _current->invisible)
        return;
    // Above every shown widget it would cover, the lowest first.
    QRect bar = _view->geometry();
    // Moving above one widget can bring the bar onto another, so passes repeat until one moves
    // nothing; the number of widgets bounds them. With a margin of 16, a widget whose top is at
    // 560 puts the bar's bottom at 544.
    for (qsizetype round = 0; round < _keptClear.size(); ++round) {
        bool moved = false;
        for (const QPointer<QWidget> &widget : std::as_const(_keptClear)) {
            if (!widget || !widget->isVisible())
                continue;
            const QRect area(widget->mapTo(_window, QPoint(0, 0)), widget->size());
            if (bar.intersects(area)) {
                bar.moveBottom(area.top() - _st.margin);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    _view->setGeometry(bar);
}

void ToastHost::watchKeptClear()
{
    // Marks are read once per bar: a widget marked or added while a bar shows counts from the next
    // one.
    for (QWidget *widget : _window->findChildren<QWidget *>()) {
        if (!widget->property(kKeepClear).toBool())
            continue;
        widget->installEventFilter(this);
        _keptClear.append(widget);
    }
}

void ToastHost::unwatchKeptClear()
{
    for (const QPointer<QWidget> &widget : std::as_const(_keptClear))
        if (widget)
            widget->removeEventFilter(this);
    _keptClear.clear();
}

bool ToastHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize)
        place();
    if (watched != _window) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
            place();
    }
    // Keep the bar above children added after it.
    if (watched == _window && event->type() == QEvent::ChildAdded && _view)
        raiseView();
    return QObject::eventFilter(watched, event);
}
