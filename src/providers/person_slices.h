#pragma once

#include "models/person.h"
#include "utils/work_under_way.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

// The batches of one cache read, taken in the order they came but never more
// than `sliceRows` people in one turn of the event loop: a batch of thousands
// would hold the UI thread for tens of milliseconds. What waits counts as work
// under way, so that a test settles only once every slice was taken.
// Before a slice, the taker may make room for its rows (a table that would
// grow past its capacity rehashed in a turn of its own): the slice then waits
// behind the timers that came due meanwhile, so the rehash and the slice are
// not served as one.
class PersonSlices : public QObject {
    Q_OBJECT
public:
    using Take = std::function<void(QList<Person>)>;
    // True when it made room for `rows` more in this turn.
    using MakeRoom = std::function<bool(qsizetype rows)>;
    PersonSlices(qsizetype sliceRows, Take take, QObject *parent = nullptr);
    PersonSlices(qsizetype sliceRows, Take take, MakeRoom makeRoom, QObject *parent = nullptr);

    // Takes the first slice now when nothing waits, the rest in later turns.
    void push(QList<Person> batch);
    bool isEmpty() const { return _batches.empty(); }

Q_SIGNALS:
    // The last slice waiting was taken.
    void emptied();

private:
    void takeSlice();
    void takeLater();
    void takeAfterTimers();

    const qsizetype _sliceRows;
    const Take _take;
    const MakeRoom _makeRoom;
    std::deque<QList<Person>> _batches;
    // Where the next slice of the front batch begins.
    qsizetype _at = 0;
    bool _posted = false;
    // A zero timer, not a posted call: posted calls run before the timers due.
    QTimer _afterRoom;
    std::optional<WorkUnderWay> _counted;
};
