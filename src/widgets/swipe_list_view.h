#pragma once

#include "widgets/placed_list_view.h"
#include "widgets/pull_gesture.h"
#include "widgets/row_anchors.h"
#include "widgets/swipe_action.h"
#include "widgets/swipe_list_style.h"
#include "widgets/swipe_row_style.h"

#include <QPersistentModelIndex>

#include <functional>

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
// drag on the background) asks for a refresh. The rows' places, their
// painting and the footer are PlacedListView's.
class SwipeListView : public PlacedListView {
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

    // A guide target: an empty widget tagged with `onboardingId` that covers
    // the row (or one of its actions, where the button stands when the row is
    // open) while the row is on screen, and is hidden otherwise. Replaces an
    // earlier anchor of the same id.
    QWidget *setTargetAnchor(const QString &onboardingId, const QModelIndex &index, const QString &actionKey = {});
    void removeTargetAnchor(const QString &onboardingId);
    QWidget *targetAnchor(const QString &onboardingId) const;

    void setModel(QAbstractItemModel *model) override;

Q_SIGNALS:
    void rowActivated(const QModelIndex &index);
    void actionTriggered(const QModelIndex &index, const QString &key);
    void openChanged(const QModelIndex &index, bool open);
    void refreshRequested();

protected:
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

private:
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
    // Where a guide anchor on the row (or on one of its actions) stands now.
    QRect anchorBox(const QModelIndex &index, const QString &actionKey) const;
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

    RowAnchors _anchors;
    QList<QMetaObject::Connection> _swipeConnections;
};
