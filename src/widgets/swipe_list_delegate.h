#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class SwipeListView;

// Paints the rows of a SwipeListView: the open row's action pane in the space
// its content uncovers, then the row's content slid left by the row's offset.
// Subclasses paint one row's content and give its size; the content must be
// opaque where it covers the pane.
class SwipeListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit SwipeListDelegate(SwipeListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const final;

    SwipeListView *view() const { return _view; }

    // The tool tip at `pos` (viewport coordinates) over the row's content:
    // by default the row's Qt::ToolTipRole. The view shows it as plain text.
    virtual QString toolTipAt(const QModelIndex &index, const QPoint &pos) const;

protected:
    // `option.rect` is the row's box at its resting place (the painter is
    // already translated by the swipe); `hovered` is set while the pointer is
    // over the row's content.
    virtual void paintRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                          bool hovered) const = 0;

private:
    QPointer<SwipeListView> _view;
};
