/*
 * Keeps the derived facts of each task between updates, so that filtering and sorting need not
 * work them out again. update has to run first with the current tasks, names and day; it reuses
 * the facts of unchanged records and notes in _step which positions changed. visible and overview
 * then read only what update stored. _tasks and _byPosition must keep the same length and order,
 * as visible indexes both with one position.
 */
#include "utils/task_list_index.h"

#include "utils/json_value.h"
#include "utils/task_due.h"
#include "utils/task_meta.h"

#include <algorithm>

TaskListIndex::FactsPtr TaskListIndex::read(const Task &task) const
{
    auto f = std::make_shared<Facts>();
    // Kept as the key for reuse: update compares it with a task's current JSON to decide whether
    // these facts still hold.
    f->record = task.toJson();
    f->id = task.id();
    f->status = task.status();
    // Dates are read once a task: parsing one costs more than the rest of its facts.
    const std::optional<QDateTime> end = jDate(task["end_date"]);
    const TaskPriority priority = task.priority();
    f->daysUntilEnd = taskDaysUntilEnd(end, _todayStart);
    f->score = taskSortScore(f->status, priority, f->daysUntilEnd);
    f->title = task.title();
    f->recurring = task.isRecurring();
    f->priorityColor = TaskPriorities::color(priority);
    f->dueText = taskDueText(task, end);
    f->overdueLabel = taskOverdueLabel(f->daysUntilEnd);
    f->personNames = taskPersonNames(task, _names);
    // Folded once here; matches looks for a needle that needleOf folded the same way.
    f->foldedTitle = f->title.toLower();
    f->foldedDescription = task.description().toLower();
    f->foldedNames = f->personNames.value_or(QString()).toLower();
    return f;
}

void TaskListIndex::update(const QList<Task> &tasks, const PersonNames &names, const QDate &today)
{
    _step = {};
    bool reread = false;
    // Day counts, scores and labels depend on the day, and joined names on the map. A change of
    // either makes the facts stale even where the record is equal, so both stores are emptied and
    // every task is read again.
    if (today != _today || names != _names) {
        _byPosition.clear();
        _byId.clear();
        _names = names;
        _today = today;
        _todayStart = today.startOfDay();
        reread = true;
    }
    // A store change mostly keeps its list: records it did not touch share
    // their data with the last list's, so comparing them costs a pointer's.
    const bool sameShape = tasks.size() == _byPosition.size();
    QList<FactsPtr> byPosition;
    if (sameShape)
        byPosition = _byPosition;  // shared until a record differs
    else
        byPosition.reserve(tasks.size());
    // An emptied store and an empty new list have the same size, so sameShape alone would pass a
    // reread off as an in-place step.
    bool samePlaces = sameShape && !reread;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        const Task &task = tasks[i];
        if (sameShape && _byPosition[i]->record == task.toJson())
            continue;
        const QString id = task.id();
        // Looking up by id finds the facts of a task that moved, so inserting or reordering
        // rereads only new or altered records. A task without an id cannot be found this way and
        // is read anew.
        FactsPtr facts = id.isEmpty() ? nullptr : _byId.value(id);
        if (!facts || facts->record != task.toJson()) {
            facts = read(task);
            // Needed only here: when the length changed, the whole hash is rebuilt after the loop.
            if (sameShape && !id.isEmpty())
                _byId.insert(id, facts);
        }
        if (sameShape) {
            // One different id ends it: going from A, B to B, A keeps the length but not the
            // places.
            samePlaces = samePlaces && facts->id == _byPosition[i]->id;
            // _byPosition still holds the previous list until the end of update, so this records
            // the facts the position had before. The write below goes to the local list, which
            // detaches from it.
            _step.changed.append({i, _byPosition[i]});
            byPosition[i] = std::move(facts);
        } else {
            byPosition.append(std::move(facts));
        }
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
    _step.inPlace = samePlaces;
    // Positions mean nothing to a reader once rows have moved, so a step that is not in place
    // carries no changes.
    if (!samePlaces)
        _step.changed.clear();
    _tasks = tasks;
    _byPosition = std::move(byPosition);
}

QString TaskListIndex::needleOf(const QString &query)
{
    return query.trimmed().toLower();
}

bool TaskListIndex::matches(const Facts &f, const std::optional<QString> &statusFilter, const QString &needle)
{
    if (statusFilter && *statusFilter != TaskStatuses::wire(f.status))
        return false;
    return needle.isEmpty() || f.foldedTitle.contains(needle) || f.foldedDescription.contains(needle)
        || f.foldedNames.contains(needle);
}

bool TaskListIndex::before(const Facts &a, qsizetype aPlace, const Facts &b, qsizetype bPlace)
{
    // Two different places never tie, so std::sort, which is not stable, has just one possible
    // result.
    return a.score != b.score ? a.score > b.score : aPlace < bPlace;
}

QList<TaskListIndex::Shown> TaskListIndex::visible(const std::optional<QString> &statusFilter,
                                                   const QString &query) const
{
    const QString needle = needleOf(query);
    QList<Shown> kept;
    kept.reserve(_tasks.size());
    for (qsizetype i = 0; i < _tasks.size(); ++i) {
        if (matches(*_byPosition[i], statusFilter, needle))
            kept.append({_tasks[i], _byPosition[i], i});
    }
    // Places are unique and rise in store order: this keeps the store's order among equal scores.
    std::sort(kept.begin(), kept.end(),
              [](const Shown &a, const Shown &b) { return before(*a.facts, a.place, *b.facts, b.place); });
    return kept;
}

TaskOverview TaskListIndex::overview() const
{
    QList<TaskStatus> statuses;
    statuses.reserve(_byPosition.size());
    // Covers the whole list, whatever filter or search visible is given.
    for (const FactsPtr &f : _byPosition)
        statuses << f->status;
    return taskOverviewOf(statuses);
}
