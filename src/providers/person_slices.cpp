/*
 * Cuts queued batches into slices and hands them to the taker. push() takes a slice itself when
 * the queue was empty, and takeSlice() then schedules the next run while batches remain. When room
 * had to be made first, the slice stays queued and takeSlice() runs again from a timer or a
 * finished future. _posted marks a run as scheduled, and each scheduled run clears it before
 * taking.
 */
#include "providers/person_slices.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

PersonSlices::PersonSlices(qsizetype sliceRows, Take take, QObject *parent)
    : PersonSlices(sliceRows, std::move(take), MakeRoom(), parent)
{}

PersonSlices::PersonSlices(qsizetype sliceRows, Take take, MakeRoom makeRoom, QObject *parent)
    : QObject(parent),
      _sliceRows(std::max<qsizetype>(sliceRows, 1)),
      _take(std::move(take)),
      _makeRoom(std::move(makeRoom))
{
    _afterRoom.setSingleShot(true);
    _afterRoom.setInterval(0);
    connect(&_afterRoom, &QTimer::timeout, this, [this] {
        _posted = false;
        takeSlice();
    });
    connect(&_roomUnderWay, &QFutureWatcher<void>::finished, this, [this] {
        _posted = false;
        takeSlice();
    });
}

void PersonSlices::push(QList<Person> batch)
{
    const bool waiting = !_batches.empty();
    _batches.push_back(std::move(batch));
    if (waiting)
        return;
    // Set before takeSlice(), which drops it again when this batch fits in one slice.
    _counted.emplace();
    takeSlice();
}

void PersonSlices::takeSlice()
{
    if (_batches.empty())
        return;
    QList<Person> &front = _batches.front();
    // With _sliceRows 200 and a batch of 450, _at goes 0, 200, 400 and count is 200, 200, 50.
    const qsizetype count = std::min(_sliceRows, front.size() - _at);
    if (_makeRoom) {
        // Asked again when the put-off slice is retried, so it must come to answer none or the
        // slice is never taken.
        const Room room = _makeRoom(count);
        if (room.made == Room::Made::now) {
            takeAfterTimers();
            return;
        }
        if (room.made == Room::Made::underWay) {
            takeOnceDone(room.done);
            return;
        }
    }
    QList<Person> slice = (_at == 0 && count == front.size()) ? std::move(front) : front.mid(_at, count);
    _at += count;
    // A front moved out whole is left empty, so this still holds and the batch is popped.
    if (_at >= front.size()) {
        _batches.pop_front();
        _at = 0;
    }
    // Queued first: the taker may push again while it takes.
    if (!_batches.empty())
        takeLater();
    _take(std::move(slice));
    if (_batches.empty() && !_posted) {
        _counted.reset();
        Q_EMIT emptied();
    }
}

void PersonSlices::takeLater()
{
    if (std::exchange(_posted, true))
        return;
    // Posted, not timed: the slices keep their place among the events that queue behind them.
    QMetaObject::invokeMethod(
        this,
        [this] {
        _posted = false;
        takeSlice();
        },
        Qt::QueuedConnection);
}

void PersonSlices::takeAfterTimers()
{
    if (std::exchange(_posted, true))
        return;
    _afterRoom.start();
}

void PersonSlices::takeOnceDone(const QFuture<void> &done)
{
    // Nothing else schedules a slice meanwhile: the room is not made yet.
    _posted = true;
    _roomUnderWay.setFuture(done);
}
