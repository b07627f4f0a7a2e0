/*
 * Paints a resting row straight through the subclass's paintRow(), and a slid row in two layers:
 * its action buttons first, then its content shifted left over them.
 */
#include "widgets/swipe_list_delegate.h"

#include "widgets/swipe_list_view.h"
#include "widgets/swipe_row_style.h"
#include "widgets/theme/theme.h"

#include <QPainter>

SwipeListDelegate::SwipeListDelegate(SwipeListView *view) : QStyledItemDelegate(view), _view(view) {}

QString SwipeListDelegate::toolTipAt(const QModelIndex &index, const QPoint &) const
{
    return index.data(Qt::ToolTipRole).toString();
}

void SwipeListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int offset = _view ? _view->offsetOf(index) : 0;
    // Content and buttons highlight separately: with the pointer on an action, the content counts
    // as not hovered.
    const bool hovered = _view && _view->hoverIndex() == index && _view->hoverAction().isEmpty();
    // A missing view gives offset 0 and returns here, so the code below can use `_view` unchecked.
    if (offset <= 0) {
        paintRow(painter, option, index, hovered);
        return;
    }
    painter->save();
    // The shifted content would otherwise run out of the row's box on the left.
    painter->setClipRect(option.rect, Qt::IntersectClip);
    const theme::SwipeRowStyle &st = _view->swipeStyle();
    const QFont label = theme::font(st.label);
    const qreal dpr = _view->viewport()->devicePixelRatioF();
    for (const SwipeAction &action : _view->actionsOf(index)) {
        const QRect box = _view->actionRect(index, action.key);
        const bool down = _view->pressedIndex() == index && _view->pressedAction() == action.key;
        const bool over = _view->hoverIndex() == index && _view->hoverAction() == action.key;
        paintSwipeAction(*painter, box, action.icon, action.label, action.background, down, over, label, dpr, st);
    }
    painter->translate(-offset, 0);
    paintRow(painter, option, index, hovered);
    painter->restore();
}
