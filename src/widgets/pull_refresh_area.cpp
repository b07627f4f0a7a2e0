#include "widgets/pull_refresh_area.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// A pause longer than this starts a new pull gesture.
constexpr qint64 kWheelGestureGapMs = 400;

}  // namespace

PullRefreshArea::PullRefreshArea(QWidget *parent) : QScrollArea(parent) {}

bool PullRefreshArea::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

void PullRefreshArea::pulled()
{
    _wheelPull = 0;
    _dragging = false;
    Q_EMIT refreshRequested();
}

void PullRefreshArea::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    if (dy > 0 && atTop()) {
        if (!_lastWheel.isValid() || _lastWheel.elapsed() > kWheelGestureGapMs)
            _wheelPull = 0;
        _lastWheel.restart();
        _wheelPull += dy;
        if (_wheelPull >= wheelThreshold)
            pulled();
        event->accept();
        return;
    }
    _wheelPull = 0;
    QScrollArea::wheelEvent(event);
}

void PullRefreshArea::mousePressEvent(QMouseEvent *event)
{
    _dragging = event->button() == Qt::LeftButton && atTop();
    _pressY = qRound(event->position().y());
    QScrollArea::mousePressEvent(event);
}

void PullRefreshArea::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragging && qRound(event->position().y()) - _pressY >= dragThreshold) {
        pulled();
        event->accept();
        return;
    }
    QScrollArea::mouseMoveEvent(event);
}

void PullRefreshArea::mouseReleaseEvent(QMouseEvent *event)
{
    _dragging = false;
    QScrollArea::mouseReleaseEvent(event);
}
