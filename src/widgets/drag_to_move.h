#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QAbstractButton;

// Lets the pointer drag a floating button about. A press that moves more than
// a few pixels becomes a drag: each move reports how far the pointer went and
// the release is swallowed, so a drag never counts as a click. A press that
// stays put clicks as usual.
class DragToMove : public QObject {
    Q_OBJECT
public:
    using Moved = std::function<void(QPoint delta)>;

    // Owned by the button.
    DragToMove(QAbstractButton *button, Moved moved);

    static constexpr int threshold = 4;

    bool isDragging() const { return _dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractButton *_button;
    Moved _moved;
    QPoint _last;
    bool _pressed = false;
    bool _dragging = false;
};
