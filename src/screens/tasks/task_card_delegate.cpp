/*
 * Connects the task model, the card painter and the swipe list. Row heights, painting, tooltips
 * and tick hit tests go through the same painter, so what is drawn and what can be pressed agree.
 * Mouse events reach eventFilter() first: a left press on a tick is kept from the base class and
 * becomes toggleRequested on release, while other events are passed on. Hovered and pressed ticks
 * are persistent indexes, so they follow their rows when the model changes.
 */
#include "screens/tasks/task_card_delegate.h"

#include "screens/tasks/task_list_model.h"
#include "widgets/swipe_list_view.h"

#include <QMouseEvent>
#include <QPainter>

TaskCardDelegate::TaskCardDelegate(SwipeListView *view, const TaskListModel *model, const theme::TaskCardStyle &st)
    : SwipeListDelegate(view), _model(model), _painter(st)
{
    view->viewport()->installEventFilter(this);
}

QSize TaskCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= _model->rowCount())
        return {};
    // The height depends only on which lines the card has and on cached font heights, so no text
    // is measured per row.
    return QSize(0, _painter.height(_model->shapeAt(index.row())));
}

bool TaskCardDelegate::setScale(double scale)
{
    // Nothing is laid out again here; the caller has to do that when the result is true.
    if (scale == _painter.scale())
        return false;
    _painter.setScale(scale);
    return true;
}

QRect TaskCardDelegate::tickRect(const QModelIndex &index) const
{
    SwipeListView *list = view();
    if (!list || !index.isValid() || index.row() >= _model->rowCount())
        return {};
    const QRect row = list->rowRect(index);
    if (row.isEmpty())
        return {};
    // The layout is made for the row at rest, then moved left by the swipe offset: a tick at x 300
    // in a row swiped by 80 is found at x 220.
    return _painter.layout(_model->cardAt(index.row()), row).tick.translated(-list->offsetOf(index), 0);
}

QString TaskCardDelegate::toolTipAt(const QModelIndex &index, const QPoint &pos) const
{
    SwipeListView *list = view();
    if (!list || !index.isValid() || index.row() >= _model->rowCount())
        return {};
    const TaskCardData card = _model->cardAt(index.row());
    const QRect row = list->rowRect(index).translated(-list->offsetOf(index), 0);
    // The check for the people line comes first because personNames is dereferenced after it.
    if (card.showsPeopleLine() && _painter.layout(card, row).people.contains(pos))
        return *card.personNames;
    return SwipeListDelegate::toolTipAt(index, pos);
}

void TaskCardDelegate::paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                                bool) const
{
    if (index.row() >= _model->rowCount())
        return;
    const qreal dpr = view() ? view()->viewport()->devicePixelRatioF() : 1.0;
    // The base class's row hover is ignored; only a hovered tick changes how a card looks.
    _painter.paint(*painter, option.rect, _model->cardAt(index.row()), index == _hoveredTick, dpr);
}

QModelIndex TaskCardDelegate::tickAt(const QPoint &pos) const
{
    SwipeListView *list = view();
    if (!list)
        return {};
    const QModelIndex index = list->indexAt(pos);
    // An open row's press closes it; the tick is not reachable then.
    if (!index.isValid() || list->offsetOf(index) != 0 || !tickRect(index).contains(pos))
        return {};
    return index;
}

void TaskCardDelegate::setHoveredTick(const QModelIndex &index)
{
    if (index == _hoveredTick)
        return;
    SwipeListView *list = view();
    // Copied before the member is overwritten, as both rows need a repaint: one loses the
    // highlight, the other gains it.
    const QModelIndex before = _hoveredTick;
    _hoveredTick = index;
    if (!list)
        return;
    if (before.isValid())
        list->viewport()->update(list->rowRect(before));
    if (index.isValid())
        list->viewport()->update(list->rowRect(index));
}

bool TaskCardDelegate::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *e = static_cast<QMouseEvent *>(event);
        // With a button held down no tick is highlighted, so dragging across the list leaves the
        // ticks plain.
        setHoveredTick(e->buttons() == Qt::NoButton ? tickAt(e->position().toPoint()) : QModelIndex());
        break;
    }
    case QEvent::Leave:
        setHoveredTick({});
        break;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press. Handling it like a press makes two
    // quick clicks on a tick toggle twice.
    case QEvent::MouseButtonDblClick: {
        const auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex tick = e->button() == Qt::LeftButton ? tickAt(e->position().toPoint()) : QModelIndex();
        // Stored even when invalid, so a press elsewhere or with another button cancels a pending
        // tick.
        _pressedTick = tick;
        if (tick.isValid())
            return true;  // the row neither swipes nor activates
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!_pressedTick.isValid())
            break;
        const auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex pressed = _pressedTick;
        // Cleared before the signal, so a listener that changes the model or starts an event loop
        // finds no press pending. Releasing off the tick toggles nothing, but the event is still
        // consumed, because the base class never saw the press.
        _pressedTick = QPersistentModelIndex();
        if (e->button() == Qt::LeftButton && tickAt(e->position().toPoint()) == pressed)
            Q_EMIT toggleRequested(pressed);
        return true;
    }
    default:
        break;
    }
    return SwipeListDelegate::eventFilter(watched, event);
}
