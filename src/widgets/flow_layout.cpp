/*
 * Places items in lines at their size hints and wraps when the next would cross the right edge.
 * One pass, arrange(), does the work for both heightForWidth(), which moves nothing, and
 * setGeometry(), which applies the result, so the height reported matches the lines laid out.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing, int lineSpacing)
    : QLayout(parent), _spacing(spacing), _lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt() returns null once the list is empty, which ends the loop. This deletes the layout
    // items, not the widgets they stand for.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    _items << item;
}

int FlowLayout::count() const
{
    return int(_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A parent layout may offer more width than the widget can take (a fixed
    // width, for one); the lines wrap at the width the widget will have.
    if (const QWidget *widget = parentWidget()) {
        const QMargins m = widget->contentsMargins();
        width = qMin(width, widget->maximumWidth() - m.left() - m.right());
    }
    return arrange(QRect(0, 0, width, 0), false);
}

// Each item may end up on a line of its own, so the largest single item sets the minimum.
QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One line of everything; the height follows the width given.
    int w = 0;
    int h = 0;
    int n = 0;
    for (const QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        // The gap is added before each item but the first, and empty items count for neither.
        w += item->sizeHint().width() + (n++ ? _spacing : 0);
        h = qMax(h, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    bool any = false;
    for (QLayoutItem *item : _items) {
        if (item->isEmpty())
            continue;
        // An item wider than the line is narrowed to it; the floor of 1 covers an area with no
        // width left.
        const QSize hint = item->sizeHint().boundedTo(QSize(qMax(1, area.width()), QWIDGETSIZE_MAX));
        // A non-zero lineHeight means the line already holds something, so a first item does not
        // wrap. QRect::right() is one less than the real edge: in a width of 100 with spacing 8,
        // two items of 46 end at exactly 100 and share the line, while two of 47 wrap.
        if (lineHeight > 0 && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _lineSpacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _spacing;
        lineHeight = qMax(lineHeight, hint.height());
        any = true;
    }
    const QMargins m = contentsMargins();
    // y already includes the top margin when something was placed; with no items it has to be
    // added separately.
    return (any ? y + lineHeight - rect.y() : 0) + m.bottom() + (any ? 0 : m.top());
}
