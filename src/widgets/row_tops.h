#pragma once

#include <QList>

// Where the rows of a column of varying heights stand, as a list view places
// them: the first `spacing` below the top, each row's room its height with
// `spacing` above and below it. A change of rows costs the heights of the rows
// it names and one pass over the numbers below it, never a measure of every row.
class RowTops {
public:
    // Laid out afresh: every row's height, in order.
    void reset(int spacing, const QList<int> &heights);
    // Not laid out: nothing stands anywhere until the next reset().
    void clear() { _tops.clear(); }
    bool isValid() const { return !_tops.isEmpty(); }

    int count() const { return isValid() ? int(_tops.size()) - 1 : 0; }
    int spacing() const { return _spacing; }
    int top(int row) const { return _tops.at(row); }
    int height(int row) const { return _tops.at(row + 1) - _tops.at(row) - 2 * _spacing; }
    // Where the last row's room ends, its spacing below it included.
    int end() const { return _tops.last(); }
    // The last row whose top is at or above `y`; the first row when none is.
    int rowAt(int y) const;

    // Rows put in before `row`, of these heights; the rows from `row` on move down.
    void insert(int row, const QList<int> &heights);
    void remove(int row, int count);
    // False when the row already had that height; otherwise the rows below it move.
    bool setHeight(int row, int height);

private:
    void shift(qsizetype from, int by);

    // Each row's top, then the end of the last row's room.
    QList<int> _tops;
    int _spacing = 0;
};
