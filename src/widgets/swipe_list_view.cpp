#include "widgets/swipe_list_view.h"

#include "widgets/onboarding_targets.h"
#include "widgets/plain_tool_tip.h"
#include "widgets/swipe_list_delegate.h"
#include "widgets/ui_context.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStylePainter>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <climits>

SwipeListView::SwipeListView(QWidget *parent, const theme::SwipeRowStyle &swipe, const theme::SwipeListStyle &st)
    : QListView(parent), _swipe(swipe), _st(st)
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
    connect(_slide, &QVariantAnimation::finished, this, [this] {
        if (!_isOpen && _offset == 0)
            _open = QPersistentModelIndex();
    });
}

SwipeListView::~SwipeListView()
{
    for (const Anchor &anchor : std::as_const(_anchors))
        delete anchor.widget.data();
}

void SwipeListView::setActionsOf(ActionsOf actionsOf)
{
    _actionsOf = std::move(actionsOf);
    viewport()->update();
}

void SwipeListView::setActions(const QList<SwipeAction> &actions)
{
    setActionsOf([actions](const QModelIndex &) { return actions; });
}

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
    for (const QMetaObject::Connection &c : std::as_const(_modelConnections))
        disconnect(c);
    _modelConnections.clear();
    onModelReset();
    _tops.clear();
    QListView::setModel(newModel);
    if (!newModel)
        return;
    auto forget = [this] {
        if (!_open.isValid())
            onModelReset();
    };
    auto resized = [this] {
        if (_fitToContents)
            updateGeometry();
    };
    // The rows' places move before anyone else hears the rows went.
    _modelConnections << connect(newModel, &QAbstractItemModel::rowsRemoved, this, &SwipeListView::placeRemoved)
                      << connect(newModel, &QAbstractItemModel::modelReset, this, &SwipeListView::onModelReset)
                      << connect(newModel, &QAbstractItemModel::rowsRemoved, this, forget)
                      << connect(newModel, &QAbstractItemModel::layoutChanged, this, forget);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        _modelConnections << connect(newModel, signal, this, resized);
    _modelConnections << connect(newModel, &QAbstractItemModel::modelReset, this, resized)
                      << connect(newModel, &QAbstractItemModel::dataChanged, this, resized);
}

int SwipeListView::rowCount() const
{
    // No columns means no contents, as for QListView.
    const QAbstractItemModel *m = model();
    return m && m->columnCount(rootIndex()) > 0 ? m->rowCount(rootIndex()) : 0;
}

int SwipeListView::placedRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.column() != modelColumn()
        || index.row() >= _tops.count())
        return -1;
    return index.row();
}

bool SwipeListView::placesHold(int delta)
{
    if (_tops.isValid() && _tops.count() + delta == rowCount() && _tops.spacing() == spacing()
        && layoutBounds() == _layoutBounds)
        return true;
    scheduleDelayedItemsLayout();
    return false;
}

QRect SwipeListView::layoutBounds() const
{
    QRect bounds(QPoint(), maximumViewportSize());
    int frame = 0;
    if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
        QStyleOption option;
        option.initFrom(this);
        frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) * 2;
    }
    const QScrollBar *vbar = verticalScrollBar();
    const QScrollBar *hbar = horizontalScrollBar();
    const int right = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && vbar->isVisible()
            && !style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, vbar)
        ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vbar) + frame
        : 0;
    const int bottom = horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded
        ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, hbar) + frame
        : 0;
    return bounds.adjusted(0, 0, -right, -bottom);
}

QList<int> SwipeListView::measure(int first, int last) const
{
    QList<int> heights;
    if (last < first)
        return heights;
    heights.reserve(last - first + 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = _layoutBounds.adjusted(spacing(), spacing(), -spacing(), -spacing());
    // Finding the window walks up every parent: read once for all the rows.
    const double before = _layoutScale;
    _layoutScale = ui::fontScale(this);
    const QAbstractItemModel *m = model();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m->index(row, modelColumn(), rootIndex());
        const QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
        heights.append(delegate ? delegate->sizeHint(option, index).height() : 0);
    }
    _layoutScale = before;
    return heights;
}

void SwipeListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // QListView places every row again on any change of data; here the changed
    // rows are measured, and the rows below move only when a height changed.
    bool moved = false;
    const int column = modelColumn();
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.model() == model() && topLeft.parent() == rootIndex()
        && topLeft.column() <= column && column <= bottomRight.column() && placesHold(0)) {
        const int first = topLeft.row();
        const int last = qMin(bottomRight.row(), _tops.count() - 1);
        const QList<int> heights = measure(first, last);
        for (int row = first; row <= last; ++row)
            moved = _tops.setHeight(row, heights[row - first]) || moved;
    }
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    if (moved)
        placesMoved(topLeft.row());
}

void SwipeListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent == rootIndex() && placesHold(end - start + 1)) {
        _tops.insert(start, measure(start, end));
        placesMoved(start);
    }
    QAbstractItemView::rowsInserted(parent, start, end);
}

void SwipeListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The places move once the rows are gone (placeRemoved), not with QListView's layout of every row.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void SwipeListView::placeRemoved(const QModelIndex &parent, int start, int end)
{
    if (parent != rootIndex() || !placesHold(-(end - start + 1)))
        return;
    _tops.remove(start, end - start + 1);
    placesMoved(start);
}

void SwipeListView::placesMoved(int from)
{
    updateGeometries();
    // The rows above `from` stand where they stood: a change below the frame paints nothing.
    const int y = _tops.top(qBound(0, from, _tops.count())) - spacing() - verticalOffset();
    const QRect below(0, qMax(0, y), viewport()->width(), viewport()->height() - qMax(0, y));
    if (!below.isEmpty())
        viewport()->update(below);
}

QRect SwipeListView::placedRect(const QModelIndex &index) const
{
    // As QListView: what waits to be laid out is laid out first, and the row
    // is as high as the delegate says now.
    const_cast<SwipeListView *>(this)->executeDelayedItemsLayout();
    const int row = placedRow(index);
    if (row < 0)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect.setSize(contentsSize());
    const QAbstractItemDelegate *delegate = itemDelegateForIndex(index);
    const QSize hint = delegate ? delegate->sizeHint(option, index) : QSize();
    return {spacing(), _tops.top(row), qMax(hint.width(), viewport()->width() - 2 * spacing()), hint.height()};
}

QRect SwipeListView::visualRect(const QModelIndex &index) const
{
    QRect rect = placedRect(index);
    if (!rect.isValid())
        return rect;
    // As wide as the view, never narrower than the row asks.
    rect.setWidth(qMax(rect.width(), qMax(contentsSize().width(), viewport()->width()) - 2 * spacing()));
    return rect.translated(-horizontalOffset(), -verticalOffset());
}

std::pair<int, int> SwipeListView::rowsIn(const QRect &area) const
{
    const int count = _tops.count();
    // The contents end where the last row's room does, less its spacing below.
    if (count == 0 || count != rowCount() || area.right() < spacing() || _tops.end() - spacing() < area.top())
        return {0, -1};
    const int first = _tops.rowAt(area.top());
    if (_tops.top(first) > area.bottom())
        return {0, -1};
    return {first, _tops.rowAt(area.bottom())};
}

QModelIndex SwipeListView::indexAt(const QPoint &point) const
{
    const_cast<SwipeListView *>(this)->executeDelayedItemsLayout();
    const auto [first, last] = rowsIn(QRect(point + QPoint(horizontalOffset(), verticalOffset()), QSize(1, 1)));
    if (last < first)
        return {};
    const QModelIndex index = model()->index(last, modelColumn(), rootIndex());
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void SwipeListView::paintEvent(QPaintEvent *event)
{
    // QListView's painting, over the rows placed here.
    if (!itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStylePainter painter(viewport());
    const auto [first, last] = rowsIn(event->rect().translated(horizontalOffset(), verticalOffset()));
    const QModelIndex current = currentIndex();
    const QItemSelectionModel *selections = selectionModel();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = state & QStyle::State_Enabled;
    const int widest = qMax(viewport()->width(), contentsSize().width()) - 2 * spacing();
    // A row's box lays out what waits to be laid out: rows past the new end are gone.
    for (int row = first; row <= last && row < _tops.count(); ++row) {
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        option.rect = visualRect(index);
        option.rect.setWidth(qMin(widest, option.rect.width()));
        option.state = state;
        if (selections && selections->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool rowEnabled = model()->flags(index) & Qt::ItemIsEnabled;
            if (!rowEnabled)
                option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(rowEnabled ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && current == index) {
            option.state |= QStyle::State_HasFocus;
            if (this->state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        option.state.setFlag(QStyle::State_MouseOver, index == _itemHover);
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

namespace {

// The row whose box lies nearest `target` along the list, as QListView picks it.
QModelIndex closestRow(const QRect &target, const QModelIndexList &rows, const std::function<QRect(int)> &rectOf)
{
    int shortest = INT_MAX;
    QModelIndex closest;
    for (const QModelIndex &index : rows) {
        const QRect box = rectOf(index.row());
        int distance;
        if ((target.center().x() >= box.x() && target.center().x() < box.right())
            || (box.center().x() >= target.x() && box.center().x() < target.right()))
            distance = qAbs(box.center().y() - target.center().y());
        else if ((target.center().y() >= box.y() && target.center().y() < box.bottom())
                 || (box.center().y() >= target.y() && box.center().y() < target.bottom()))
            distance = qAbs(box.center().x() - target.center().x());
        else
            distance = (box.center() - target.center()).manhattanLength();
        if (distance < shortest) {
            shortest = distance;
            closest = index;
        }
    }
    return closest;
}

}  // namespace

QModelIndex SwipeListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // QListView's moves by a row or to the first row need no places; by a page,
    // sideways or to the end they do, and they are QListView's over the places here.
    const QModelIndex current = currentIndex();
    const bool placed = cursorAction == MovePageUp || cursorAction == MovePageDown || cursorAction == MoveEnd
        || cursorAction == MoveLeft || cursorAction == MoveRight;
    if (!current.isValid() || !placed)
        return QListView::moveCursor(cursorAction, modifiers);
    if (cursorAction == MoveEnd)
        return model()->index(_tops.count() - 1, modelColumn(), rootIndex());
    const QRect start = placedRect(current);
    if (start.isEmpty())
        return model()->index(0, modelColumn(), rootIndex());
    // One column: nothing stands beside a row.
    if (cursorAction == MoveLeft || cursorAction == MoveRight)
        return current;
    const int page = viewport()->height();
    if (start.height() >= page)
        return moveCursor(cursorAction == MovePageUp ? MoveUp : MoveDown, modifiers);
    auto rectOf = [this](int row) { return placedRect(model()->index(row, modelColumn(), rootIndex())); };
    // The row nearest the current one among those in `rect`, none when it holds none.
    auto nearestIn = [&](const QRect &rect, bool &none) {
        QModelIndexList rows;
        const auto [first, last] = rowsIn(rect);
        for (int row = first; row <= last; ++row)
            rows.append(model()->index(row, modelColumn(), rootIndex()));
        none = rows.isEmpty();
        return closestRow(start, rows, rectOf);
    };
    // A page's worth away, then back a pixel at a time until the row found
    // still stands within a page of the current one.
    QRect rect = start;
    QModelIndex found = current;
    bool none = true;
    if (cursorAction == MovePageUp) {
        rect.moveTop(rect.top() - page + 1);
        if (rect.top() < rect.height()) {
            rect.setTop(0);
            rect.setBottom(1);
        }
        while (none || rectOf(found.row()).top() <= start.bottom() - viewport()->rect().height() || rect.top() <= 0) {
            rect.translate(0, 1);
            if (rect.bottom() <= 0)
                return current;
            found = nearestIn(rect, none);
        }
        return found;
    }
    const int contents = contentsSize().height();
    rect.moveTop(rect.top() + page - 1);
    if (rect.bottom() > contents - rect.height()) {
        rect.setTop(contents - 1);
        rect.setBottom(contents);
    }
    while (none || rectOf(found.row()).bottom() >= viewport()->rect().height() + start.top()
           || rect.bottom() > contents) {
        rect.translate(0, -1);
        if (rect.top() >= contents)
            return current;
        found = nearestIn(rect, none);
    }
    return found;
}

void SwipeListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    // The rows from the one at the rect's first corner to the one at its last;
    // a point selects the row under it.
    if (!selectionModel())
        return;
    const QPoint offset(horizontalOffset(), verticalOffset());
    auto rowAt = [this](const QPoint &at) {
        const auto [first, last] = rowsIn(QRect(at, QSize(1, 1)));
        if (last < first)
            return QModelIndex();
        const QModelIndex index = model()->index(last, modelColumn(), rootIndex());
        return (model()->flags(index) & Qt::ItemIsEnabled) ? index : QModelIndex();
    };
    const QModelIndex from = rowAt(rect.topLeft() + offset);
    const QModelIndex to = rect.size() == QSize(1, 1) ? from : rowAt(rect.bottomRight() + offset);
    QItemSelection selection;
    if (from.isValid() && to.isValid())
        selection.select(from.row() <= to.row() ? from : to, from.row() <= to.row() ? to : from);
    selectionModel()->select(selection, command);
}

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
    return buttonRect(actionsOf(index), key, row.right() + 1 - offsetOf(index), paneWidth(), row);
}

QString SwipeListView::actionAt(const QPoint &pos) const
{
    if (!_open.isValid() || _offset <= 0)
        return {};
    const QModelIndex index = _open;
    const QRect row = visualRect(index);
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
    _open = index;
    setOpenState(index, true);
    slideTo(paneWidth());
}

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
    offset = qBound(0, offset, paneWidth());
    if (offset == _offset)
        return;
    _offset = offset;
    updateRow(_open);
    placeAnchors();
}

void SwipeListView::updateRow(const QModelIndex &index)
{
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void SwipeListView::setHover(const QModelIndex &index, const QString &action)
{
    if (index == _hover && action == _hoverAction)
        return;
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
    const QString action = actionAt(pos);
    if (!action.isEmpty()) {
        setHover(_open, action);
        return;
    }
    const QModelIndex index = indexAt(pos);
    setHover(interactive(index) ? index : QModelIndex(), QString());
}

void SwipeListView::setFooter(QWidget *footer)
{
    if (_footer == footer)
        return;
    if (_footer) {
        _footer->removeEventFilter(this);
        _footer->hide();
        _footer->deleteLater();
    }
    _footer = footer;
    if (_footer) {
        _footer->setParent(viewport());
        _footer->installEventFilter(this);
        _footer->show();
    }
    updateGeometries();
}

QWidget *SwipeListView::setTargetAnchor(const QString &onboardingId, const QModelIndex &index, const QString &actionKey)
{
    Anchor &anchor = _anchors[onboardingId];
    if (!anchor.widget) {
        anchor.widget = new QWidget(viewport());
        anchor.widget->setObjectName(QStringLiteral("targetAnchor"));
        anchor.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        anchor.widget->setFocusPolicy(Qt::NoFocus);
        OnboardingTargets::tag(anchor.widget, onboardingId);
    }
    anchor.index = index;
    anchor.action = actionKey;
    placeAnchors();
    return anchor.widget;
}

void SwipeListView::removeTargetAnchor(const QString &onboardingId)
{
    const Anchor anchor = _anchors.take(onboardingId);
    delete anchor.widget.data();
}

QWidget *SwipeListView::targetAnchor(const QString &onboardingId) const
{
    return _anchors.value(onboardingId).widget;
}

void SwipeListView::placeAnchors()
{
    const QRect view = viewport()->rect();
    for (const Anchor &anchor : std::as_const(_anchors)) {
        if (!anchor.widget)
            continue;
        QRect box;
        if (anchor.index.isValid()) {
            const QRect row = visualRect(anchor.index);
            box = anchor.action.isEmpty()
                ? row
                : buttonRect(actionsOf(anchor.index), anchor.action, row.right() + 1 - paneWidth(), paneWidth(), row);
        }
        if (box.isEmpty() || !box.intersects(view)) {
            anchor.widget->hide();
            continue;
        }
        anchor.widget->setGeometry(box);
        anchor.widget->show();
    }
}

void SwipeListView::setFitToContents(bool fit)
{
    _fitToContents = fit;
    updateGeometry();
}

QSize SwipeListView::sizeHint() const
{
    const QSize base = QListView::sizeHint();
    if (!_fitToContents)
        return base;
    return {base.width(), rowsHeight() + footerHeight() + 2 * frameWidth()};
}

int SwipeListView::rowsHeight() const
{
    const int count = rowCount();
    if (count == 0)
        return 0;
    // In content coordinates: the last row's bottom edge.
    return visualRect(model()->index(count - 1, modelColumn(), rootIndex())).bottom() + 1 + verticalOffset();
}

void SwipeListView::placeFooter()
{
    if (!_footer || _footer->isHidden())
        return;
    _footer->setGeometry(0, rowsHeight() - verticalOffset(), viewport()->width(), footerHeight());
}

void SwipeListView::relayout()
{
    doItemsLayout();
}

void SwipeListView::doItemsLayout()
{
    // Finding the window walks up every parent; a layout measures every row.
    const double before = _layoutScale;
    _layoutScale = ui::fontScale(this);
    // Scroll bars that show or hide resize the viewport: no second layout for that.
    const State was = state();
    setState(ExpandingState);
    // The viewport as it stands now (a QListView layout starts so too).
    setViewportMargins(viewportMargins());
    _layoutBounds = layoutBounds();
    _tops.reset(spacing(), measure(0, rowCount() - 1));
    // The scroll range and a frame.
    QAbstractItemView::doItemsLayout();
    setState(was);
    _layoutScale = before;
}

double SwipeListView::fontScale() const
{
    return _layoutScale > 0 ? _layoutScale : ui::fontScale(this);
}

int SwipeListView::footerHeight() const
{
    return _footer && !_footer->isHidden() ? _footer->sizeHint().height() : 0;
}

void SwipeListView::updateGeometries()
{
    const int footer = footerHeight();
    const int count = rowCount();
    const bool rows = count > 0;
    if (rows && _tops.count() == count) {
        // The footer in the contents, so that the list decides on its scroll
        // bar with it counted; without one the last row's spacing ends them.
        resizeContents(viewport()->width(), footer > 0 ? rowsHeight() + footer : _tops.end() - spacing());
    }
    QListView::updateGeometries();
    if (footer > 0 && !rows) {
        verticalScrollBar()->setRange(0, qMax(0, footer - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
    }
    placeFooter();
    placeAnchors();
}

void SwipeListView::scrollContentsBy(int dx, int dy)
{
    // QListView scrolls only the rows it placed itself.
    viewport()->scroll(isRightToLeft() ? -dx : dx, dy);
    // Scrolling closes the open row.
    if (_isOpen || _offset > 0)
        closeRow();
    placeFooter();
    placeAnchors();
}

void SwipeListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    if (_isOpen && _slide->state() != QAbstractAnimation::Running)
        _offset = paneWidth();
    placeFooter();
    placeAnchors();
}

bool SwipeListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        _itemHover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        _itemHover = QPersistentModelIndex();
        setHover(QModelIndex(), QString());
        break;
    case QEvent::ToolTip:
        showToolTip(static_cast<QHelpEvent *>(event));
        return true;
    default:
        break;
    }
    // A footer asking for another height posts its request here (to its parent);
    // one that changed while the list was hidden is measured when it shows.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        updateGeometries();
    return QListView::viewportEvent(event);
}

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

bool SwipeListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _footer) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::LayoutRequest)
            updateGeometries();
    }
    return QListView::eventFilter(watched, event);
}

void SwipeListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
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
    _pull.press(!_press.isValid() && atTop(), _pressPos.y());
    updateRow(_press);
    event->accept();
}

void SwipeListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!_pressed) {
        trackHover(pos);
        QListView::mouseMoveEvent(event);
        if (isVisible() && state() != ExpandingState && state() != CollapsingState)
            _itemHover = indexAt(pos);
        return;
    }
    event->accept();
    if (_pull.isDragging()) {
        if (_pull.move(pos.y()))
            Q_EMIT refreshRequested();
        return;
    }
    if (!_press.isValid() || !_pressAction.isEmpty() || actionsOf(_press).isEmpty())
        return;
    const int dx = _pressPos.x() - pos.x();
    if (!_dragging && qAbs(dx) >= _swipe.dragThreshold) {
        _dragging = true;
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
        QListView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    _pressed = false;
    _pull.release();
    const QPoint pos = event->position().toPoint();
    const QPersistentModelIndex pressed = _press;
    const QString action = _pressAction;
    _press = QPersistentModelIndex();
    _pressAction.clear();
    updateRow(pressed);
    if (_dragging) {
        _dragging = false;
        if (_offset * 2 > paneWidth())
            openRow(_open);
        else
            closeRow();
        return;
    }
    if (!action.isEmpty()) {
        if (actionAt(pos) == action)
            triggerAction(pressed, action);
        return;
    }
    if (!pressed.isValid())
        return;
    if (pressed == _open && (_isOpen || _offset > 0)) {
        closeRow();
        return;
    }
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
        QListView::contextMenuEvent(event);
        return;
    }
    if (index == _open && _isOpen)
        closeRow();
    else
        openRow(index);
    event->accept();
}

bool SwipeListView::atTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

void SwipeListView::wheelEvent(QWheelEvent *event)
{
    // A list nobody refreshes leaves the wheel to the page around it.
    static const QMetaMethod refresh = QMetaMethod::fromSignal(&SwipeListView::refreshRequested);
    bool pulled = false;
    if (isSignalConnected(refresh) && _pull.wheel(event->angleDelta().y(), atTop(), pulled)) {
        event->accept();
        if (pulled)
            Q_EMIT refreshRequested();
        return;
    }
    QListView::wheelEvent(event);
}
