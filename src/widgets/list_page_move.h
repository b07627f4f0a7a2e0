#pragma once

#include <QRect>

#include <functional>
#include <utility>

// The rows of a one-column list as a page move sees them, in contents coordinates.
struct PagedRows {
    // A row's box.
    std::function<QRect(int row)> rectOf;
    // The rows that stand in an area (first > last when none).
    std::function<std::pair<int, int>(const QRect &area)> rowsIn;
    // The viewport's height and the contents'.
    int page = 0;
    int contents = 0;
};

// The row a page up (or down) from `current`, whose box is `start`, as
// QListView moves: a page's worth away, then back a pixel at a time until the
// row found still stands within a page of the current one. `current` when no
// row is found.
int pageMove(const PagedRows &rows, int current, const QRect &start, bool up);
