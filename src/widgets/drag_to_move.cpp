/*
 * Watches a button's mouse events and tells a drag from a click. The press passes through to the
 * button, moves are held back while the left button is down, and the release is swallowed only if
 * a drag began.
 */
#include "widgets/drag_to_move.h"

#include <QAbstractButton>
#include <QMouseEvent>

DragToMove::DragToMove(QAbstractButton *button, Moved moved)
    : QObject(button), _button(button), _moved(std::move(moved))
{
    button->installEventFilter(this);
}

bool DragToMove::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _button)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            _pressed = true;
            _dragging = false;
            _last = e->globalPosition().toPoint();
        }
        return false;
    }
    case QEvent::MouseMove: {
        if (!_pressed)
            return false;
        auto *e = static_cast<QMouseEvent *>(event);
        const QPoint at = e->globalPosition().toPoint();
        const QPoint delta = at - _last;
        // Until the drag starts, _last stays at the press point, so small moves add up: (2, 1)
        // gives 3 and waits, (3, 1) gives 4 and is reported whole.
        if (!_dragging && delta.manhattanLength() < threshold)
            return true;
        _dragging = true;
        // The button saw the press and would otherwise keep its pressed look.
        _button->setDown(false);
        _last = at;
        if (_moved)
            _moved(delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || !_pressed)
            return false;
        _pressed = false;
        if (!_dragging)
            return false;
        _dragging = false;
        _button->setDown(false);
        return true;
    }
    default:
        return false;
    }
}
