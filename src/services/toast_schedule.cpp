/*
 * Keeps the waiting toasts in two containers that change together: a hash from id to toast, and a
 * set of (time, id) pairs whose front is the earliest. Time questions read the set from its front,
 * and the hash supplies the toast itself.
 */
#include "services/toast_schedule.h"

const ToastSchedule::Entry *ToastSchedule::find(int id) const
{
    const auto it = _byId.constFind(id);
    return it == _byId.cend() ? nullptr : &*it;
}

void ToastSchedule::insert(Entry entry)
{
    // Without this, a toast moved from 1000 to 2000 would keep its old pair in the set.
    remove(entry.notification.id);
    _byTime.emplace(entry.atMs, entry.notification.id);
    _byId.insert(entry.notification.id, std::move(entry));
}

void ToastSchedule::remove(int id)
{
    const auto it = _byId.constFind(id);
    if (it == _byId.cend())
        return;
    // The set goes first, because its pair is built from `it`, which the next erase invalidates.
    _byTime.erase({it->atMs, id});
    _byId.erase(it);
}

void ToastSchedule::clear()
{
    _byId.clear();
    _byTime.clear();
}

std::optional<qint64> ToastSchedule::earliestMs() const
{
    if (_byTime.empty())
        return std::nullopt;
    return _byTime.begin()->first;
}

QList<ScheduledNotification> ToastSchedule::takeDue(qint64 nowMs)
{
    QList<ScheduledNotification> due;
    while (!_byTime.empty() && _byTime.begin()->first <= nowMs) {
        const int id = _byTime.begin()->second;
        _byTime.erase(_byTime.begin());
        due.append(_byId.take(id).notification);
    }
    return due;
}

QList<int> ToastSchedule::dueIds(qint64 nowMs) const
{
    QList<int> due;
    for (auto it = _byTime.begin(); it != _byTime.end() && it->first <= nowMs; ++it)
        due.append(it->second);
    return due;
}

QList<ScheduledNotification> ToastSchedule::inOrder() const
{
    QList<ScheduledNotification> list;
    list.reserve(_byId.size());
    for (const auto &[atMs, id] : _byTime)
        list.append(_byId.value(id).notification);
    return list;
}
