#pragma once

#include "models/task.h"

#include <QList>

#include <algorithm>

// A value derived from each task of a list, kept from one list to the next: a
// task that shares its data with one of the previous list keeps that one's
// value, so a change to a long list derives only what it touched. A store
// hands the same task objects on until it replaces one, so an edit, an insert
// or a removal re-derives one task.
template <typename Value>
class TaskMemo {
public:
    // How far ahead in the previous list a task is looked for, past tasks
    // removed before it.
    static constexpr qsizetype lookAhead = 8;

    template <typename Derive>
    void update(const QList<Task> &tasks, Derive derive)
    {
        const QList<Task> previous = _tasks;  // the caller may pass tasks() itself
        const QList<Value> previousValues = _values;
        QList<Value> values;
        values.reserve(tasks.size());
        qsizetype next = 0;
        for (const Task &task : tasks) {
            const qsizetype found = _find(previous, next, task);
            if (found >= 0) {
                values.append(previousValues[found]);
                next = found + 1;
            } else {
                values.append(derive(task));
            }
        }
        _tasks = tasks;
        _values = std::move(values);
    }

    const QList<Task> &tasks() const { return _tasks; }
    // One value per task, by place.
    const QList<Value> &values() const { return _values; }

    void clear()
    {
        _tasks.clear();
        _values.clear();
    }

private:
    static qsizetype _find(const QList<Task> &previous, qsizetype from, const Task &task)
    {
        const qsizetype end = std::min(previous.size(), from + lookAhead);
        for (qsizetype i = from; i < end; ++i) {
            if (JsonModel::sharesData(previous[i].toJson(), task.toJson()))
                return i;
        }
        return -1;
    }

    QList<Task> _tasks;
    QList<Value> _values;
};
