#pragma once

#include "support/settle.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QScrollBar>
#include <QWidget>

namespace test {

// Scrolls `list` to its end and says whether its last row then stands whole
// in the viewport and above `button`, which floats over the list's lower edge.
inline ::testing::AssertionResult lastRowEndsClearOf(QAbstractItemView *list, QWidget *button)
{
    if (!button || !button->isVisible())
        return ::testing::AssertionFailure() << "no button on show";
    const int rows = list->model() ? list->model()->rowCount() : 0;
    if (rows == 0)
        return ::testing::AssertionFailure() << "no rows";
    QScrollBar *bar = list->verticalScrollBar();
    if (bar->maximum() == 0)
        return ::testing::AssertionFailure() << "the rows do not scroll";
    bar->setValue(bar->maximum());
    if (!settle())
        return ::testing::AssertionFailure() << "the list did not settle";
    const QRect row = list->visualRect(list->model()->index(rows - 1, 0));
    QWidget *page = button->parentWidget();
    const QRect rowShown(list->viewport()->mapTo(page, row.topLeft()), row.size());
    if (!list->viewport()->rect().contains(row))
        return ::testing::AssertionFailure()
            << "the last row is cut at y " << row.bottom() << " of " << list->viewport()->height();
    if (rowShown.bottom() >= button->geometry().top())
        return ::testing::AssertionFailure() << "the last row ends at y " << rowShown.bottom()
                                             << ", under the button from y " << button->geometry().top();
    return ::testing::AssertionSuccess();
}

}  // namespace test
