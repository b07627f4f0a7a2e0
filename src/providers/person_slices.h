#pragma once

#include "models/person.h"
#include "utils/work_under_way.h"

#include <QFuture>
#include <QFutureWatcher>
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
    // What making room for `rows` more did: nothing was needed, it was made
    // in this turn, or it is made elsewhere until `done` finishes.
    struct Room {
        enum class Made { none, now, underWay };
        Made made = Made::none;
        QFuture<void> done;
    };
    using MakeRoom = std::function<Room(qsizetype rows)>;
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
    void takeOnceDone(const QFuture<void> &done);

    const qsizetype _sliceRows;
    const Take _take;
    const MakeRoom _makeRoom;
    std::deque<QList<Person>> _batches;
    // Where the next slice of the front batch begins.
    qsizetype _at = 0;
    bool _posted = false;
    // A zero timer, not a posted call: posted calls run before the timers due.
    QTimer _afterRoom;
    QFutureWatcher<void> _roomUnderWay;
    std::optional<WorkUnderWay> _counted;
};
