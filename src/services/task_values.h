#pragma once

#include "models/task.h"
#include "utils/field_edit.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The plain values the task requests take and give (TaskService sends them and
// turns them into the request bodies, TaskProvider and the forms pass them on).

// The reminder a save gives a task: a number of days before an anniversary,
// or a time on the task's due day.
struct TaskReminderSetting {
    enum class Kind { DaysBefore, OnDueDay };
    Kind kind = Kind::OnDueDay;
    QString time;  // HH:mm
    int daysBefore = 0;  // DaysBefore: 0 is the day itself
    QString dueDate;  // OnDueDay: yyyy-MM-dd

    static TaskReminderSetting before(int days, QString time)
    {
        return {.kind = Kind::DaysBefore, .time = std::move(time), .daysBefore = days};
    }
    static TaskReminderSetting onDueDay(QString time, QString dueDate)
    {
        return {.kind = Kind::OnDueDay, .time = std::move(time), .dueDate = std::move(dueDate)};
    }
    bool operator==(const TaskReminderSetting &) const = default;
};

// The fields of a new task. What is not given travels as JSON null, except
// the defaults: recurrence interval 1, calendar "solar", all-day. Only the day
// of a date is sent.
struct NewTask {
    QString title;
    std::optional<QString> description;
    std::optional<QString> status;
    std::optional<QString> priority;
    std::optional<QString> importance;
    std::optional<QString> urgency;
    std::optional<QString> personId;
    std::optional<QStringList> personIds;
    std::optional<double> budgetAmount;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<TaskReminderSetting> reminder;
    std::optional<bool> isRecurring;
    std::optional<QString> recurrencePattern;
    std::optional<int> recurrenceInterval;
    std::optional<QString> calendarType;
    std::optional<int> lunarMonth;
    std::optional<int> lunarDay;
    std::optional<QString> notes;
};

// An edit of a task. A field left as it is is not sent and keeps its stored
// value; a cleared one is sent as null (the people as []) and loses it. What
// every task holds (the title, which the cache requires, and what a new task
// defaults: the all-day flag, the repetition's interval and calendar) is set
// or left, never cleared. Only the day of a date is sent; an invalid date is
// sent as null, as a new task's is.
struct TaskChanges {
    std::optional<QString> title;
    FieldEdit<QString> description;
    FieldEdit<QString> status;
    FieldEdit<QString> priority;
    FieldEdit<QString> importance;
    FieldEdit<QString> urgency;
    FieldEdit<QString> personId;
    FieldEdit<QStringList> personIds;
    FieldEdit<double> budgetAmount;
    FieldEdit<QDateTime> startDate;
    FieldEdit<QDateTime> endDate;
    std::optional<bool> isAllDay;
    FieldEdit<TaskReminderSetting> reminder;
    FieldEdit<bool> isRecurring;
    FieldEdit<QString> recurrencePattern;
    std::optional<int> recurrenceInterval;
    std::optional<QString> calendarType;
    FieldEdit<int> lunarMonth;
    FieldEdit<int> lunarDay;
    FieldEdit<QString> notes;

    // Every field of a form's values: one not given is cleared (the people
    // too), and what a new task defaults takes its default. A date not given
    // is left as stored: a lunar anniversary has no dates of its own.
    static TaskChanges replacing(const NewTask &task);
};

// Where a task list came from.
enum class TaskListSource {
    Server,  // a 2xx reply
    Rejected,  // status 401: empty, the cache unread
    Cache,  // no token, no connection, a rejection or an unreadable reply
};

struct TaskList {
    QList<Task> tasks;
    TaskListSource source = TaskListSource::Cache;
    // Records in the server's page (a full one means there may be more).
    qsizetype serverRecords = 0;
};
