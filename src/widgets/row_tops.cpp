/*
 * Keeps a running sum of row tops with one closing entry, so a height is the difference of two
 * neighbours. reset() has to fill the list before rows are read or changed; later edits patch it
 * and move the tail through shift().
 */
#include "widgets/row_tops.h"

#include <algorithm>

void RowTops::reset(int spacing, const QList<int> &heights)
{
    _spacing = spacing;
    _tops.resize(heights.size() + 1);
    int y = spacing;
    for (qsizetype i = 0; i < heights.size(); ++i) {
        _tops[i] = y;
        // Spacing 4 with heights 10 and 20 gives tops 4 and 22 and the end 50.
        y += heights[i] + 2 * spacing;
    }
    _tops.last() = y;
}

int RowTops::rowAt(int y) const
{
    const auto first = _tops.cbegin();
    // The closing entry is left out, so a `y` past the end gives the last row.
    const auto it = std::upper_bound(first, _tops.cend() - 1, y);
    return it == first ? 0 : int(it - first) - 1;
}

void RowTops::insert(int row, const QList<int> &heights)
{
    int y = _tops.at(row);
    _tops.insert(row, heights.size(), 0);
    for (qsizetype i = 0; i < heights.size(); ++i) {
        _tops[row + i] = y;
        y += heights[i] + 2 * _spacing;
    }
    const qsizetype below = row + heights.size();
    // This entry still holds the old top of `row`, so the difference is the room put in.
    shift(below, y - _tops.at(below));
}

void RowTops::remove(int row, int count)
{
    // Measured before the tops go.
    const int room = _tops.at(row + count) - _tops.at(row);
    _tops.remove(row, count);
    shift(row, -room);
}

bool RowTops::setHeight(int row, int height)
{
    const int by = height - this->height(row);
    if (by == 0)
        return false;
    shift(row + 1, by);
    return true;
}

void RowTops::shift(qsizetype from, int by)
{
    if (by == 0)
        return;
    for (qsizetype i = from; i < _tops.size(); ++i)
        _tops[i] += by;
}
