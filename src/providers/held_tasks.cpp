#include "providers/held_tasks.h"

#include "utils/free_aside.h"

#include <QJsonValue>

#include <algorithm>
#include <utility>

namespace {

// A finished or deleted task keeps its old reminder time until the server
// answers again: it must not fire meanwhile.
bool isOpen(const Task &task)
{
    const TaskStatus status = task.status();
    const QJsonValue active = task.value(QStringLiteral("is_active"));
    return !(status == TaskStatus::completed || status == TaskStatus::cancelled || active == QJsonValue(false)
             || active == QJsonValue(0));
}

}  // namespace

void HeldTasks::clear()
{
    _tasks.clear();
    ++_changes;
    ++_additions;
    _forgetPlaces();
    _open.clear();
    _openTasks.clear();
    _openKnown = false;
}

void HeldTasks::replaceAll(QList<Task> tasks, std::optional<QHash<QString, qsizetype>> places)
{
    _tasks = std::move(tasks);
    ++_changes;
    if (places) {
        freeAside(std::exchange(_places, std::move(*places)));
        _placesKnown = true;
    } else {
        learnPlaces();
    }
    _openKnown = false;
}

void HeldTasks::append(QList<Task> tasks)
{
    _tasks.append(std::move(tasks));
    ++_changes;
    // Places count from the last task: every one moved.
    _forgetPlaces();
    _openKnown = false;
}

void HeldTasks::replaceAt(QList<Task> tasks, const QList<qsizetype> &places)
{
    // The records that did not change are the ones held already.
    _tasks = std::move(tasks);
    if (places.isEmpty())
        return;
    ++_changes;
    for (const qsizetype i : places)
        _keepOpenAt(i);
}

void HeldTasks::replaceAt(qsizetype i, Task task)
{
    const QString id = _tasks[i].id();
    _tasks[i] = std::move(task);
    ++_changes;
    if (_tasks[i].id() != id)
        _forgetPlaces();
    _keepOpenAt(i);
}

void HeldTasks::prepend(Task task)
{
    _tasks.prepend(std::move(task));
    ++_changes;
    ++_additions;
    // Places count from the last task, so the others keep theirs.
    if (_placesKnown)
        _places.insert(_tasks.first().id(), _tasks.size() - 1);
    if (_openKnown) {
        _open.prepend(isOpen(_tasks.first()));
        if (_open.constFirst())
            _openTasks.prepend(_tasks.first());
    }
}

bool HeldTasks::removeAll(const QString &id)
{
    bool removed = false;
    for (qsizetype i = _tasks.size() - 1; i >= 0; --i) {
        if (_tasks[i].id() != id)
            continue;
        if (_openKnown && i < _open.size()) {
            if (_open[i])
                _openTasks.removeAt(_openPlace(i));
            _open.removeAt(i);
        }
        _tasks.removeAt(i);
        ++_changes;
        _forgetPlaces();
        removed = true;
    }
    return removed;
}

qsizetype HeldTasks::indexOf(const QString &id) const
{
    if (!_placesKnown)
        learnPlaces();
    const auto it = _places.constFind(id);
    return it == _places.cend() ? -1 : _tasks.size() - 1 - *it;
}

void HeldTasks::learnPlaces() const
{
    // Reading a task's id out of its record costs an allocation: with thousands
    // of tasks, one pass per edit is what the edit costs. The table is read
    // once per list and kept in step with the changes that keep the places.
    _places = placesOf(_tasks);
    _placesKnown = true;
}

void HeldTasks::takePlaces(QHash<QString, qsizetype> places, quint64 changes)
{
    if (changes != _changes || _placesKnown)
        return;
    _places = std::move(places);
    _placesKnown = true;
}

QHash<QString, qsizetype> HeldTasks::placesOf(const QList<Task> &tasks)
{
    QHash<QString, qsizetype> places;
    places.reserve(tasks.size());
    for (qsizetype i = tasks.size() - 1; i >= 0; --i)
        places.insert(tasks[i].id(), tasks.size() - 1 - i);
    return places;
}

void HeldTasks::_forgetPlaces()
{
    _places.clear();
    _placesKnown = false;
}

const QList<Task> &HeldTasks::openTasks()
{
    if (!_openKnown || _open.size() != _tasks.size()) {
        _open.resize(_tasks.size());
        _openTasks.clear();
        for (qsizetype i = 0; i < _tasks.size(); ++i) {
            _open[i] = isOpen(_tasks[i]);
            if (_open[i])
                _openTasks.append(_tasks[i]);
        }
        _openKnown = true;
    }
    return _openTasks;
}

qsizetype HeldTasks::_openPlace(qsizetype i) const
{
    return std::count(_open.cbegin(), _open.cbegin() + i, true);
}

void HeldTasks::_keepOpenAt(qsizetype i)
{
    if (!_openKnown || i >= _open.size())
        return;
    const bool was = _open[i];
    const bool open = isOpen(_tasks[i]);
    if (was && open)
        _openTasks[_openPlace(i)] = _tasks[i];
    else if (was)
        _openTasks.removeAt(_openPlace(i));
    else if (open)
        _openTasks.insert(_openPlace(i), _tasks[i]);
    _open[i] = open;
}
