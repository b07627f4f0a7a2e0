#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <algorithm>
#include <utility>

// A list model of rows that carry a unique `key` (a QString member, or a
// `key()` for rows that work it out from what they hold). setRows()
// turns the step from the old rows to the new ones into the model's own
// signals: the longest run of rows kept in the same order stays (dataChanged
// for those whose `==` differs), the other old rows go and the other new ones
// come in. A store change that touches one row therefore repaints one row, and
// a row that moves is removed and inserted alone.
// `Row::operator==` should compare what a delegate shows.
template <typename Row>
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    // Subclasses give the roles they need; rows() and rowAt() serve delegates directly.
    QVariant data(const QModelIndex &, int) const override { return {}; }

    const QList<Row> &rows() const { return _rows; }
    static decltype(auto) keyOf(const Row &row)
    {
        if constexpr (requires { row.key(); })
            return row.key();
        else
            return (row.key);
    }
    const Row &rowAt(int row) const { return _rows.at(row); }
    // -1 when no row has the key.
    int rowOf(const QString &key) const
    {
        // Made again on the first look-up after a change, and only then let go
        // of: a change of one row neither frees nor builds a table of every key,
        // and most changes see no look-up.
        if (_rowOfKeyStale) {
            _rowOfKey.clear();
            _rowOfKey.reserve(_rows.size());
            for (qsizetype i = 0; i < _rows.size(); ++i)
                _rowOfKey.insert(keyOf(_rows[i]), int(i));
            _rowOfKeyStale = false;
        }
        return _rowOfKey.value(key, -1);
    }

    // One row at a time, for callers that know what changed.
    void insertRowAt(int at, Row row)
    {
        _rowOfKeyStale = true;
        beginInsertRows(QModelIndex(), at, at);
        _rows.insert(at, std::move(row));
        endInsertRows();
    }
    void removeRowAt(int at)
    {
        _rowOfKeyStale = true;
        beginRemoveRows(QModelIndex(), at, at);
        _rows.remove(at);
        endRemoveRows();
    }
    // The row takes the new value; dataChanged when it looks different.
    void setRowAt(int at, Row row)
    {
        const bool same = _rows[at] == row;
        if (keyOf(_rows[at]) != keyOf(row))
            _rowOfKeyStale = true;
        _rows[at] = std::move(row);
        if (!same)
            Q_EMIT dataChanged(index(at), index(at));
    }

    void setRows(QList<Row> rows)
    {
        _rowOfKeyStale = true;
        const qsizetype oldCount = _rows.size();
        const qsizetype newCount = rows.size();
        qsizetype head = 0;
        while (head < oldCount && head < newCount && keyOf(_rows[head]) == keyOf(rows[head]))
            ++head;
        qsizetype tail = 0;
        while (tail < oldCount - head && tail < newCount - head
               && keyOf(_rows[oldCount - 1 - tail]) == keyOf(rows[newCount - 1 - tail]))
            ++tail;
        const qsizetype oldMiddle = oldCount - head - tail;
        const qsizetype newMiddle = newCount - head - tail;

        // For each new row of the middle, the old row it keeps (-1: it comes in).
        QList<qsizetype> keptFrom(newMiddle, -1);
        // For each old row of the middle, whether it stays.
        QList<bool> stays(oldMiddle, false);
        if (oldMiddle > 0 && newMiddle > 0)
            matchMiddle(rows, head, oldMiddle, newMiddle, keptFrom, stays);

        const QList<std::pair<int, int>> changed = changedRuns(rows, head, tail, newMiddle, keptFrom);
        removeGone(head, oldMiddle, stays);
        insertNew(rows, head, newMiddle, keptFrom);
        // The kept rows take their new values (equal looks may still differ in data).
        for (qsizetype j = 0; j < newCount; ++j) {
            const qsizetype m = j - head;
            if (m < 0 || m >= newMiddle || keptFrom[m] >= 0)
                _rows[j] = std::move(rows[j]);
        }
        for (const auto &[first, last] : std::as_const(changed))
            Q_EMIT dataChanged(index(first), index(last));
    }

private:
    // Rows that stay and look different now, by their new position, as runs (first, last).
    QList<std::pair<int, int>> changedRuns(const QList<Row> &rows, qsizetype head, qsizetype tail, qsizetype newMiddle,
                                           const QList<qsizetype> &keptFrom) const
    {
        const qsizetype oldCount = _rows.size();
        const qsizetype newCount = rows.size();
        QList<std::pair<int, int>> changed;  // first, last
        auto note = [&changed](int row) {
            if (!changed.isEmpty() && changed.last().second == row - 1)
                changed.last().second = row;
            else
                changed.append({row, row});
        };
        for (qsizetype i = 0; i < head; ++i)
            if (!(_rows[i] == rows[i]))
                note(int(i));
        for (qsizetype j = 0; j < newMiddle; ++j)
            if (keptFrom[j] >= 0 && !(_rows[head + keptFrom[j]] == rows[head + j]))
                note(int(head + j));
        for (qsizetype i = 0; i < tail; ++i)
            if (!(_rows[oldCount - tail + i] == rows[newCount - tail + i]))
                note(int(newCount - tail + i));
        return changed;
    }

    // Runs of old rows that go, from the last so that earlier positions hold.
    void removeGone(qsizetype head, qsizetype oldMiddle, const QList<bool> &stays)
    {
        for (qsizetype last = oldMiddle - 1; last >= 0;) {
            if (stays[last]) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !stays[first - 1])
                --first;
            beginRemoveRows(QModelIndex(), int(head + first), int(head + last));
            _rows.remove(head + first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    // Runs of new rows, from the first: the rows before each run are in place then.
    void insertNew(QList<Row> &rows, qsizetype head, qsizetype newMiddle, const QList<qsizetype> &keptFrom)
    {
        for (qsizetype first = 0; first < newMiddle;) {
            if (keptFrom[first] >= 0) {
                ++first;
                continue;
            }
            qsizetype last = first;
            while (last + 1 < newMiddle && keptFrom[last + 1] < 0)
                ++last;
            beginInsertRows(QModelIndex(), int(head + first), int(head + last));
            if (_rows.isEmpty() && last - first + 1 == rows.size()) {
                // Every row is new: the list is taken as it was made, not moved into another grown for it.
                _rows = std::move(rows);
            } else {
                _rows.insert(head + first, last - first + 1, Row());
                for (qsizetype j = first; j <= last; ++j)
                    _rows[head + j] = std::move(rows[head + j]);
            }
            endInsertRows();
            first = last + 1;
        }
    }

    // Pairs the old and new rows of the middle by key and keeps the longest
    // run of them that stands in the same order on both sides.
    void matchMiddle(const QList<Row> &rows, qsizetype head, qsizetype oldMiddle, qsizetype newMiddle,
                     QList<qsizetype> &keptFrom, QList<bool> &stays) const
    {
        QHash<QString, qsizetype> newAt;
        newAt.reserve(newMiddle);
        for (qsizetype j = 0; j < newMiddle; ++j)
            newAt.insert(keyOf(rows[head + j]), j);
        // Old rows found on the new side, in old order, with their new positions.
        QList<qsizetype> from;
        QList<qsizetype> to;
        for (qsizetype i = 0; i < oldMiddle; ++i) {
            const auto it = newAt.constFind(keyOf(_rows[head + i]));
            if (it != newAt.cend()) {
                from.append(i);
                to.append(*it);
            }
        }
        // Longest increasing run of `to` (patience sorting).
        const qsizetype n = from.size();
        QList<qsizetype> tops;  // index into from/to of the smallest end of each length
        QList<qsizetype> before(n, -1);
        for (qsizetype k = 0; k < n; ++k) {
            const auto at = std::lower_bound(tops.begin(), tops.end(), to[k],
                                             [&to](qsizetype t, qsizetype value) { return to[t] < value; });
            if (at != tops.begin())
                before[k] = *(at - 1);
            if (at == tops.end())
                tops.append(k);
            else
                *at = k;
        }
        for (qsizetype k = tops.isEmpty() ? -1 : tops.last(); k >= 0; k = before[k]) {
            keptFrom[to[k]] = from[k];
            stays[from[k]] = true;
        }
    }

    QList<Row> _rows;
    mutable QHash<QString, int> _rowOfKey;
    mutable bool _rowOfKeyStale = true;
};
