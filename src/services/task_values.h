#pragma once

#include "models/task.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The plain values the task requests take and give (TaskService sends them,
// TaskProvider and the forms pass them on). TaskChanges::toFields lives beside
// the requests, in task_service.cpp.

// The fields of a new task. What is not given travels as JSON null, except
// the defaults: recurrence interval 1, calendar "solar", all-day.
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
    std::optional<QJsonObject> reminder;
    std::optional<bool> isRecurring;
    std::optional<QString> recurrencePattern;
    std::optional<int> recurrenceInterval;
    std::optional<QString> calendarType;
    std::optional<int> lunarMonth;
    std::optional<int> lunarDay;
    std::optional<QString> notes;
};

// An edit of a task. A field left as std::nullopt is not sent and keeps its
// stored value; a field set to a JSON null is sent as null and clears it (a
// cleared personIds travels as []). startDate/endDate take a date or date-time
// text, written as year-month-day.
struct TaskChanges {
    std::optional<QJsonValue> title;
    std::optional<QJsonValue> description;
    std::optional<QJsonValue> status;
    std::optional<QJsonValue> priority;
    std::optional<QJsonValue> importance;
    std::optional<QJsonValue> urgency;
    std::optional<QJsonValue> personId;
    std::optional<QJsonValue> personIds;
    std::optional<QJsonValue> budgetAmount;
    std::optional<QJsonValue> startDate;
    std::optional<QJsonValue> endDate;
    std::optional<QJsonValue> isAllDay;
    std::optional<QJsonValue> reminder;
    std::optional<QJsonValue> isRecurring;
    std::optional<QJsonValue> recurrencePattern;
    std::optional<QJsonValue> recurrenceInterval;
    std::optional<QJsonValue> calendarType;
    std::optional<QJsonValue> lunarMonth;
    std::optional<QJsonValue> lunarDay;
    std::optional<QJsonValue> notes;

    // The given fields as the request body carries them, in request order.
    QJsonObject toFields() const;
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
