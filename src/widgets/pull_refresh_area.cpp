/*
 * Feeds wheel and mouse events to the pull gesture first and hands the scroll column those that
 * are not taken as a pull.
 */
#include "widgets/pull_refresh_area.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

PullRefreshArea::PullRefreshArea(Options options, QWidget *parent, const theme::ScrollColumnStyle &st)
    : ScrollColumn(options, parent, st)
{}

bool PullRefreshArea::atTop() const
{
    // Content too short to scroll has an empty range, so it counts as being at the top.
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

void PullRefreshArea::wheelEvent(QWheelEvent *event)
{
    bool pulled = false;
    // An unfinished pull is consumed too, without a signal.
    if (_pull.wheel(event->angleDelta().y(), atTop(), pulled)) {
        event->accept();
        if (pulled)
            Q_EMIT refreshRequested();
        return;
    }
    ScrollColumn::wheelEvent(event);
}

void PullRefreshArea::mousePressEvent(QMouseEvent *event)
{
    // A press elsewhere or with another button clears an earlier drag.
    _pull.press(event->button() == Qt::LeftButton && atTop(), qRound(event->position().y()));
    ScrollColumn::mousePressEvent(event);
}

void PullRefreshArea::mouseMoveEvent(QMouseEvent *event)
{
    if (_pull.move(qRound(event->position().y()))) {
        event->accept();
        Q_EMIT refreshRequested();
        return;
    }
    ScrollColumn::mouseMoveEvent(event);
}

void PullRefreshArea::mouseReleaseEvent(QMouseEvent *event)
{
    _pull.release();
    ScrollColumn::mouseReleaseEvent(event);
}
