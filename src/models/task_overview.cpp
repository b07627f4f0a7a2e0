/*
 * Derives what a task list shows from plain tasks and people. Counting runs from tasks to statuses
 * to TaskStatusCounts, which turns its three counters into the overview with its rate. Names run
 * through a hash from id to name, which the list search shares with the text shown for one task.
 * The filtering, search and ranking are left to a TaskListIndex built for the one call.
 */
#include "models/task_overview.h"

#include "models/task_due.h"
#include "models/task_list_index.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString kDeletedPerson = QStringLiteral("已删除联系人");

}  // namespace

int TaskOverview::ratePercent() const
{
    // Adding a half before floor rounds to the nearest percent: 2 of 3 gives 66.67 + 0.5 = 67.17,
    // so 67.
    return int(std::floor(rate * 100 + 0.5));
}

TaskOverview taskOverviewStats(const QList<Task> &tasks)
{
    QList<TaskStatus> statuses;
    statuses.reserve(tasks.size());
    for (const Task &task : tasks)
        statuses << task.status();
    return taskOverviewOf(statuses);
}

TaskOverview taskOverviewOf(const QList<TaskStatus> &statuses)
{
    TaskStatusCounts counts;
    for (const TaskStatus status : statuses)
        counts.add(status);
    return counts.overview();
}

void TaskStatusCounts::add(TaskStatus status, int by)
{
    // There is no default case: a status added to the enum is counted nowhere until it gets a case
    // here.
    switch (status) {
    case TaskStatus::cancelled:
        break;
    case TaskStatus::completed:
        completed += by;
        break;
    case TaskStatus::inProgress:
        inProgress += by;
        break;
    case TaskStatus::pending:
        pending += by;
        break;
    }
}

TaskOverview TaskStatusCounts::overview() const
{
    TaskOverview overview;
    overview.pending = pending;
    overview.inProgress = inProgress;
    overview.completed = completed;
    const int total = pending + inProgress + completed;
    // With no counted tasks 0 / 0 would give NaN, so the rate is set to 0. The cast keeps the
    // division from being done in integers.
    overview.rate = total == 0 ? 0 : double(completed) / total;
    return overview;
}

PersonNames personNamesById(const QList<Person> &persons)
{
    PersonNames names;
    names.reserve(persons.size());
    // The first person of an id wins, as a search of the list would find it.
    for (const Person &person : persons)
        if (!names.contains(person.id()))
            names.insert(person.id(), person.name());
    return names;
}

std::optional<QString> taskPersonNames(const Task &task, const QList<Person> &persons)
{
    // Builds the whole hash for one task; a caller with many tasks should build it once and use
    // the other overload.
    return taskPersonNames(task, personNamesById(persons));
}

std::optional<QString> taskPersonNames(const Task &task, const PersonNames &names)
{
    const QStringList ids = task.linkedPersonIds();
    if (ids.isEmpty())
        return std::nullopt;

    QStringList found;
    // Only a flag, so that several unknown ids add the placeholder once, after the known names.
    bool missing = false;
    for (const QString &id : ids) {
        const auto it = names.constFind(id);
        if (it == names.constEnd()) {
            missing = true;
            continue;
        }
        // A person who exists with an empty name is skipped, not taken for deleted. With ids a
        // (named A), b (unnamed) and c (unknown) the text is "A、已删除联系人"; with b alone there is
        // none.
        if (!it.value().isEmpty())
            found << it.value();
    }
    if (missing)
        found << kDeletedPerson;
    if (found.isEmpty())
        return std::nullopt;
    return found.join(QStringLiteral("、"));
}

QList<Task> visibleTasks(const QList<Task> &tasks, const std::optional<QString> &statusFilter, const QString &query,
                         const QList<Person> &persons, const QDateTime &now)
{
    TaskListIndex index;
    // The day is taken in local time: 20:00 UTC is already the next day at UTC+8.
    index.update(tasks, personNamesById(persons), now.toLocalTime().date());
    QList<Task> shown;
    for (const TaskListIndex::Shown &s : index.visible(statusFilter, query))
        shown.append(Task(s.facts->record));
    return shown;
}
