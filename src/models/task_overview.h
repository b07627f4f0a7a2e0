#pragma once

#include "models/person.h"
#include "models/task.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the task list derives from the store's tasks: the overview counts, the
// linked people's names, and the shown list (filtered, searched, ranked).

struct TaskOverview {
    int pending = 0;
    int inProgress = 0;
    int completed = 0;
    // completed / (pending + inProgress + completed); 0 when all are 0.
    double rate = 0;

    // The rate as whole percent, halves up (1 of 8 gives 13).
    int ratePercent() const;
};

// Tasks counted by status for the overview, one at a time, so that a list
// that changes a few tasks changes its counts by those.
struct TaskStatusCounts {
    int pending = 0;
    int inProgress = 0;
    int completed = 0;

    // `by` is 1 for a task that comes, -1 for one that goes; cancelled ones are not counted.
    void add(TaskStatus status, int by = 1);
    TaskOverview overview() const;
};

// Cancelled tasks are left out; any unknown status counts as pending.
TaskOverview taskOverviewStats(const QList<Task> &tasks);
TaskOverview taskOverviewOf(const QList<TaskStatus> &statuses);

// The names of the people a task links (`Task::linkedPersonIds`),
// joined by "、", with "已删除联系人" once for ids not among `persons`;
// none when nothing is to be shown.
std::optional<QString> taskPersonNames(const Task &task, const QList<Person> &persons);

// The people's names by id, for many lookups.
using PersonNames = QHash<QString, QString>;
PersonNames personNamesById(const QList<Person> &persons);
std::optional<QString> taskPersonNames(const Task &task, const PersonNames &names);

// The tasks of `statusFilter` (all when none) whose title, description or
// linked people's names hold the trimmed, case-folded query, most urgent first.
QList<Task> visibleTasks(const QList<Task> &tasks, const std::optional<QString> &statusFilter, const QString &query,
                         const QList<Person> &persons, const QDateTime &now);
