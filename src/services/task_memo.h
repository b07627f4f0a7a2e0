#pragma once

#include "models/task.h"

#include <QList>

#include <algorithm>
#include <vector>

// A value derived from each task of a list, kept from one list to the next: a
// task that shares its data with one of the previous list keeps that one's
// value, so a change to a long list derives only what it touched. A store
// hands the same task objects on until it replaces one, so an edit, an insert
// or a removal re-derives one task.
//
// The memo keeps the tasks in a list of its own, never one shared with the
// caller's: a shared list would make the caller's next edit copy the whole list.
template <typename Value>
class TaskMemo {
public:
    // How far ahead in the previous list a task is looked for, past tasks
    // removed before it.
    static constexpr qsizetype lookAhead = 8;

    // What an update dropped and derived; a value kept is in neither.
    struct Change {
        QList<Value> removed;
        QList<Value> added;
    };

    template <typename Derive>
    Change update(const QList<Task> &tasks, Derive derive)
    {
        Change change;
        if (tasks.constData() == _tasks.constData() && tasks.size() == _tasks.size())
            return change;  // the list itself (tasks() passed back) or a copy of it
        // Only the part between the unchanged head and tail is matched task by task.
        const qsizetype shorter = std::min(_tasks.size(), tasks.size());
        qsizetype head = 0;
        while (head < shorter && sameAt(tasks, head, head))
            ++head;
        qsizetype tail = 0;
        while (tail < shorter - head && sameAt(tasks, tasks.size() - 1 - tail, _tasks.size() - 1 - tail))
            ++tail;
        const qsizetype oldEnd = _tasks.size() - tail;
        const qsizetype newEnd = tasks.size() - tail;

        QList<Value> middle;
        middle.reserve(newEnd - head);
        std::vector<bool> kept(size_t(oldEnd - head), false);
        qsizetype next = head;
        for (qsizetype i = head; i < newEnd; ++i) {
            const qsizetype found = find(next, oldEnd, tasks.at(i));
            if (found >= 0) {
                kept[size_t(found - head)] = true;
                middle.append(_values.at(found));
                next = found + 1;
            } else {
                middle.append(derive(tasks.at(i)));
                change.added.append(middle.last());
            }
        }
        for (qsizetype i = head; i < oldEnd; ++i) {
            if (!kept[size_t(i - head)])
                change.removed.append(_values.at(i));
        }
        splice(head, oldEnd, tasks, std::move(middle));
        return change;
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
    bool sameAt(const QList<Task> &tasks, qsizetype place, qsizetype previousPlace) const
    {
        return JsonModel::sharesData(_tasks.at(previousPlace), tasks.at(place));
    }

    qsizetype find(qsizetype from, qsizetype end, const Task &task) const
    {
        end = std::min(end, from + lookAhead);
        for (qsizetype i = from; i < end; ++i) {
            if (JsonModel::sharesData(_tasks.at(i), task))
                return i;
        }
        return -1;
    }

    // Puts the new middle (tasks from `from`, their values) over the old one,
    // [from, oldEnd); the head and the tail stay where they are.
    void splice(qsizetype from, qsizetype oldEnd, const QList<Task> &tasks, QList<Value> middle)
    {
        const qsizetype oldCount = oldEnd - from;
        const qsizetype newCount = middle.size();
        if (newCount < oldCount) {
            _tasks.remove(from + newCount, oldCount - newCount);
            _values.remove(from + newCount, oldCount - newCount);
        } else if (newCount > oldCount) {
            _tasks.insert(oldEnd, newCount - oldCount, Task());
            _values.insert(oldEnd, newCount - oldCount, Value());
        }
        for (qsizetype i = 0; i < newCount; ++i) {
            _tasks[from + i] = tasks.at(from + i);
            _values[from + i] = std::move(middle[i]);
        }
    }

    QList<Task> _tasks;
    QList<Value> _values;
};
