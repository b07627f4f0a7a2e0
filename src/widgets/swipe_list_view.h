#pragma once

#include "widgets/pull_gesture.h"
#include "widgets/row_tops.h"
#include "widgets/swipe_action.h"
#include "widgets/swipe_list_style.h"
#include "widgets/swipe_row_style.h"

#include <QHash>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <utility>

class QHelpEvent;
class QVariantAnimation;

// A list whose rows are painted by a delegate (a SwipeListDelegate), so that
// only the rows on screen cost anything. It does what a column of SwipeRows
// in a PullRefreshArea did: a row slides left, under the pointer or on a
// context request, to uncover its action pane (one row open at a time;
// scrolling closes it); a click on a closed row activates it, on the open row
// closes it, on an action closes the pane and reports the action. Rows without
// Qt::ItemIsEnabled (section headers) take no clicks, hover or swipes. A
// footer widget may follow the last row, and a pull past the top (wheel, or a
// drag on the background) asks for a refresh.
//
// The list keeps its rows' places itself (QListView would place every row
// again on any row that comes, goes or changes): a change measures the rows it
// names and moves the rows below them, so it costs what it changes. The places
// are QListView's own (one column, top to bottom, the spacing around each row),
// and so are the rows painted and the rows under a point; rows are never hidden.
class SwipeListView : public QListView {
    Q_OBJECT
public:
    using ActionsOf = std::function<QList<SwipeAction>(const QModelIndex &index)>;

    explicit SwipeListView(QWidget *parent = nullptr, const theme::SwipeRowStyle &swipe = st::swipeRow,
                           const theme::SwipeListStyle &st = st::swipeList);
    ~SwipeListView() override;

    const theme::SwipeRowStyle &swipeStyle() const { return _swipe; }
    const theme::SwipeListStyle &listStyle() const { return _st; }

    // The pane of each row; none (the default) makes a row unswipeable.
    void setActionsOf(ActionsOf actionsOf);
    // The same actions on every enabled row.
    void setActions(const QList<SwipeAction> &actions);
    QList<SwipeAction> actionsOf(const QModelIndex &index) const;

    // The open (or opening, or dragged) row; invalid when none.
    QModelIndex openIndex() const { return _open; }
    bool isOpen(const QModelIndex &index) const { return _isOpen && index.isValid() && index == _open; }
    // Animated while the list is visible.
    void openRow(const QModelIndex &index);
    void closeRow();
    // How far the row's content stands left of its resting place.
    int offsetOf(const QModelIndex &index) const;
    // The width of a fully open pane.
    int paneWidth() const;

    // The row's box in viewport coordinates (empty for an invalid index).
    QRect rowRect(const QModelIndex &index) const { return visualRect(index); }
    // Where the action's button is now (its row slid by its current offset),
    // in viewport coordinates; empty when the row has no such action.
    QRect actionRect(const QModelIndex &index, const QString &key) const;
    // As a press on the action's button does: the pane closes, the action is reported.
    void triggerAction(const QModelIndex &index, const QString &key);

    // Under the pointer, for the delegate.
    QModelIndex hoverIndex() const { return _hover; }
    QString hoverAction() const { return _hoverAction; }
    QModelIndex pressedIndex() const { return _press; }
    QString pressedAction() const { return _pressAction; }

    // Shown under the last row (the list takes it over); null removes it. Its
    // height is its size hint while it is not hidden, measured again when it
    // shows, hides or calls updateGeometry().
    void setFooter(QWidget *footer);
    QWidget *footer() const { return _footer; }

    // A guide target: an empty widget tagged with `onboardingId` that covers
    // the row (or one of its actions, where the button stands when the row is
    // open) while the row is on screen, and is hidden otherwise. Replaces an
    // earlier anchor of the same id.
    QWidget *setTargetAnchor(const QString &onboardingId, const QModelIndex &index, const QString &actionKey = {});
    void removeTargetAnchor(const QString &onboardingId);
    QWidget *targetAnchor(const QString &onboardingId) const;

    void setModel(QAbstractItemModel *model) override;

    // Off by default. On: the size hint is the height of all rows and the
    // footer, as a column of widget rows would ask for, so that a sheet or
    // card sized by its content grows with the list (and scrolls when capped).
    void setFitToContents(bool fit);
    QSize sizeHint() const override;

    // Lays the rows out again (fonts or widths that change every height).
    void relayout();
    void doItemsLayout() override;
    // The font scale of the window the list stands in (ui::fontScale). While
    // the rows are laid out it is read once, not once for every row measured.
    double fontScale() const;

    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;

Q_SIGNALS:
    void rowActivated(const QModelIndex &index);
    void actionTriggered(const QModelIndex &index, const QString &key);
    void openChanged(const QModelIndex &index, bool open);
    void refreshRequested();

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
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Anchor {
        QPersistentModelIndex index;
        QString action;
        QPointer<QWidget> widget;
    };

    bool interactive(const QModelIndex &index) const;
    void showToolTip(QHelpEvent *event);
    // The action key at `pos` on the revealed pane of the open row.
    QString actionAt(const QPoint &pos) const;
    void setOpenState(const QModelIndex &index, bool open);
    void slideTo(int target);
    void setOffset(int offset);
    void updateRow(const QModelIndex &index);
    void setHover(const QModelIndex &index, const QString &action);
    void trackHover(const QPoint &pos);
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
    // After the rows from `from` on moved: the scroll range, the footer, the
    // anchors, the frame from that row down.
    void placesMoved(int from);
    void placeRemoved(const QModelIndex &parent, int start, int end);
    void placeFooter();
    void placeAnchors();
    bool atTop() const;
    // The open row shuts at once (another row opens or is dragged).
    void snapShut();
    void onModelReset();

    const theme::SwipeRowStyle &_swipe;
    const theme::SwipeListStyle &_st;
    ActionsOf _actionsOf;
    QPersistentModelIndex _open;
    bool _isOpen = false;
    int _offset = 0;
    QVariantAnimation *_slide;

    QPersistentModelIndex _hover;
    QString _hoverAction;
    QPersistentModelIndex _press;
    QString _pressAction;
    bool _pressed = false;
    bool _dragging = false;
    QPoint _pressPos;
    int _pressOffset = 0;
    PullGesture _pull;

    bool _fitToContents = false;
    // The window's font scale while rows are measured; 0 otherwise.
    mutable double _layoutScale = 0;
    RowTops _tops;
    QRect _layoutBounds;
    // The row under the pointer as the item view tracks it, for the painted state.
    QPersistentModelIndex _itemHover;
    QPointer<QWidget> _footer;
    QHash<QString, Anchor> _anchors;
    QList<QMetaObject::Connection> _modelConnections;
};
