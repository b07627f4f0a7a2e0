#pragma once

#include "widgets/row_tops.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>

#include <utility>

// A list that keeps its rows' places itself (QListView would place every row
// again on any row that comes, goes or changes): a change measures the rows it
// names and moves the rows below them, so it costs what it changes. The places
// are QListView's own (one column, top to bottom, the spacing around each row),
// and so are the rows painted, the rows under a point and the cursor's moves;
// rows are never hidden. A footer widget may follow the last row.
//
// What is painted again is decided in one place, placesMoved(): a change that
// moves rows (a row that came or went, a height that changed) paints the frame
// from the first moved row down, and nothing above it, where the rows stand
// as they stood; a change of data that moves nothing paints only the rows it
// names (QAbstractItemView's own). SwipeListView adds the row that slides or
// that the pointer is over.
class PlacedListView : public QListView {
    Q_OBJECT
public:
    explicit PlacedListView(QWidget *parent = nullptr);

    // Shown under the last row (the list takes it over); null removes it. Its
    // height is its size hint while it is not hidden, measured again when it
    // shows, hides or calls updateGeometry().
    void setFooter(QWidget *footer);
    QWidget *footer() const { return _footer; }
    // Blank room under the last row and the footer, so that the rows can be
    // scrolled clear of what stands over the list's lower edge (a floating
    // button). None by default.
    void setEndRoom(int room);
    int endRoom() const { return _endRoom; }

    void setModel(QAbstractItemModel *model) override;

    // Off by default. On: the size hint is the height of all rows and the
    // footer, as a column of widget rows would ask for, so that a sheet or
    // card sized by its content grows with the list (and scrolls when capped).
    void setFitToContents(bool fit);
    QSize sizeHint() const override;

    // On by default. Off when the delegate's heights never follow the width it
    // measures a row in: a box that changes (a scroll bar that shows after the
    // rows were laid out) then keeps every row's place, and the next change
    // costs what it changes instead of laying every row out again.
    void setHeightsFollowWidth(bool follow) { _heightsFollowWidth = follow; }

    // Lays the rows out again (fonts or widths that change every height).
    void relayout();
    void doItemsLayout() override;
    // The font scale of the window the list stands in (ui::fontScale). While
    // the rows are laid out it is read once, not once for every row measured.
    double fontScale() const;

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    void paintEvent(QPaintEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowsHeight() const;
    int footerHeight() const;

    int rowCount() const;
    // The row's box in contents coordinates, as QListView's rectForIndex()
    // gives it (that one is not virtual: QListView's own would not know the
    // places kept here).
    QRect placedRect(const QModelIndex &index) const;
    // The row of `index` when it is one of the rows laid out; -1 otherwise.
    int placedRow(const QModelIndex &index) const;
    // The rows QListView finds in `area` (contents coordinates): the last row
    // whose top is at or above the area's top, and those below it that start
    // in the area; first > last when none.
    std::pair<int, int> rowsIn(const QRect &area) const;
    // The box QListView lays the rows out in: the viewport as large as it can
    // be, less a vertical scroll bar on show.
    QRect layoutBounds() const;
    // The rows' heights, as the layout measures them.
    QList<int> measure(int first, int last) const;
    // The laid-out rows are the model's but for `delta` rows still to come or
    // go, in the same box; otherwise the next layout places every row.
    bool placesHold(int delta);
    // After the rows from `from` on moved: the scroll range and what stands
    // over the rows (updateGeometries: the footer, a subclass's own), and the
    // frame from that row down.
    void placesMoved(int from);
    void placeRemoved(const QModelIndex &parent, int start, int end);
    void placeFooter();

    bool _fitToContents = false;
    bool _heightsFollowWidth = true;
    int _endRoom = 0;
    // The window's font scale while rows are measured; 0 otherwise.
    mutable double _layoutScale = 0;
    RowTops _tops;
    QRect _layoutBounds;
    // The row under the pointer as the item view tracks it, for the painted state.
    QPersistentModelIndex _itemHover;
    QPointer<QWidget> _footer;
    QList<QMetaObject::Connection> _modelConnections;
};
