#pragma once

#include "dev_router.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

class DevStore;

// The task routes beyond the generic collection: every task reply carries
// "next_reminder_at" (computed from the task's reminder and repetition), the
// quadrant overview, due reminders with their acknowledgement, the repeat of
// a recurring task and a lunar-to-solar lookup (LunarCalendar). Registered before the
// collections, so its "/tasks" routes take the place of the generic ones
// (deletes stay generic).
class TasksApi {
public:
    explicit TasksApi(DevStore &store) : _store(store) {}

    void addRoutes(DevRouter &router);

    // The reminder instant of a task that is due (at or before `now`, after
    // its last acknowledgement "reminder_notified_at"; for a repeating task
    // at most a day late) or else the next one after `now`; none for a task
    // without a reminder, a finished or a deleted one.
    static std::optional<QDateTime> nextReminderAt(const QJsonObject &task, const QDateTime &now);

private:
    RestReply list(const DevContext &c);
    RestReply create(const DevContext &c);
    RestReply read(const DevContext &c);
    RestReply update(const DevContext &c);
    RestReply quadrants(const DevContext &c);
    RestReply reminders(const DevContext &c);
    RestReply acknowledge(const DevContext &c);
    RestReply repeat(const DevContext &c);
    RestReply lunar(const DevContext &c);

    const QJsonObject *own(const DevContext &c) const;
    QList<QJsonObject> activeTasks(const QString &userId) const;
    QJsonObject withReminder(QJsonObject task, const QDateTime &now) const;

    DevStore &_store;
};
