#include "widgets/placed_list_view.h"

#include "widgets/list_page_move.h"
#include "widgets/ui_context.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStylePainter>

PlacedListView::PlacedListView(QWidget *parent) : QListView(parent) {}

void PlacedListView::setModel(QAbstractItemModel *newModel)
{
    for (const QMetaObject::Connection &c : std::as_const(_modelConnections))
        disconnect(c);
    _modelConnections.clear();
    _tops.clear();
    QListView::setModel(newModel);
    if (!newModel)
        return;
    auto resized = [this] {
        if (_fitToContents)
            updateGeometry();
    };
    // The rows' places move before anyone else hears the rows went.
    _modelConnections << connect(newModel, &QAbstractItemModel::rowsRemoved, this, &PlacedListView::placeRemoved);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        _modelConnections << connect(newModel, signal, this, resized);
    _modelConnections << connect(newModel, &QAbstractItemModel::modelReset, this, resized)
                      << connect(newModel, &QAbstractItemModel::dataChanged, this, resized);
}

int PlacedListView::rowCount() const
{
    // No columns means no contents, as for QListView.
    const QAbstractItemModel *m = model();
    return m && m->columnCount(rootIndex()) > 0 ? m->rowCount(rootIndex()) : 0;
}

int PlacedListView::placedRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex() || index.column() != modelColumn()
        || index.row() >= _tops.count())
        return -1;
    return index.row();
}

bool PlacedListView::placesHold(int delta)
{
    if (_tops.isValid() && _tops.count() + delta == rowCount() && _tops.spacing() == spacing()
        && (!_heightsFollowWidth || layoutBounds() == _layoutBounds))
        return true;
    scheduleDelayedItemsLayout();
    return false;
}

QRect PlacedListView::layoutBounds() const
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

QList<int> PlacedListView::measure(int first, int last) const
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

void PlacedListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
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

void PlacedListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent == rootIndex() && placesHold(end - start + 1)) {
        _tops.insert(start, measure(start, end));
        placesMoved(start);
    }
    QAbstractItemView::rowsInserted(parent, start, end);
}

void PlacedListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The places move once the rows are gone (placeRemoved), not with QListView's layout of every row.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void PlacedListView::placeRemoved(const QModelIndex &parent, int start, int end)
{
    if (parent != rootIndex() || !placesHold(-(end - start + 1)))
        return;
    _tops.remove(start, end - start + 1);
    placesMoved(start);
}

void PlacedListView::placesMoved(int from)
{
    updateGeometries();
    // The rows above `from` stand where they stood: a change below the frame paints nothing.
    const int y = _tops.top(qBound(0, from, _tops.count())) - spacing() - verticalOffset();
    const QRect below(0, qMax(0, y), viewport()->width(), viewport()->height() - qMax(0, y));
    if (!below.isEmpty())
        viewport()->update(below);
}

QRect PlacedListView::placedRect(const QModelIndex &index) const
{
    // As QListView: what waits to be laid out is laid out first, and the row
    // is as high as the delegate says now.
    const_cast<PlacedListView *>(this)->executeDelayedItemsLayout();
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

QRect PlacedListView::visualRect(const QModelIndex &index) const
{
    QRect rect = placedRect(index);
    if (!rect.isValid())
        return rect;
    // As wide as the view, never narrower than the row asks.
    rect.setWidth(qMax(rect.width(), qMax(contentsSize().width(), viewport()->width()) - 2 * spacing()));
    return rect.translated(-horizontalOffset(), -verticalOffset());
}

std::pair<int, int> PlacedListView::rowsIn(const QRect &area) const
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

QModelIndex PlacedListView::indexAt(const QPoint &point) const
{
    const_cast<PlacedListView *>(this)->executeDelayedItemsLayout();
    const auto [first, last] = rowsIn(QRect(point + QPoint(horizontalOffset(), verticalOffset()), QSize(1, 1)));
    if (last < first)
        return {};
    const QModelIndex index = model()->index(last, modelColumn(), rootIndex());
    return visualRect(index).contains(point) ? index : QModelIndex();
}

void PlacedListView::paintEvent(QPaintEvent *event)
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

QModelIndex PlacedListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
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
    const PagedRows rows{
        .rectOf = [this](int row) { return placedRect(model()->index(row, modelColumn(), rootIndex())); },
        .rowsIn = [this](const QRect &area) { return rowsIn(area); },
        .page = page,
        .contents = contentsSize().height(),
    };
    const int row = pageMove(rows, current.row(), start, cursorAction == MovePageUp);
    return model()->index(row, modelColumn(), rootIndex());
}

void PlacedListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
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

void PlacedListView::setFooter(QWidget *footer)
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

void PlacedListView::setEndRoom(int room)
{
    room = qMax(0, room);
    if (room == _endRoom)
        return;
    _endRoom = room;
    updateGeometries();
    if (_fitToContents)
        updateGeometry();
}

void PlacedListView::setFitToContents(bool fit)
{
    _fitToContents = fit;
    updateGeometry();
}

QSize PlacedListView::sizeHint() const
{
    const QSize base = QListView::sizeHint();
    if (!_fitToContents)
        return base;
    return {base.width(), rowsHeight() + footerHeight() + _endRoom + 2 * frameWidth()};
}

int PlacedListView::rowsHeight() const
{
    const int count = rowCount();
    if (count == 0)
        return 0;
    // In content coordinates: the last row's bottom edge.
    return visualRect(model()->index(count - 1, modelColumn(), rootIndex())).bottom() + 1 + verticalOffset();
}

void PlacedListView::placeFooter()
{
    if (!_footer || _footer->isHidden())
        return;
    _footer->setGeometry(0, rowsHeight() - verticalOffset(), viewport()->width(), footerHeight());
}

void PlacedListView::relayout()
{
    doItemsLayout();
}

void PlacedListView::doItemsLayout()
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

double PlacedListView::fontScale() const
{
    return _layoutScale > 0 ? _layoutScale : ui::fontScale(this);
}

int PlacedListView::footerHeight() const
{
    return _footer && !_footer->isHidden() ? _footer->sizeHint().height() : 0;
}

void PlacedListView::updateGeometries()
{
    const int footer = footerHeight();
    const int count = rowCount();
    const bool rows = count > 0;
    if (rows && _tops.count() == count) {
        // The footer in the contents, so that the list decides on its scroll
        // bar with it counted; without one the last row's spacing ends them.
        resizeContents(viewport()->width(),
                       (footer > 0 ? rowsHeight() + footer : _tops.end() - spacing()) + _endRoom);
    }
    QListView::updateGeometries();
    if (footer > 0 && !rows) {
        verticalScrollBar()->setRange(0, qMax(0, footer + _endRoom - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
    }
    placeFooter();
}

void PlacedListView::scrollContentsBy(int dx, int dy)
{
    // QListView scrolls only the rows it placed itself.
    viewport()->scroll(isRightToLeft() ? -dx : dx, dy);
    placeFooter();
}

void PlacedListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    placeFooter();
}

bool PlacedListView::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        _itemHover = indexAt(static_cast<QHoverEvent *>(event)->position().toPoint());
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        _itemHover = QPersistentModelIndex();
        break;
    default:
        break;
    }
    // A footer asking for another height posts its request here (to its parent);
    // one that changed while the list was hidden is measured when it shows.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)
        updateGeometries();
    return QListView::viewportEvent(event);
}

void PlacedListView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    if (isVisible() && state() != ExpandingState && state() != CollapsingState)
        _itemHover = indexAt(event->position().toPoint());
}

bool PlacedListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _footer) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::LayoutRequest)
            updateGeometries();
    }
    return QListView::eventFilter(watched, event);
}
