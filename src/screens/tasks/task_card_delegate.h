#pragma once

#include "screens/tasks/task_card_painter.h"
#include "widgets/swipe_list_delegate.h"

#include <QPersistentModelIndex>

class TaskListModel;

// Paints the rows of a task list (a TaskListModel in a SwipeListView) as
// task cards. A press on a card's tick box is the tick's, not the row's: the
// delegate watches the list's viewport and reports it as `toggleRequested`.
class TaskCardDelegate : public SwipeListDelegate {
    Q_OBJECT
public:
    TaskCardDelegate(SwipeListView *view, const TaskListModel *model, const theme::TaskCardStyle &st = st::taskCard);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The font scale of the window; true when it changed (the rows need a new layout).
    bool setScale(double scale);
    // The tick box's press area of a row, in viewport coordinates (empty when none).
    QRect tickRect(const QModelIndex &index) const;
    // The linked people's names over their line, else the title.
    QString toolTipAt(const QModelIndex &index, const QPoint &pos) const override;

Q_SIGNALS:
    void toggleRequested(const QModelIndex &index);

protected:
    void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                  bool hovered) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QModelIndex tickAt(const QPoint &pos) const;
    void setHoveredTick(const QModelIndex &index);

    const TaskListModel *_model;
    TaskCardPainter _painter;
    QPersistentModelIndex _hoveredTick;
    QPersistentModelIndex _pressedTick;
};
