#pragma once

#include "models/task.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The task store's list and what it reads from it, kept in step: every change
// of the list goes through here. indexOf()'s table of places by id and the
// open tasks (what the reminder schedule is fed) are read from the whole list
// once, then follow each change at the cost of the tasks it touched.
class HeldTasks {
public:
    const QList<Task> &list() const { return _tasks; }
    // Raised by every change of the list: what was read of it as of a count
    // is current while the count stays.
    quint64 changes() const { return _changes; }
    // Raised by one for every task put first, and at clear().
    int additions() const { return _additions; }

    void clear();
    // A new list; `places`, its indexOf() table when read already.
    void replaceAll(QList<Task> tasks, std::optional<QHash<QString, qsizetype>> places = std::nullopt);
    // Tasks at the end (a cached list as its batches come).
    void append(QList<Task> tasks);
    // A list that holds the same tasks at the same places, its records other at `places`.
    void replaceAt(QList<Task> tasks, const QList<qsizetype> &places);
    // The task at `i` takes `task`'s record.
    void replaceAt(qsizetype i, Task task);
    void prepend(Task task);
    // Removes every task of the id; true when one was removed.
    bool removeAll(const QString &id);

    // The place of the first task of the id; -1 when none.
    qsizetype indexOf(const QString &id) const;
    // Reads indexOf()'s table now, not at its first use (a tick on screen).
    void learnPlaces() const;
    // indexOf()'s table read elsewhere from the list as of `changes`: taken
    // while the list has not changed since and the table is not read yet.
    void takePlaces(QHash<QString, qsizetype> places, quint64 changes);
    // The tasks that feed the reminder schedule, in list order.
    const QList<Task> &openTasks();

    // indexOf()'s table of `tasks`: the first of equal ids wins, its place
    // counted from the last task (so that a task put first moves no other).
    static QHash<QString, qsizetype> placesOf(const QList<Task> &tasks);

private:
    void _forgetPlaces();
    // The place in _openTasks of the task at `i`, or where it would go.
    qsizetype _openPlace(qsizetype i) const;
    // After the task at `i` was replaced: _open and _openTasks follow it.
    void _keepOpenAt(qsizetype i);

    QList<Task> _tasks;
    quint64 _changes = 0;
    int _additions = 0;
    // indexOf()'s places by id, counted from the last task; read again after
    // a change that moves tasks.
    mutable QHash<QString, qsizetype> _places;
    mutable bool _placesKnown = false;
    // Whether each task, by place, feeds the reminder schedule; known after
    // the first schedule of a list, then kept in step with each change.
    QList<bool> _open;
    // The open tasks in list order, kept in step with _open.
    QList<Task> _openTasks;
    bool _openKnown = false;
};
