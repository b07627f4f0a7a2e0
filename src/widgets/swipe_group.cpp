/*
 * Remembers the open row of a list and closes it when another row opens or the list scrolls.
 */
#include "widgets/swipe_group.h"

#include "widgets/swipe_row.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

SwipeGroup::SwipeGroup(QObject *parent) : QObject(parent) {}

void SwipeGroup::closeOnScroll(QAbstractScrollArea *area)
{
    for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &SwipeGroup::closeAll);
}

void SwipeGroup::closeAll()
{
    if (_open)
        _open->close();
}

void SwipeGroup::opened(SwipeRow *row)
{
    if (_open && _open != row)
        _open->close();
    _open = row;
}

void SwipeGroup::closed(SwipeRow *row)
{
    // A row reporting its close after another has opened must not clear the newer one.
    if (_open == row)
        _open = nullptr;
}
