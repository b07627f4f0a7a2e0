/*
 * Turns mouse, wheel and context-menu input on a list into row clicks, sliding action panes and
 * refresh requests. One row at a time carries the swipe state: `_open` names it, `_offset` says
 * how far its content stands to the left, and `_isOpen` whether it counts as open. A press records
 * the row and action under the pointer, a move may turn it into a drag, and the release chooses
 * between opening, closing, triggering and activating. Drags and the slide animation both go
 * through setOffset(), which clamps, repaints and moves the anchors; the delegate reads the same
 * state when it paints.
 */
#include "widgets/swipe_list_view.h"

#include "widgets/plain_tool_tip.h"
#include "widgets/swipe_list_delegate.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

// Both styles are held by reference and must outlive the view.
SwipeListView::SwipeListView(QWidget *parent, const theme::SwipeRowStyle &swipe, const theme::SwipeListStyle &st)
    : PlacedListView(parent),
      _swipe(swipe),
      _st(st),
      _anchors(viewport(), [this](const QModelIndex &index, const QString &key) { return anchorBox(index, key); })
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setAutoScroll(false);
    setDragEnabled(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The page shows through between and behind the rows, as it did behind widget rows:
    // without a frame and a filled viewport the view paints nothing of its own.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(_st.scrollStep);

    _slide = new QVariantAnimation(this);
    _slide->setDuration(swipe.slideMs);
    _slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setOffset(v.toInt()); });
    // `_open` has to stay set while the row slides shut, because offsetOf() and the repaints go by
    // it. It is let go when the slide ends at 0.
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        if (!_isOpen && _offset == 0)
            _open = QPersistentModelIndex();
    });
}

SwipeListView::~SwipeListView() = default;

void SwipeListView::setActionsOf(ActionsOf actionsOf)
{
    _actionsOf = std::move(actionsOf);
    viewport()->update();
}

void SwipeListView::setActions(const QList<SwipeAction> &actions)
{
    setActionsOf([actions](const QModelIndex &) { return actions; });
}

// Disabled rows get an empty list without the callback being asked, which is what keeps them out
// of openRow(), drags and the context request.
QList<SwipeAction> SwipeListView::actionsOf(const QModelIndex &index) const
{
    if (!_actionsOf || !interactive(index))
        return {};
    return _actionsOf(index);
}

bool SwipeListView::interactive(const QModelIndex &index) const
{
    return index.isValid() && index.model() == model() && (index.flags() & Qt::ItemIsEnabled);
}

void SwipeListView::setModel(QAbstractItemModel *newModel)
{
    for (const QMetaObject::Connection &c : std::as_const(_swipeConnections))
        disconnect(c);
    // The swipe state is cleared while the old model is still set, before the base class takes the
    // new one.
    _swipeConnections.clear();
    onModelReset();
    PlacedListView::setModel(newModel);
    if (!newModel)
        return;
    // Runs after rows are removed or the layout changes. A persistent index turns invalid when its
    // row goes, so an invalid `_open` means the offset and flags left behind must be cleared; an
    // open row that survived keeps its state. With no row open, hover and a press under way are
    // dropped as well.
    auto forget = [this] {
        if (!_open.isValid())
            onModelReset();
    };
    _swipeConnections << connect(newModel, &QAbstractItemModel::modelReset, this, &SwipeListView::onModelReset)
                      << connect(newModel, &QAbstractItemModel::rowsRemoved, this, forget)
                      << connect(newModel, &QAbstractItemModel::layoutChanged, this, forget);
}

// Clears the swipe, hover and press state without emitting openChanged, so listeners get no
// closing signal from a reset.
void SwipeListView::onModelReset()
{
    _slide->stop();
    if (_open.isValid() || _isOpen)
        _open = QPersistentModelIndex();
    _isOpen = false;
    _offset = 0;
    _hover = QPersistentModelIndex();
    _hoverAction.clear();
    _press = QPersistentModelIndex();
    _pressAction.clear();
    _pressed = false;
    _dragging = false;
}

int SwipeListView::paneWidth() const
{
    return qRound(viewport()->width() * _swipe.paneFraction);
}

int SwipeListView::offsetOf(const QModelIndex &index) const
{
    // The validity test matters: with no row open, `_open` is invalid too and would equal an
    // invalid index.
    return index.isValid() && index == _open ? _offset : 0;
}

namespace {

// The button of `key` in a pane whose left edge stands at `left`.
QRect buttonRect(const QList<SwipeAction> &actions, const QString &key, int left, int pane, const QRect &row)
{
    const int n = int(actions.size());
    for (int i = 0; i < n; ++i) {
        if (actions[i].key != key)
            continue;
        // Both edges are computed from the whole pane, so rounding leaves no gap between buttons:
        // 100 px for three buttons gives edges at 0, 33, 66 and 100, the last button being 34 px
        // wide.
        const int from = left + pane * i / n;
        const int to = left + pane * (i + 1) / n;
        return QRect(from, row.top(), to - from, row.height());
    }
    return {};
}

}  // namespace

QRect SwipeListView::actionRect(const QModelIndex &index, const QString &key) const
{
    const QRect row = visualRect(index);
    if (row.isEmpty())
        return {};
    // QRect::right() is the last pixel inside, hence the + 1. For a row 400 px wide at x 0, the
    // pane starts at 400 when shut and at 240 when slid by 160.
    return buttonRect(actionsOf(index), key, row.right() + 1 - offsetOf(index), paneWidth(), row);
}

QRect SwipeListView::anchorBox(const QModelIndex &index, const QString &actionKey) const
{
    const QRect row = visualRect(index);
    // Uses the full pane width in place of the current offset, so an action's anchor does not move
    // with the slide.
    return actionKey.isEmpty()
        ? row
        : buttonRect(actionsOf(index), actionKey, row.right() + 1 - paneWidth(), paneWidth(), row);
}

QWidget *SwipeListView::setTargetAnchor(const QString &onboardingId, const QModelIndex &index, const QString &actionKey)
{
    return _anchors.set(onboardingId, index, actionKey);
}

void SwipeListView::removeTargetAnchor(const QString &onboardingId)
{
    _anchors.remove(onboardingId);
}

QWidget *SwipeListView::targetAnchor(const QString &onboardingId) const
{
    return _anchors.widget(onboardingId);
}

QString SwipeListView::actionAt(const QPoint &pos) const
{
    if (!_open.isValid() || _offset <= 0)
        return {};
    const QModelIndex index = _open;
    const QRect row = visualRect(index);
    // Left of this edge the slid content covers the row: with a right edge of 399 and an offset of
    // 100, x 299 is still content and x 300 is pane.
    if (!row.contains(pos) || pos.x() <= row.right() - _offset)
        return {};
    for (const SwipeAction &action : actionsOf(index)) {
        if (actionRect(index, action.key).contains(pos))
            return action.key;
    }
    return {};
}

void SwipeListView::triggerAction(const QModelIndex &index, const QString &key)
{
    if (!index.isValid())
        return;
    // snapShut() may emit openChanged before the action is reported; a persistent index still
    // finds the row if a handler moves it.
    const QPersistentModelIndex keep(index);
    // Shut at once rather than slid: what the action opens (a confirmation
    // over a picture of the page) must not show the pane still open.
    if (keep == _open)
        snapShut();
    Q_EMIT actionTriggered(keep, key);
}

void SwipeListView::openRow(const QModelIndex &index)
{
    if (actionsOf(index).isEmpty())
        return;
    // One open row at a time.
    if (_open.isValid() && _open != index)
        snapShut();
    // Set before openChanged goes out, so that a handler asking openIndex() gets this row. After a
    // drag the row is already `_open`, and the slide goes on from where it was let go.
    _open = index;
    setOpenState(index, true);
    slideTo(paneWidth());
}

// Clears the state before emitting, so handlers find no row open. A row that was merely dragged,
// with `_isOpen` still false, shuts without a signal.
void SwipeListView::snapShut()
{
    _slide->stop();
    const QModelIndex before = _open;
    const bool wasOpen = _isOpen;
    _isOpen = false;
    _offset = 0;
    _open = QPersistentModelIndex();
    updateRow(before);
    if (wasOpen)
        Q_EMIT openChanged(before, false);
}

// Reports the close as the slide starts, not when it ends; `_open` stays valid until the content
// is back at rest.
void SwipeListView::closeRow()
{
    if (!_open.isValid())
        return;
    setOpenState(_open, false);
    slideTo(0);
}

void SwipeListView::setOpenState(const QModelIndex &index, bool open)
{
    if (_isOpen == open)
        return;
    _isOpen = open;
    Q_EMIT openChanged(index, open);
}

void SwipeListView::slideTo(int target)
{
    _slide->stop();
    // Nothing to animate, or nobody to see it: the offset jumps to its target. The finished signal
    // will not come in this case, so the shut row is forgotten here.
    if (_offset == target || !isVisible()) {
        setOffset(target);
        if (!_isOpen && _offset == 0)
            _open = QPersistentModelIndex();
        return;
    }
    _slide->setStartValue(_offset);
    _slide->setEndValue(target);
    _slide->start();
}

void SwipeListView::setOffset(int offset)
{
    // Stops a drag at both ends: with a pane of 160 px, dragging an open row 40 px further left
    // asks for 200 and gets 160.
    offset = qBound(0, offset, paneWidth());
    if (offset == _offset)
        return;
    _offset = offset;
    updateRow(_open);
    _anchors.place();
}

void SwipeListView::updateRow(const QModelIndex &index)
{
    // Accepts an invalid index, so callers can pass a former row without checking it.
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void SwipeListView::setHover(const QModelIndex &index, const QString &action)
{
    if (index == _hover && action == _hoverAction)
        return;
    // The old row needs a repaint too, to lose its highlight.
    const QModelIndex before = _hover;
    _hover = index;
    _hoverAction = action;
    updateRow(before);
    updateRow(index);
    if (index.isValid())
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void SwipeListView::trackHover(const QPoint &pos)
{
    // The pane is asked first, because the open row's box includes the uncovered part and
    // indexAt() alone could not tell button from content.
    const QString action = actionAt(pos);
    if (!action.isEmpty()) {
        setHover(_open, action);
        return;
    }
    const QModelIndex index = indexAt(pos);
    setHover(interactive(index) ? index : QModelIndex(), QString());
}

void SwipeListView::updateGeometries()
{
    PlacedListView::updateGeometries();
    _anchors.place();
}

void SwipeListView::scrollContentsBy(int dx, int dy)
{
    PlacedListView::scrollContentsBy(dx, dy);
    // Scrolling closes the open row.
    if (_isOpen || _offset > 0)
        closeRow();
    _anchors.place();
}

void SwipeListView::resizeEvent(QResizeEvent *event)
{
    PlacedListView::resizeEvent(event);
    // The pane is a fraction of the viewport's width, so an open row needs a new offset: at a
    // fraction of 0.4, widening from 400 to 500 px takes it from 160 to 200.
    if (_isOpen && _slide->state() != QAbstractAnimation::Running)
        _offset = paneWidth();
    _anchors.place();
}

bool SwipeListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::HoverLeave:
        setHover(QModelIndex(), QString());
        break;
    // Answered here and not passed on, so the base class does not show a tip of its own.
    case QEvent::ToolTip:
        showToolTip(static_cast<QHelpEvent *>(event));
        return true;
    default:
        break;
    }
    return PlacedListView::viewportEvent(event);
}

// Asks the delegate for the text, or the row's tool tip role if the delegate is of another type.
// The row's box goes along so that Qt hides the tip once the pointer leaves it.
void SwipeListView::showToolTip(QHelpEvent *event)
{
    const QPoint pos = event->pos();
    const QModelIndex index = indexAt(pos);
    QString text;
    // The action pane has its labels; a tip is about the row's content.
    if (interactive(index) && actionAt(pos).isEmpty()) {
        const auto *delegate = qobject_cast<SwipeListDelegate *>(itemDelegateForIndex(index));
        text = delegate ? delegate->toolTipAt(index, pos) : index.data(Qt::ToolTipRole).toString();
    }
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return;
    }
    // The text comes from records: never rendered as markup.
    QToolTip::showText(event->globalPos(), plainToolTip(text), viewport(), visualRect(index));
    event->accept();
}

void SwipeListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        PlacedListView::mousePressEvent(event);
        return;
    }
    // Catches a row in mid-slide, so that a drag carries on from where it stands.
    _slide->stop();
    _pressed = true;
    _dragging = false;
    _pressPos = event->position().toPoint();
    _pressAction = actionAt(_pressPos);
    if (!_pressAction.isEmpty()) {
        _press = _open;
    } else {
        const QModelIndex index = indexAt(_pressPos);
        _press = interactive(index) ? index : QModelIndex();
    }
    _pressOffset = offsetOf(_press);
    // A pull can start only at the top of the list and where no enabled row lies under the
    // pointer; a press on such a row is kept for clicks and swipes.
    _pull.press(!_press.isValid() && atTop(), _pressPos.y());
    updateRow(_press);
    event->accept();
}

void SwipeListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!_pressed) {
        trackHover(pos);
        PlacedListView::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if (_pull.isDragging()) {
        if (_pull.move(pos.y()))
            Q_EMIT refreshRequested();
        return;
    }
    // A press on an action button, or on a row without actions, never becomes a swipe.
    if (!_press.isValid() || !_pressAction.isEmpty() || actionsOf(_press).isEmpty())
        return;
    // Positive to the left, the same direction as `_offset`.
    const int dx = _pressPos.x() - pos.x();
    // Once past the threshold the drag stays on, even if the pointer comes back. The whole
    // distance counts: with a threshold of 10, a closed row first moves by at least 10 px.
    if (!_dragging && qAbs(dx) >= _swipe.dragThreshold) {
        _dragging = true;
        // The dragged row takes over as `_open` from offset 0, but counts as open only when the
        // release decides so.
        if (_open != _press) {
            snapShut();
            _open = _press;
            _pressOffset = 0;
        }
    }
    if (_dragging)
        setOffset(_pressOffset + dx);
}

void SwipeListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!_pressed || event->button() != Qt::LeftButton) {
        PlacedListView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    _pressed = false;
    _pull.release();
    const QPoint pos = event->position().toPoint();
    // Copied and cleared before any signal goes out, so a handler that resets the model or opens a
    // dialog finds no press under way.
    const QPersistentModelIndex pressed = _press;
    const QString action = _pressAction;
    _press = QPersistentModelIndex();
    _pressAction.clear();
    updateRow(pressed);
    if (_dragging) {
        _dragging = false;
        // More than half the pane opens the row: of 160 px, 81 opens it and 80 lets it slide back.
        if (_offset * 2 > paneWidth())
            openRow(_open);
        else
            closeRow();
        return;
    }
    if (!action.isEmpty()) {
        // Letting go away from the pressed button cancels the action.
        if (actionAt(pos) == action)
            triggerAction(pressed, action);
        return;
    }
    if (!pressed.isValid())
        return;
    // The offset test covers a closing row that this press stopped in mid-slide: `_isOpen` is
    // already false, and the click sends it on to its resting place.
    if (pressed == _open && (_isOpen || _offset > 0)) {
        closeRow();
        return;
    }
    // A release outside the pressed row is no click.
    if (visualRect(pressed).contains(pos))
        Q_EMIT rowActivated(pressed);
}

void SwipeListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click is a click of its own, as on a widget row.
    mousePressEvent(event);
}

void SwipeListView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (actionsOf(index).isEmpty()) {
        PlacedListView::contextMenuEvent(event);
        return;
    }
    // A row still sliding shut has `_isOpen` false, so asking again opens it.
    if (index == _open && _isOpen)
        closeRow();
    else
        openRow(index);
    event->accept();
}

bool SwipeListView::atTop() const
{
    // A list too short to scroll rests at its minimum and so counts as being at the top.
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

void SwipeListView::wheelEvent(QWheelEvent *event)
{
    // A list nobody refreshes leaves the wheel to the page around it.
    static const QMetaMethod refresh = QMetaMethod::fromSignal(&SwipeListView::refreshRequested);
    bool pulled = false;
    // The connection is tested first, so without a listener the pull gesture sees no wheel events
    // and the base class handles them.
    if (isSignalConnected(refresh) && _pull.wheel(event->angleDelta().y(), atTop(), pulled)) {
        event->accept();
        if (pulled)
            Q_EMIT refreshRequested();
        return;
    }
    PlacedListView::wheelEvent(event);
}
