#pragma once

#include <QAbstractListModel>
#include <QList>

#include <utility>

// A list model of rows that carry a unique `key` (a QString member). setRows()
// turns the step from the old rows to the new ones into the model's own
// signals: rows kept at both ends stay (dataChanged for those whose `==`
// differs), the rows between go and the new ones come in. A store change that
// touches one row therefore costs one comparison per row and repaints one row.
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
    const Row &rowAt(int row) const { return _rows.at(row); }
    // -1 when no row has the key.
    int rowOf(const QString &key) const
    {
        for (qsizetype i = 0; i < _rows.size(); ++i)
            if (_rows[i].key == key)
                return int(i);
        return -1;
    }

    void setRows(QList<Row> rows)
    {
        const qsizetype oldCount = _rows.size();
        const qsizetype newCount = rows.size();
        qsizetype head = 0;
        while (head < oldCount && head < newCount && _rows[head].key == rows[head].key)
            ++head;
        qsizetype tail = 0;
        while (tail < oldCount - head && tail < newCount - head
               && _rows[oldCount - 1 - tail].key == rows[newCount - 1 - tail].key)
            ++tail;

        // Rows kept at both ends that look different now.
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
        for (qsizetype i = 0; i < tail; ++i)
            if (!(_rows[oldCount - tail + i] == rows[newCount - tail + i]))
                note(int(newCount - tail + i));

        const qsizetype oldMiddle = oldCount - head - tail;
        const qsizetype newMiddle = newCount - head - tail;
        if (oldMiddle > 0) {
            beginRemoveRows(QModelIndex(), int(head), int(head + oldMiddle - 1));
            _rows.remove(head, oldMiddle);
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows(QModelIndex(), int(head), int(head + newMiddle - 1));
            _rows.insert(head, newMiddle, Row());
            for (qsizetype i = 0; i < newMiddle; ++i)
                _rows[head + i] = std::move(rows[head + i]);
            endInsertRows();
        }
        // The kept rows take their new values (equal looks may still differ in data).
        for (qsizetype i = 0; i < head; ++i)
            _rows[i] = std::move(rows[i]);
        for (qsizetype i = 0; i < tail; ++i)
            _rows[newCount - tail + i] = std::move(rows[newCount - tail + i]);
        for (const auto &[first, last] : std::as_const(changed))
            Q_EMIT dataChanged(index(first), index(last));
    }

private:
    QList<Row> _rows;
};
