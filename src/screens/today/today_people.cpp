/*
 * Keeps the line that names the people linked to one day's tasks and transactions. The change
 * calls only mark what is stale; text() does the reading, in a fixed order: tasks, transactions,
 * merged ids, then names, where a later step runs only if something it depends on changed. The
 * owner must report each change before asking for the text: a different task count is noticed
 * here, but a task replaced in place is not.
 */
#include "screens/today/today_people.h"

#include "models/person.h"
#include "models/task.h"
#include "models/transaction.h"
#include "models/written_days.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"

#include <QSet>

#include <utility>

namespace {

// The day a task counts for: its end date, or when that is absent or
// unreadable, its start date.
std::optional<QDate> dayOf(WrittenDays &days, const Task &task)
{
    if (const std::optional<QString> end = task.endDateText()) {
        if (const std::optional<QDate> day = days.dayOf(*end))
            return day;
    }
    if (const std::optional<QString> start = task.startDateText())
        return days.dayOf(*start);
    return std::nullopt;
}

std::optional<QDate> dayOf(WrittenDays &days, const Transaction &transaction)
{
    const std::optional<QString> date = transaction.dateText();
    return date ? days.dayOf(*date) : std::nullopt;
}

}  // namespace

// The stores are held by reference and must outlive this object.
TodayPeople::TodayPeople(const TaskProvider &tasks, const TransactionProvider &transactions,
                         const PersonProvider &persons)
    : _tasks(tasks), _transactions(transactions), _persons(persons)
{}

void TodayPeople::tasksReplaced(const QList<qsizetype> &places)
{
    if (_allTasksStale)
        return;
    // Repeated places are not filtered out and count too: with 3 tasks, the fourth reported place
    // switches to a full read.
    _staleTasks += places;
    // Past the list's size a full read costs less.
    if (_staleTasks.size() > _taskCount) {
        _allTasksStale = true;
        _staleTasks.clear();
    }
}

void TodayPeople::tasksAppended(qsizetype first)
{
    if (_allTasksStale)
        return;
    // Appending is cheap only if it starts where the known list ends. With 10 known tasks, first =
    // 10 and 12 tasks now, places 10 and 11 become stale; any other start means the known places
    // can't be relied on.
    if (first != _taskCount) {
        taskListReplaced();
        return;
    }
    // Only the new places are read; the others kept their tasks.
    const qsizetype count = _tasks.tasks().size();
    for (qsizetype place = first; place < count; ++place)
        _staleTasks.append(place);
    // Without this, the size check in text() would force a full read.
    _taskCount = count;
}

void TodayPeople::taskListReplaced()
{
    _allTasksStale = true;
    _staleTasks.clear();
}

void TodayPeople::transactionsChanged()
{
    _transactionsStale = true;
}

void TodayPeople::personsChanged()
{
    // The ids stay as they are; only the line is put together again.
    _namesStale = true;
}

QString TodayPeople::text(const QDate &today)
{
    // The kept ids belong to the old day. The dates kept per record don't depend on today, so
    // _dayAt() can still reuse them.
    if (today != _day) {
        _day = today;
        _allTasksStale = true;
        _transactionsStale = true;
    }
    if (_tasks.tasks().size() != _taskCount)
        _allTasksStale = true;
    bool idsChanged = false;
    if (_allTasksStale) {
        idsChanged = _readTasks();
    } else {
        WrittenDays days;
        // The read stands left of the || so that it runs for each place; the other way round, the
        // first change would skip the rest. The same holds for the transactions below.
        for (const qsizetype place : std::as_const(_staleTasks))
            idsChanged = _readTask(days, place) || idsChanged;
    }
    _allTasksStale = false;
    _staleTasks.clear();
    if (_transactionsStale) {
        idsChanged = _readTransactions() || idsChanged;
        _transactionsStale = false;
    }
    if (idsChanged) {
        _mergeIds();
        _namesStale = true;
    }
    if (_namesStale) {
        _text = _namesText();
        _namesStale = false;
    }
    return _text;
}

// True when the ids the task adds to the day changed.
bool TodayPeople::_readTask(WrittenDays &days, qsizetype place)
{
    const QList<Task> &tasks = _tasks.tasks();
    if (place < 0 || place >= tasks.size())
        return false;
    const Task &task = tasks[place];
    QStringList ids;
    // The list passed as the earlier one is _taskDays itself, so _dayAt() looks at this place and
    // its neighbours as they stand now.
    if (_dayAt(days, place, _taskDays) == _day)
        ids = task.linkedPersonIds();
    const auto known = _taskIds.find(place);
    if (ids.isEmpty()) {
        if (known == _taskIds.end())
            return false;
        // The task left the day or lost its people, so its entry goes.
        _taskIds.erase(known);
        return true;
    }
    if (known != _taskIds.end() && known->second == ids)
        return false;
    _taskIds.insert_or_assign(place, std::move(ids));
    return true;
}

const std::optional<QDate> &TodayPeople::_dayAt(WrittenDays &days, qsizetype place,
                                                const QList<RecordDay<Task>> &before)
{
    const Task &task = _tasks.tasks().at(place);
    // Grown before the reference below is taken, since a resize can move the elements. The
    // returned reference likewise holds only until the list next changes.
    if (_taskDays.size() <= place)
        _taskDays.resize(place + 1);
    RecordDay<Task> &seen = _taskDays[place];
    // Tried first where the task before was found: the records of a run moved
    // together compare as one pointer each, not field by field.
    const qsizetype shifts[] = {_lastShift, 0, 1, -1};
    // A task inserted at the front moves the others by one: the task now at place 5 was at 4 and
    // is found with shift -1, which is then tried first for place 6.
    for (const qsizetype shift : shifts) {
        const qsizetype at = place + shift;
        if (at >= 0 && at < before.size() && before[at].record == task) {
            _lastShift = shift;
            if (&seen != &before[at])
                seen = before[at];
            return seen.day;
        }
    }
    seen = {task, dayOf(days, task)};
    return seen.day;
}

bool TodayPeople::_readTasks()
{
    _taskIds.clear();
    _taskCount = _tasks.tasks().size();
    // The old list is set aside for _dayAt() to search while the new one fills up.
    const QList<RecordDay<Task>> before = std::exchange(_taskDays, {});
    _taskDays.resize(_taskCount);
    WrittenDays days;
    for (qsizetype i = 0; i < _taskCount; ++i) {
        if (_dayAt(days, i, before) != _day)
            continue;
        QStringList ids = _tasks.tasks().at(i).linkedPersonIds();
        if (!ids.isEmpty())
            _taskIds.insert_or_assign(i, std::move(ids));
    }
    // Reported as changed without comparing, so a full read always leads to a new merge.
    return true;
}

// True when the day's transactions name other ids than before.
bool TodayPeople::_readTransactions()
{
    const QList<Transaction> &transactions = _transactions.transactions();
    _transactionDays.resize(transactions.size());
    WrittenDays days;
    QStringList ids;
    for (qsizetype i = 0; i < transactions.size(); ++i) {
        const Transaction &transaction = transactions[i];
        // A record read before is not read again.
        RecordDay<Transaction> &seen = _transactionDays[i];
        // Compared only with the record last read at the same place, so an insertion at the front
        // makes the moved ones be read again.
        if (seen.record.toJson() != transaction.toJson()) {
            seen.record = transaction;
            seen.day = dayOf(days, transaction);
        }
        if (seen.day == _day)
            ids += transaction.linkedPersonIds();
    }
    // The order counts as well, because it decides the order of the names.
    if (ids == _transactionIds)
        return false;
    _transactionIds = std::move(ids);
    return true;
}

void TodayPeople::_mergeIds()
{
    // The set finds duplicates and the list keeps the order of first mention: a, b from tasks and
    // b, c from transactions give a, b, c. Tasks come first, by place, as std::map is sorted by
    // key.
    _ids.clear();
    QSet<QString> seen;
    auto add = [&](const QString &id) {
        const qsizetype before = seen.size();
        seen.insert(id);
        if (seen.size() != before)
            _ids.append(id);
    };
    for (const auto &[place, ids] : _taskIds) {
        for (const QString &id : ids)
            add(id);
    }
    for (const QString &id : std::as_const(_transactionIds))
        add(id);
}

QString TodayPeople::_namesText() const
{
    if (_ids.isEmpty())
        return {};
    QStringList names;
    const PersonNames &byId = _persons.namesById();
    for (const QString &id : _ids) {
        // "null" is also the text of a missing id: the first person with either.
        if (id != QLatin1String("null")) {
            const auto it = byId.constFind(id);
            // An id without a known person adds no name, so the number in the line counts names
            // found, not ids.
            if (it != byId.cend())
                names << *it;
            continue;
        }
        for (const Person &p : _persons.persons()) {
            const std::optional<QString> own = p.storedId();
            if (!own || *own == id) {
                names << p.name();
                break;
            }
        }
    }
    if (names.isEmpty())
        return {};
    // The names go in last, so a percent sign in a name is not taken for a placeholder.
    return QStringLiteral("今天和这 %1 个人有关：%2").arg(names.size()).arg(names.join(QStringLiteral("、")));
}
