#include "utils/task_list_index.h"

#include "utils/task_due.h"
#include "utils/task_meta.h"

#include <algorithm>

TaskListIndex::FactsPtr TaskListIndex::read(const Task &task) const
{
    const QDateTime now = _today.startOfDay();
    auto f = std::make_shared<Facts>();
    f->record = task.toJson();
    f->id = task.id();
    f->status = task.status();
    f->score = taskSortScore(task, now);
    f->daysUntilEnd = taskDaysUntilEnd(task, now);
    f->title = task.title();
    f->recurring = task.isRecurring();
    f->priorityColor = taskPriorityColor(task["priority"]);
    f->dueText = taskDueText(task);
    f->overdueLabel = taskOverdueLabel(f->daysUntilEnd);
    f->personNames = taskPersonNames(task, _names);
    f->foldedTitle = f->title.toLower();
    f->foldedDescription = task.description().toLower();
    f->foldedNames = f->personNames.value_or(QString()).toLower();
    return f;
}

void TaskListIndex::update(const QList<Task> &tasks, const PersonNames &names, const QDate &today)
{
    if (today != _today || names != _names) {
        _byPosition.clear();
        _byId.clear();
        _names = names;
        _today = today;
    }
    // A store change mostly keeps its list: records it did not touch share
    // their data with the last list's, so comparing them costs a pointer's.
    const bool sameShape = tasks.size() == _byPosition.size();
    QList<FactsPtr> byPosition;
    byPosition.reserve(tasks.size());
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const Task &task = tasks[i];
        if (sameShape && _byPosition[i]->record == task.toJson()) {
            byPosition.append(_byPosition[i]);
            continue;
        }
        const QString id = task.id();
        FactsPtr facts = id.isEmpty() ? nullptr : _byId.value(id);
        if (!facts || facts->record != task.toJson()) {
            facts = read(task);
            if (sameShape && !id.isEmpty())
                _byId.insert(id, facts);
        }
        byPosition.append(std::move(facts));
    }
    // Ids the list no longer holds go when the list changed its length.
    if (!sameShape) {
        QHash<QString, FactsPtr> byId;
        byId.reserve(byPosition.size());
        for (const FactsPtr &f : std::as_const(byPosition))
            if (!f->id.isEmpty())
                byId.insert(f->id, f);
        _byId = std::move(byId);
    }
    _tasks = tasks;
    _byPosition = std::move(byPosition);
}

QList<TaskListIndex::Shown> TaskListIndex::visible(const std::optional<QString> &statusFilter,
                                                   const QString &query) const
{
    const QString needle = query.trimmed().toLower();
    QList<Shown> kept;
    kept.reserve(_tasks.size());
    for (qsizetype i = 0; i < _tasks.size(); ++i) {
        const Facts &f = *_byPosition[i];
        if (statusFilter && *statusFilter != TaskStatuses::wire(f.status))
            continue;
        if (!needle.isEmpty() && !f.foldedTitle.contains(needle) && !f.foldedDescription.contains(needle)
            && !f.foldedNames.contains(needle))
            continue;
        kept.append({_tasks[i], _byPosition[i]});
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Shown &a, const Shown &b) { return a.facts->score > b.facts->score; });
    return kept;
}

TaskOverview TaskListIndex::overview() const
{
    QList<TaskStatus> statuses;
    statuses.reserve(_byPosition.size());
    for (const FactsPtr &f : _byPosition)
        statuses << f->status;
    return taskOverviewOf(statuses);
}
