/*
 * Works out completion figures, joined person names and the filtered, ordered selection of tasks
 * straight from the task and person lists. taskOverviewStats fills the counts and the rate, which
 * ratePercent turns into a whole percentage. visibleTasks uses taskPersonNames to search by person
 * and the task's score to order the result.
 */
#include "utils/task_overview.h"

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
    // Halves go up: 1 of 8 completed is 12.5 and gives 13.
    return int(std::floor(rate * 100 + 0.5));
}

TaskOverview taskOverviewStats(const QList<Task> &tasks)
{
    TaskOverview overview;
    for (const Task &task : tasks) {
        switch (task.status()) {
        case TaskStatus::cancelled:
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
    // Cancelled tasks are left out: 3 completed, 1 pending and 4 cancelled give 3 / 4 = 0.75. With
    // nothing to count the rate is 0, not a division by zero.
    const int total = overview.pending + overview.inProgress + overview.completed;
    overview.rate = total == 0 ? 0 : double(overview.completed) / total;
    return overview;
}

std::optional<QString> taskPersonNames(const Task &task, const QList<Person> &persons)
{
    QStringList ids;
    for (const QString &id : jStrList(task["person_ids"])) {
        // Drops empty and repeated ids; the single id below passes the same test, so it is added
        // last and only if new.
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    const QString single = jStr(task["person_id"]);
    if (!single.isEmpty() && !ids.contains(single))
        ids << single;
    if (ids.isEmpty())
        return std::nullopt;

    QStringList names;
    bool missing = false;
    for (const QString &id : ids) {
        // Scans the person list for each id; when two persons share an id, the first one gives the
        // name.
        const auto found = std::find_if(persons.begin(), persons.end(),
                                        [&](const Person &person) { return person.id() == id; });
        if (found == persons.end()) {
            // Remembered and not written at once, so that the placeholder comes last and only
            // once: one known and two unknown ids give the known name and one placeholder.
            missing = true;
            continue;
        }
        const QString name = found->name();
        if (!name.isEmpty())
            names << name;
    }
    if (missing)
        names << kDeletedPerson;
    // Persons found with empty names add nothing, so ids alone do not guarantee a text; the result
    // is then none and not an empty string.
    if (names.isEmpty())
        return std::nullopt;
    return names.join(QStringLiteral("、"));
}

QList<Task> visibleTasks(const QList<Task> &tasks, const std::optional<QString> &statusFilter, const QString &query,
                         const QList<Person> &persons, const QDateTime &now)
{
    const QString needle = query.trimmed().toLower();
    QList<QPair<int, Task>> kept;
    for (const Task &task : tasks) {
        if (statusFilter && *statusFilter != TaskStatuses::wire(task.status()))
            continue;
        if (!needle.isEmpty()) {
            // The person scan is the costly part and stands last, so it runs only when title and
            // description do not match. A task without names is searched as empty text, which no
            // needle here can match.
            const bool hit = task.title().toLower().contains(needle) ||
                             task.description().toLower().contains(needle) ||
                             taskPersonNames(task, persons).value_or(QString()).toLower().contains(needle);
            if (!hit)
                continue;
        }
        kept.append({taskSortScore(task, now), task});
    }
    // Sorts by descending score; tasks with equal scores must keep their input order, which a
    // plain sort would not ensure.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<Task> shown;
    shown.reserve(kept.size());
    for (const auto &entry : kept)
        shown.append(entry.second);
    return shown;
}
