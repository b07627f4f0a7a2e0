/*
 * Counts tasks by status, joins the names of a task's persons and selects the tasks to show,
 * working from the arguments with no state kept between calls. personNamesById turns the person
 * list into a lookup for taskPersonNames. visibleTasks filters by status first, then by text, and
 * orders what is left by taskSortScore.
 */
#include "utils/task_list_view.h"

#include "utils/json_value.h"
#include "utils/task_due.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString kDeletedPerson = QStringLiteral("已删除联系人");

}  // namespace

int TaskOverview::ratePercent() const
{
    // Adding a half before floor rounds to the nearest percent: 2 of 3 completed is 66.67 and
    // gives 67.
    return int(std::floor(rate * 100 + 0.5));
}

TaskOverview taskOverviewStats(const QList<Task> &tasks)
{
    TaskOverview overview;
    for (const Task &task : tasks) {
        switch (task.status()) {
        case TaskStatus::cancelled:
            // Cancelled tasks enter neither the counts nor the total, so cancelling a pending task
            // raises the rate.
            break;
        case TaskStatus::completed:
            ++overview.completed;
            break;
        case TaskStatus::inProgress:
            ++overview.inProgress;
            break;
        case TaskStatus::pending:
            ++overview.pending;
            break;
        }
    }
    const int total = overview.pending + overview.inProgress + overview.completed;
    // The total is 0 for an empty list and also when every task is cancelled; the test keeps the
    // division from running then.
    overview.rate = total == 0 ? 0 : double(overview.completed) / total;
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
    return taskPersonNames(task, personNamesById(persons));
}

std::optional<QString> taskPersonNames(const Task &task, const PersonNames &names)
{
    // Merges both id fields in order of first appearance, each id once, so a person named in both
    // is not shown twice.
    QStringList ids;
    for (const QString &id : jStrList(task["person_ids"])) {
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    const QString single = jStr(task["person_id"]);
    if (!single.isEmpty() && !ids.contains(single))
        ids << single;
    if (ids.isEmpty())
        return std::nullopt;

    QStringList found;
    bool missing = false;
    for (const QString &id : ids) {
        const auto it = names.constFind(id);
        if (it == names.constEnd()) {
            // Only a flag is set, so any number of unknown ids gives one placeholder, after the
            // real names. A known person with an empty name is not missing and adds nothing.
            missing = true;
            continue;
        }
        if (!it.value().isEmpty())
            found << it.value();
    }
    if (missing)
        found << kDeletedPerson;
    // Reached with ids present when all of their persons have empty names.
    if (found.isEmpty())
        return std::nullopt;
    return found.join(QStringLiteral("、"));
}

QList<Task> visibleTasks(const QList<Task> &tasks, const std::optional<QString> &statusFilter, const QString &query,
                         const QList<Person> &persons, const QDateTime &now)
{
    const QString needle = query.trimmed().toLower();
    // Only the text search reads the names, so without a needle the map is not built; with one it
    // is built once for all tasks.
    const PersonNames names = needle.isEmpty() ? PersonNames() : personNamesById(persons);
    QList<QPair<int, Task>> kept;
    for (const Task &task : tasks) {
        if (statusFilter && *statusFilter != TaskStatuses::wire(task.status()))
            continue;
        if (!needle.isEmpty()) {
            const bool hit = task.title().toLower().contains(needle) ||
                             task.description().toLower().contains(needle) ||
                             taskPersonNames(task, names).value_or(QString()).toLower().contains(needle);
            if (!hit)
                continue;
        }
        // The score travels with its task, so sorting does not compute it again for each
        // comparison.
        kept.append({taskSortScore(task, now), task});
    }
    // Highest score first; the stable sort leaves equal scores in the order of the input list.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Task> shown;
    shown.reserve(kept.size());
    for (const auto &entry : kept)
        shown.append(entry.second);
    return shown;
}
