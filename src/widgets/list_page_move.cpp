/*
 * Finds the row a page move lands on by sliding a probe rectangle back towards the current row,
 * starting a page away or at the end of the list. At each step closestRow picks, among the rows
 * the probe touches, the one nearest the current row, and the move ends when that row fits within
 * a page.
 */
#include "widgets/list_page_move.h"

#include <climits>

namespace {

// The row whose box lies nearest `target` along the list, as QListView picks it.
int closestRow(const QRect &target, int first, int last, const std::function<QRect(int)> &rectOf)
{
    int shortest = INT_MAX;
    int closest = -1;
    for (int row = first; row <= last; ++row) {
        const QRect box = rectOf(row);
        int distance;
        if ((target.center().x() >= box.x() && target.center().x() < box.right())
            || (box.center().x() >= target.x() && box.center().x() < target.right()))
            distance = qAbs(box.center().y() - target.center().y());
        else if ((target.center().y() >= box.y() && target.center().y() < box.bottom())
                 || (box.center().y() >= target.y() && box.center().y() < target.bottom()))
            distance = qAbs(box.center().x() - target.center().x());
        else
            distance = (box.center() - target.center()).manhattanLength();
        // With the strict comparison the first of two equally near rows wins; an empty range
        // leaves -1.
        if (distance < shortest) {
            shortest = distance;
            closest = row;
        }
    }
    return closest;
}

}  // namespace

int pageMove(const PagedRows &rows, int current, const QRect &start, bool up)
{
    const int page = rows.page;
    const int contents = rows.contents;
    // The row nearest the current one among those in `rect`, none when it holds none.
    auto nearestIn = [&](const QRect &rect, bool &none) {
        const auto [first, last] = rows.rowsIn(rect);
        none = last < first;
        return closestRow(start, first, last, rows.rectOf);
    };
    QRect rect = start;
    int found = current;
    bool none = true;
    if (up) {
        rect.moveTop(rect.top() - page + 1);
        if (rect.top() < rect.height()) {
            rect.setTop(0);
            rect.setBottom(1);
        }
        // none is tested first, so rectOf is not called with the -1 of an empty range.
        while (none || rows.rectOf(found).top() <= start.bottom() - page || rect.top() <= 0) {
            rect.translate(0, 1);
            if (rect.bottom() <= 0)
                return current;
            found = nearestIn(rect, none);
        }
        return found;
    }
    rect.moveTop(rect.top() + page - 1);
    if (rect.bottom() > contents - rect.height()) {
        rect.setTop(contents - 1);
        rect.setBottom(contents);
    }
    // With rows 20 high, a page of 100 and the current row at 0 to 19, the probe starts at 99 and
    // steps to 98, where it touches rows 4 and 5. Row 4 is nearer and its bottom, 99, is less than
    // 100, so the move ends there.
    while (none || rows.rectOf(found).bottom() >= page + start.top() || rect.bottom() > contents) {
        rect.translate(0, -1);
        if (rect.top() >= contents)
            return current;
        found = nearestIn(rect, none);
    }
    return found;
}
