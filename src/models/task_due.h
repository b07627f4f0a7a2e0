#pragma once

#include "models/task.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How close a task is to its end date, as the task list ranks and labels it.

// Whole days from today's local midnight (of `now`) to the task's "end_date",
// truncated toward zero; none without a readable end date. The end date keeps
// its time of day, so yesterday at 18:00 is still 0.
std::optional<int> taskDaysUntilEnd(const Task &task, const QDateTime &now);
// The same from an end date already read and the local midnight of today, for
// callers that read many tasks on one day.
std::optional<int> taskDaysUntilEnd(const std::optional<QDateTime> &end, const QDateTime &todayStart);
// The same from both as milliseconds since the epoch.
std::optional<int> taskDaysUntilEnd(std::optional<qint64> endMs, qint64 todayStartMs);

// Higher is more urgent: finished tasks -1000; otherwise a priority base
// (high 100, medium 50, low 20) raised by the nearness of the end date.
int taskSortScore(const Task &task, const QDateTime &now);
int taskSortScore(TaskStatus status, TaskPriority priority, std::optional<int> daysUntilEnd);

// The end date, else the start date, as "yyyy-MM-dd", followed by a blank and
// the end time when the task is not all-day and has one; "" without a date.
QString taskDueText(const Task &task);
// The same with the task's end date already read.
QString taskDueText(const Task &task, const std::optional<QDateTime> &end);
// The same with the day already written as "yyyy-MM-dd" ("" without a date).
QString taskDueText(const Task &task, const QString &day);
// The day taskDueText() writes for a date.
QString taskDueDay(const QDateTime &date);

// "逾期 <n> 天" for a task overdue by n days, else "".
QString taskOverdueLabel(std::optional<int> daysUntilEnd);
