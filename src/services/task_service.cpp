/*
 * Reads, creates, changes and deletes tasks over HTTP and mirrors them in a local database, which
 * answers when the server cannot. List reads go through fetchTasksFor, which decodes one page, has
 * keptList store it and drop what the cache refused, and lays unpushed local rows over the rest;
 * fetchAllTasks chains such pages and lays those rows once at the end. Writes build one JSON body,
 * send it when there is a token, and fall back to a flagged local row when the request fails. List
 * reads and createTask take the signed-in user before their first await, because the session can
 * change while a request runs. Quadrants, repeats and lunar dates have no cache behind them.
 */
#include "services/task_service.h"

#include "models/linked_people.h"
#include "models/record_text.h"
#include "models/task_due.h"
#include "models/task_priority.h"
#include "models/task_status.h"
#include "platform/platform.h"
#include "services/api_client.h"
#include "services/list_reply_cache.h"
#include "services/local_database.h"
#include "services/pending_rows.h"
#include "services/request_scope.h"
#include "services/retry_while_locked.h"
#include "services/sync_manager.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include <QByteArrayView>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QUuid>
#include <QtDebug>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The table name passed to list writes, overlays, local updates and delete marks, so that they all
// work on the same rows.
const QString kTable = QStringLiteral("tasks");

// What a new task holds when it is not given.
constexpr int kDefaultInterval = 1;
// Used by both newTaskBody and TaskChanges::replacing, as is the interval above, so creating a
// task and replacing one fill the same gaps alike.
const QString kDefaultCalendar = QStringLiteral("solar");

// The header writes its limit as a plain number and so needs no sync_manager.h; this check stops
// the build when the pull's limits change and the number does not follow.
static_assert(TaskService::listedTasksLimit == SyncManager::defaultPullLimits.pagesPerTable * SyncManager::pageLimit);

// An invalid date becomes null just as an absent one does, since fmtDate gives nothing for either.
QJsonValue dateOrNull(const std::optional<QDateTime> &date)
{
    return orNull(TaskService::fmtDate(date));
}

// The task's "reminder" object.
QJsonObject reminderObject(const TaskReminderSetting &reminder)
{
    // Three days before at 09:00 becomes {"type": "before", "value": 3, "unit": "day", "time":
    // "09:00"}. A reminder of another kind takes the form below, with its own date and no value or
    // unit.
    if (reminder.kind == TaskReminderSetting::Kind::DaysBefore)
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("before")},
                           {QStringLiteral("value"), reminder.daysBefore},
                           {QStringLiteral("unit"), QStringLiteral("day")},
                           {QStringLiteral("time"), reminder.time}};
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("time")},
                       {QStringLiteral("time"), reminder.time},
                       {QStringLiteral("date"), reminder.dueDate}};
}

// For a whole new task, where a missing reminder is sent as null. Edits pass reminderObject to
// putEdit instead, which handles cleared and untouched reminders itself.
QJsonValue reminderOrNull(const std::optional<TaskReminderSetting> &reminder)
{
    return reminder ? QJsonValue(reminderObject(*reminder)) : QJsonValue(QJsonValue::Null);
}

// The one normalising pass of a task record: its enum-like texts lower-cased.
// A list's cache write lower-cases the same keys, so the stored row is this record.
Task taskFrom(const QJsonObject &record)
{
    return Task(normalizeEnumFields(record));
}

// What one column's value reads as, made once per distinct text: a cached
// list holds few distinct statuses, priorities and end dates, so a row's text
// is looked up by its bytes where SQLite holds them, without a QString.
// Values of other types are read through `make` each time.
template <typename T>
class ByColumnText {
public:
    // The result is remembered by text alone, so one instance must serve a single column with the
    // same `make` throughout, and `make` may depend on nothing that changes between rows. A run of
    // equal texts is answered from the last value without hashing; a text met before costs one
    // lookup; a new one is converted and stored.
    template <typename Make>
    T of(const SqliteStatement &row, int column, Make make)
    {
        if (row.columnType(column) != SqliteStatement::ColumnType::Text)
            return make(row.columnValue(column));
        const QByteArrayView bytes = row.columnUtf8(column);
        // _hasLast matters for an empty text in the first row: it would equal the still empty
        // _last and give a default T that `make` never produced.
        if (_hasLast && bytes == QByteArrayView(_last))
            return _lastValue;
        // Looked up through a copy: Qt's hash reads whole blocks around the
        // bytes, which may lie outside SQLite's buffer.
        _probe.resize(bytes.size());
        // After an insert the map's key shares _probe's buffer. Both resize and the non-const
        // data() detach from it first, so copying the next text in does not overwrite a stored
        // key.
        std::memcpy(_probe.data(), bytes.data(), std::size_t(bytes.size()));
        auto it = _made.constFind(_probe);
        if (it == _made.cend())
            it = _made.insert(_probe, make(QJsonValue(QString::fromUtf8(bytes))));
        // The map's key is kept, not the view of the row's bytes, which is no longer valid once
        // the statement steps on. Sharing the key's buffer copies no text.
        _last = it.key();
        _lastValue = *it;
        _hasLast = true;
        return _lastValue;
    }

private:
    // Distinct column text to its converted value. It grows with the number of different texts,
    // not with the number of rows.
    QHash<QByteArray, T> _made;
    // Reused from row to row, so that looking up a known text needs no new byte array each time.
    QByteArray _probe;
    QByteArray _last;
    T _lastValue{};
    bool _hasLast = false;
};

// The order the task list shows cached tasks in on the day starting at
// `todayStartMs` (TaskListIndex::before): the most urgent first, by the score
// it reads from each task; among equal scores by end date, as the keys come.
std::function<std::vector<qint64>(SqliteStatement &)> listOrder(qint64 todayStartMs)
{
    // Expects the key columns in the order rowid, status, priority, end date. Only the start of
    // the day is captured; the lookup tables are made anew in each call, so two reads share no
    // state.
    return [todayStartMs](SqliteStatement &keys) {
        // Rows may hold these texts in any case. Lower-casing here makes a task score by the same
        // status and priority that it shows after normalizeEnumFields.
        const auto enumValue = [](const QJsonValue &value) {
            return value.isString() ? QJsonValue(value.toString().toLower()) : value;
        };
        const auto statusOf = [&](const QJsonValue &value) { return TaskStatuses::fromValue(enumValue(value)); };
        const auto priorityOf = [&](const QJsonValue &value) { return TaskPriorities::fromValue(enumValue(value)); };
        // A date that cannot be parsed counts as no end date, so a malformed row still gets a
        // score and a place in the list.
        const auto endOf = [](const QJsonValue &end) -> std::optional<qint64> {
            if (end.isNull())
                return std::nullopt;
            const std::optional<QDateTime> date = parseIsoDateTime(jsonTextForm(end));
            return date ? std::optional<qint64>(date->toMSecsSinceEpoch()) : std::nullopt;
        };
        ByColumnText<TaskStatus> statuses;
        ByColumnText<TaskPriority> priorities;
        ByColumnText<std::optional<qint64>> ends;
        std::vector<std::pair<int, qint64>> scored;  // score, rowid
        while (keys.step()) {
            const std::optional<qint64> endMs = ends.of(keys, 3, endOf);
            const int score = taskSortScore(statuses.of(keys, 1, statusOf), priorities.of(keys, 2, priorityOf),
                                            taskDaysUntilEnd(endMs, todayStartMs));
            scored.emplace_back(score, keys.columnInt(0));
        }
        // The sort must be stable: it compares scores alone and leaves ties in the order the keys
        // came, which is by end date. Rowids 11, 12 and 13 with scores 5, 9 and 5 come out as 12,
        // 11, 13.
        std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        std::vector<qint64> order;
        order.reserve(scored.size());
        for (const auto &entry : scored)
            order.push_back(entry.second);
        return order;
    };
}

// The body of a new task: its fields, and null for those not given.
QJsonObject newTaskBody(const NewTask &task)
{
    // A given list wins over the single person, even when it is empty. With no list, personId "a"
    // gives ["a"]; with neither, the array is empty, so "person_ids" is never null.
    QJsonArray personIds;
    if (task.personIds) {
        for (const QString &id : *task.personIds)
            personIds.append(id);
    } else if (task.personId) {
        personIds.append(*task.personId);
    }

    // This object is both the request body and the base of the row localNewTask builds, so a key
    // added here reaches the server and the cache alike. Tasks are made as all-day ones: both
    // times are null whatever the caller gave.
    return QJsonObject{
        {"title", task.title},
        {"description", orNull(task.description)},
        {"status", orNull(task.status)},
        {"priority", orNull(task.priority)},
        {"importance", orNull(task.importance)},
        {"urgency", orNull(task.urgency)},
        {"person_id", orNull(task.personId)},
        {"person_ids", personIds},
        {"budget_amount", orNull(task.budgetAmount)},
        {"start_date", dateOrNull(task.startDate)},
        {"end_date", dateOrNull(task.endDate)},
        {"start_time", QJsonValue::Null},
        {"end_time", QJsonValue::Null},
        {"is_all_day", true},
        {"reminder", reminderOrNull(task.reminder)},
        {"is_recurring", orNull(task.isRecurring)},
        {"recurrence_pattern", orNull(task.recurrencePattern)},
        {"recurrence_interval", task.recurrenceInterval.value_or(kDefaultInterval)},
        {"calendar_type", task.calendarType.value_or(kDefaultCalendar)},
        {"lunar_month", orNull(task.lunarMonth)},
        {"lunar_day", orNull(task.lunarDay)},
        {"notes", orNull(task.notes)},
    };
}

// The new task as the cache keeps it until the server has it.
QJsonObject localNewTask(const QJsonObject &body, const QString &userId)
{
    // Adds what the server would otherwise supply: an id, the owner, the active state and the
    // timestamps. "locally_updated" marks the row as one still to be pushed.
    QJsonObject local = body;
    local.insert(QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
    local.insert(QStringLiteral("user_id"), userId);
    local.insert(QStringLiteral("is_active"), 1);
    local.insert(QStringLiteral("created_at"), LocalDatabase::localTimestamp());
    local.insert(QStringLiteral("updated_at"), LocalDatabase::localTimestamp());
    local.insert(QStringLiteral("locally_updated"), 1);
    return local;
}

// An edit's field: a set value as the body carries it, a cleared one as
// `cleared`, one left as it is not at all.
template <typename T, typename ToJson>
void putEdit(QJsonObject &body, const char *key, const FieldEdit<T> &edit, ToJson toJson,
             const QJsonValue &cleared = QJsonValue::Null)
{
    // An edit that is neither set nor cleared adds no key. The difference between an absent key
    // and a null one must survive here, because the same body is sent to the server and written
    // over the cached row.
    if (edit.isSet())
        body.insert(QLatin1String(key), toJson(edit.value()));
    else if (edit.isCleared())
        body.insert(QLatin1String(key), cleared);
}

// For fields that can be changed but not cleared: without a value the key is left out, and there
// is no way to send null.
template <typename T>
void putGiven(QJsonObject &body, const char *key, const std::optional<T> &value)
{
    if (value)
        body.insert(QLatin1String(key), *value);
}

// The body of an edit: the given fields in request order. A cleared list is
// an empty list, so readers never meet null.
QJsonObject changesBody(const TaskChanges &changes)
{
    const auto value = [](const auto &v) { return QJsonValue(v); };
    // A set but invalid date ends up as null in the body, the same as a cleared one.
    const auto day = [](const QDateTime &date) { return dateOrNull(date); };
    QJsonObject body;
    putGiven(body, "title", changes.title);
    putEdit(body, "description", changes.description, value);
    putEdit(body, "status", changes.status, value);
    putEdit(body, "priority", changes.priority, value);
    putEdit(body, "importance", changes.importance, value);
    putEdit(body, "urgency", changes.urgency, value);
    putEdit(body, "person_id", changes.personId, value);
    putEdit(
        body, "person_ids", changes.personIds,
        [](const QStringList &ids) { return QJsonValue(QJsonArray::fromStringList(ids)); }, QJsonArray());
    putEdit(body, "budget_amount", changes.budgetAmount, value);
    putEdit(body, "start_date", changes.startDate, day);
    putEdit(body, "end_date", changes.endDate, day);
    putGiven(body, "is_all_day", changes.isAllDay);
    putEdit(body, "reminder", changes.reminder, reminderObject);
    putEdit(body, "is_recurring", changes.isRecurring, value);
    putEdit(body, "recurrence_pattern", changes.recurrencePattern, value);
    putGiven(body, "recurrence_interval", changes.recurrenceInterval);
    putGiven(body, "calendar_type", changes.calendarType);
    putEdit(body, "lunar_month", changes.lunarMonth, value);
    putEdit(body, "lunar_day", changes.lunarDay, value);
    putEdit(body, "notes", changes.notes, value);
    return body;
}

}  // namespace

// Turns a whole task into an edit, for a form that is saved over an existing task. Title, all-day
// state, interval and calendar are always set, the last two with the defaults a new task gets, so
// changesBody carries these four every time.
TaskChanges TaskChanges::replacing(const NewTask &task)
{
    TaskChanges changes;
    changes.title = task.title;
    changes.description = FieldEdit<QString>::fromOptional(task.description);
    changes.status = FieldEdit<QString>::fromOptional(task.status);
    changes.priority = FieldEdit<QString>::fromOptional(task.priority);
    changes.importance = FieldEdit<QString>::fromOptional(task.importance);
    changes.urgency = FieldEdit<QString>::fromOptional(task.urgency);
    changes.personId = FieldEdit<QString>::fromOptional(task.personId);
    changes.personIds = FieldEdit<QStringList>::fromOptional(task.personIds);
    changes.budgetAmount = FieldEdit<double>::fromOptional(task.budgetAmount);
    // The dates are assigned only when the task has them; without one the edit keeps its
    // default-constructed state instead of going through fromOptional.
    if (task.startDate)
        changes.startDate = *task.startDate;
    if (task.endDate)
        changes.endDate = *task.endDate;
    changes.isAllDay = true;
    changes.reminder = FieldEdit<TaskReminderSetting>::fromOptional(task.reminder);
    changes.isRecurring = FieldEdit<bool>::fromOptional(task.isRecurring);
    changes.recurrencePattern = FieldEdit<QString>::fromOptional(task.recurrencePattern);
    changes.recurrenceInterval = task.recurrenceInterval.value_or(kDefaultInterval);
    changes.calendarType = task.calendarType.value_or(kDefaultCalendar);
    changes.lunarMonth = FieldEdit<int>::fromOptional(task.lunarMonth);
    changes.lunarDay = FieldEdit<int>::fromOptional(task.lunarDay);
    changes.notes = FieldEdit<QString>::fromOptional(task.notes);
    return changes;
}

// The token is passed on only when hasToken() holds; otherwise headersFor is asked for the headers
// of a request without one.
HttpHeaders TaskService::headers() const
{
    return ApiClient::headersFor(hasToken() ? token() : std::nullopt);
}

// Takes the calendar day in the date's own time zone, without converting: 23:30 UTC on 7 March
// 2026 gives "2026-03-07" even where the local day is already the 8th. Nothing comes back for an
// absent or invalid date.
std::optional<QString> TaskService::fmtDate(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    const QDate day = date->date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// The one description of a cached read, shared by the batched readCachedTasks and the all-at-once
// cachedTasksOf, so both give the same tasks in the same order.
CacheQuery<Task> TaskService::cachedTasksQuery(const QString &owner) const
{
    CacheQuery<Task> query;
    // The store keeps every task: without the keys of its empty columns.
    query.rows = LocalDatabase::taskKeysQuery(owner, LocalDatabase::NullColumns::Dropped);
    // The local day is fixed when the query is made. A read that runs past midnight keeps scoring
    // against the day it began on, so one list is not ordered by two different days.
    query.rows.order = listOrder(Platform::clock().now().toLocalTime().date().startOfDay().toMSecsSinceEpoch());
    // Held by the store by the thousand: packed, the keys once for them all.
    query.packed = [](JsonModel row) {
        normalizeEnumFields(row);
        return Task(std::move(row));
    };
    return query;
}

// Not a coroutine itself: the query, and with it the day the order rests on, is made at the call,
// and the reader's own task is handed back.
QCoro::Task<CacheReadEnd> TaskService::readCachedTasks(QString owner, const QObject *receiver,
                                                       std::function<bool(QList<Task>)> take)
{
    return database().reader(LocalDatabase::ReadLane::Tasks).read(cachedTasksQuery(owner), receiver, std::move(take));
}

// No user, a failed read and an empty cache all give the same empty list; a caller that must tell
// them apart cannot do so from this result.
QCoro::Task<QList<Task>> TaskService::cachedTasksOf(std::optional<QString> owner)
{
    if (!owner)
        co_return QList<Task>();
    QCoro::Task<std::optional<QList<Task>>> reading =
        database().reader(LocalDatabase::ReadLane::Tasks).readAll(cachedTasksQuery(*owner));
    std::optional<QList<Task>> tasks = co_await reading;
    co_return QList<Task>(tasks.value_or(QList<Task>()));
}

QCoro::Task<TaskList> TaskService::fetchTasks(std::optional<QString> status, std::optional<QString> personId)
{
    // The user the read began for answers a failed request, whoever is signed in by then.
    return fetchTasksFor(Session::current().userId(), std::move(status), std::move(personId));
}

QCoro::Task<TaskList> TaskService::fetchAllTasks(std::optional<QString> status)
{
    // Taken once, before the first await: the later pages and the final overlay all use this user,
    // even if someone else signs in while pages are still arriving.
    const std::optional<QString> owner = Session::current().userId();
    const RequestScope::Owner asker = RequestScope::peek();  // the later pages are read for it too
    TaskList all = co_await fetchTasksFor(owner, status, std::nullopt, 0, PageOf::WholeList);
    // Pages are cut by position, so a task added on the server between two requests shifts the
    // rest and repeats the last one of a page on the next. The ids seen so far keep such a task
    // from showing twice.
    QSet<QString> ids;
    for (const Task &task : std::as_const(all.tasks))
        ids.insert(task.id());
    // Fullness is judged by what the server sent, not by what was kept: a page of 200 records of
    // which the cache refused 3 leaves 197 tasks, yet more pages may follow.
    qsizetype pageRecords = all.serverRecords;
    // With 437 tasks the pages come from skip 0, 200 and 400 and hold 200, 200 and 37 records; the
    // last is short and ends the loop. A first list that did not come from the server is returned
    // as it is.
    for (int skip = listPageSize;
         all.source == TaskListSource::Server && pageRecords >= listPageSize && skip < listedTasksLimit;
         skip += listPageSize) {
        auto next = RequestScope::call(
            asker, [&] { return fetchTasksFor(owner, status, std::nullopt, skip, PageOf::WholeList); });
        TaskList page = co_await std::move(next);
        // The pages read so far are in the cache too: it answers for them all.
        if (page.source == TaskListSource::Cache)
            co_return page;
        // A rejected later page ends the reading but keeps the pages before it. pageRecords still
        // holds the count of the last full page, so the overlay below is told that more tasks
        // exist than are listed.
        if (page.source != TaskListSource::Server)
            break;
        bool added = false;
        for (Task &task : page.tasks) {
            const QString id = task.id();
            // Tasks without an id cannot be compared, so they are not treated as duplicates.
            if (!id.isEmpty() && ids.contains(id))
                continue;
            ids.insert(id);
            all.tasks.append(std::move(task));
            added = true;
        }
        // A server that does not page answers every page with the first: the list is whole.
        pageRecords = added ? page.serverRecords : 0;
    }
    // Laid once over the joined pages, as if they were a single first page (skip 0). The count of
    // the last page read tells the overlay whether the list was cut short: 37 means it is
    // complete, 200 that more may follow.
    if (all.source == TaskListSource::Server) {
        QCoro::Task<QList<Task>> laying = PendingRows::layOver(database(), owner, std::move(all.tasks),
                                                               pendingOverlay(status, std::nullopt, pageRecords, 0));
        all.tasks = co_await laying;
    }
    co_return all;
}

QCoro::Task<QList<Task>> TaskService::getTasksOf(QString personId)
{
    // Passing no owner makes the cache fallback empty; the user's cached tasks would come
    // unfiltered and pass for this person's. A server reply is still stored and overlaid for the
    // signed-in user, whom fetchTasksFor reads for itself.
    TaskList list = co_await fetchTasksFor(std::nullopt, std::nullopt, std::move(personId));
    co_return std::move(list.tasks);
}

// A page that is read, decoded and kept returns as Server, and a decoded reply with an error
// status as Rejected. Without a token, after an exception, or when keptList finds no list in the
// reply, the result has source Cache instead.
QCoro::Task<TaskList> TaskService::fetchTasksFor(std::optional<QString> owner, std::optional<QString> status,
                                                 std::optional<QString> personId, int skip, PageOf use)
{
    // Whose saved and unpushed tasks the server's list shows, read as the request goes.
    const std::optional<QString> reader = Session::current().userId();
    if (hasToken()) {
        // Empty filters travel as bare keys.
        const auto valueOf = [](const std::optional<QString> &v) { return v && !v->isEmpty() ? *v : QString(); };
        const QList<QueryItem> query{
            {QStringLiteral("status"), valueOf(status)},      {QStringLiteral("priority"), QString()},
            {QStringLiteral("person_id"), valueOf(personId)}, {QStringLiteral("start_date"), QString()},
            {QStringLiteral("end_date"), QString()},          {QStringLiteral("skip"), QString::number(skip)},
            {QStringLiteral("limit"), QString::number(listPageSize)},
        };
        // Still empty after the try block when the request threw or keptList gave nothing; both
        // lead to the cache below.
        std::optional<TaskList> fromServer;
        try {
            const HttpRequest request{
                .url = ApiClient::url("/tasks/", query), .headers = headers(), .maxBodyBytes = ReplyLimit::list};
            const HttpResponse response = co_await HttpClient::send(request);
            const QJsonArray items = ApiClient::decodeRecords(response);
            TaskList list;
            list.source = ApiClient::isSuccess(response.status) ? TaskListSource::Server : TaskListSource::Rejected;
            list.serverRecords = items.size();
            list.tasks.reserve(items.size());
            for (const QJsonValue &item : items) {
                // One malformed record discards the whole reply rather than showing a list with a
                // silent gap; the handler below logs it and the cache answers.
                if (!item.isObject())
                    throw FormatError(QStringLiteral("a task is not an object"));
                list.tasks.append(taskFrom(item.toObject()));
            }
            if (list.source == TaskListSource::Server) {
                std::optional<PendingRows::Overlay<Task>> overlay;
                // The overlay gets the raw record count, before keptList drops anything, so a full
                // page still counts as full.
                if (use == PageOf::ItsOwn)
                    overlay = pendingOverlay(status, personId, items.size(), skip);
                QCoro::Task<std::optional<TaskList>> keeping =
                    keptList(std::move(list), response, reader, std::move(overlay));
                fromServer = co_await keeping;
            } else {
                fromServer = std::move(list);
            }
        } catch (const CancelledError &) {
            throw;  // nobody is left to show the cache to
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("TaskService.fetchTasks network error: ")
                    + QString::fromUtf8(e.what());
        }
        if (fromServer)
            co_return std::move(*fromServer);
    }
    TaskList cached;
    cached.source = TaskListSource::Cache;
    // For a page of a whole list the tasks stay empty and the source alone tells the caller to
    // read the cache itself, which spares building a large list that would be thrown away.
    if (use == PageOf::ItsOwn) {
        QCoro::Task<QList<Task>> reading = cachedTasksOf(owner);
        cached.tasks = co_await reading;
    }
    co_return cached;
}

// Stores the page first, then drops the tasks the cache did not keep, then lays the pending rows
// over what is left. In this order `kept` is given just the reply's own tasks, and the rows saved
// here are added afterwards.
QCoro::Task<std::optional<TaskList>> TaskService::keptList(TaskList list, HttpResponse response,
                                                           std::optional<QString> reader,
                                                           std::optional<PendingRows::Overlay<Task>> overlay)
{
    static const QString operation = QStringLiteral("TaskService.fetchTasks");
    // An empty page has nothing to store, so it skips the cache and its list check, but pending
    // rows can still be laid over it: a task made offline shows even when the server has none.
    if (!list.tasks.isEmpty()) {
        // Written from the reply's own text, normalised as the tasks above.
        const QByteArray owner = reader.value_or(QString()).toUtf8();
        LocalDatabase::JsonRecords records{response.body, ApiClient::listKeyOf(response.body), enumFieldKeys()};
        records.owner = owner;
        const ListReplyCache cached = ListReplyCache::write(database(), kTable, records, operation);
        // No list at all, as opposed to an empty one: fetchTasksFor then answers from the cache.
        if (!cached.isList)
            co_return std::nullopt;
        list.tasks = cached.kept(std::move(list.tasks), operation);
    }
    if (overlay) {
        QCoro::Task<QList<Task>> laying = PendingRows::layOver(database(), reader, std::move(list.tasks), *overlay);
        list.tasks = co_await laying;
    }
    co_return std::optional<TaskList>(std::move(list));
}

PendingRows::Overlay<Task> TaskService::pendingOverlay(const std::optional<QString> &status,
                                                       const std::optional<QString> &personId, qsizetype served,
                                                       int skip)
{
    // The newest first, as the server lists them and as a task made here is.
    const auto newer = [](const Task &a, const Task &b) {
        return a.createdAt().value_or(QDateTime()) > b.createdAt().value_or(QDateTime());
    };
    // The server's filters: the status as written, a person among those linked.
    const QString wantedStatus = status.value_or(QString());
    const QString wantedPerson = personId.value_or(QString());
    const auto asked = [wantedStatus, wantedPerson](const Task &task) {
        // An empty filter lets every task through, matching the bare keys sent to the server. Case
        // is ignored, so "Done" asked for matches a stored "done".
        if (!wantedStatus.isEmpty() && jStr(task.value("status")).compare(wantedStatus, Qt::CaseInsensitive) != 0)
            return false;
        return wantedPerson.isEmpty() || linkedPersonIds(task).contains(wantedPerson);
    };
    // With a page size of 200, 200 served tasks mean that more pages may follow and 199 that this
    // was the last one.
    return {.table = kTable,
            .fromRow = taskFrom,
            .before = newer,
            .matches = asked,
            .firstPage = skip == 0,
            .morePages = served >= listPageSize,
            // As the store keeps cached tasks: without the keys of their empty columns.
            .nulls = LocalDatabase::NullColumns::Dropped};
}

// Passes each record in the quadrants through Task and back, so callers get the same record form
// as from the other methods. There is no cached answer, and exceptions are not caught here.
QCoro::Task<QJsonValue> TaskService::getQuadrants()
{
    const HttpRequest request{
        .url = ApiClient::url("/tasks/quadrants"), .headers = headers(), .maxBodyBytes = ReplyLimit::list};
    const HttpResponse response = co_await HttpClient::send(request);
    QJsonValue reply = ApiClient::decode(response);
    // A reply of another shape is handed back as decoded, leaving the caller to deal with it.
    if (!reply.isObject() || !reply.toObject().value(QStringLiteral("quadrants")).isObject())
        co_return reply;
    // QJsonObject copies on toObject(), so changes have to be written back at each level: the
    // records into their entry, the entry into the quadrants, the quadrants into the root. Leaving
    // out one step would return the reply unchanged.
    QJsonObject root = reply.toObject();
    QJsonObject quadrants = root.value(QStringLiteral("quadrants")).toObject();
    for (auto it = quadrants.begin(); it != quadrants.end(); ++it) {
        if (!it.value().isObject())
            continue;
        QJsonObject entry = it.value().toObject();
        const QJsonValue tasks = entry.value(QStringLiteral("tasks"));
        if (!tasks.isArray())
            continue;
        QJsonArray records;
        for (const QJsonValue &task : tasks.toArray())
            records.append(Task(JsonModel::asMap(task)).toJson());
        entry.insert(QStringLiteral("tasks"), records);
        it.value() = entry;
    }
    root.insert(QStringLiteral("quadrants"), quadrants);
    co_return QJsonValue(root);
}

// With a token the server is asked first and its reply decides the result; the record made here is
// stored only when that request throws or there is no token. The id a caller gets back is
// therefore the server's in the first case and one made here in the second.
QCoro::Task<QJsonValue> TaskService::createTask(NewTask task)
{
    // A row without its owner would show to no one and push for no one.
    const std::optional<QString> owner = Session::current().userId();
    if (!owner)
        throw NotSignedInError(QStringLiteral("no signed-in user to create the task for"));
    const QString userId = *owner;
    QJsonObject body = newTaskBody(task);

    // The client-made record exists before any request, for the offline path.
    QJsonObject local = localNewTask(body, userId);

    if (hasToken()) {
        // Empty means that sending or decoding threw. A decoded null still counts as an answer, so
        // an empty body does not make a second, local copy of a task the server has taken.
        std::optional<QJsonValue> accepted;
        try {
            const HttpResponse response =
                co_await HttpClient::send("POST", ApiClient::url("/tasks/"), headers(), ApiClient::jsonBody(body));
            accepted = ApiClient::decode(response);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("TaskService.createTask network error: ")
                    + QString::fromUtf8(e.what());
        }
        if (accepted) {
            // Without an id the reply cannot be stored as a row; it is still returned, because the
            // server did answer.
            if (accepted->isObject() && accepted->toObject().contains(QStringLiteral("id"))) {
                QJsonObject cached = accepted->toObject();
                cached.insert(QStringLiteral("user_id"), userId);
                cached.insert(QStringLiteral("locally_updated"), 1);
                const auto cache = [&] { database().cacheTasks({cached}); };
                try {
                    co_await retryWhileLocked(cache);
                } catch (const std::exception &) {
                    // The server holds the task; the next pull brings it into the cache.
                }
            }
            if (accepted->isObject())
                co_return QJsonValue(Task(accepted->toObject()).toJson());
            co_return *accepted;
        }
    }
    const auto cache = [&] { database().cacheTasks({local}); };
    // No handler here: this write is the only record of the task, so a failure must reach the
    // caller.
    co_await retryWhileLocked(cache);
    co_return QJsonValue(local);
}

// Tries the small update first and builds a whole row only when that fails for a reason other than
// a lock. A lock error is passed on so that retryWhileLocked can run the same small update again.
void TaskService::writeLocally(const QString &id, const QJsonObject &fields, const std::optional<QJsonObject> &base)
{
    try {
        database().updateRecordLocally(kTable, id, fields);
        return;
    } catch (const DatabaseError &error) {
        // A task missing from the cache cannot be inserted from a few fields
        // (user_id and title are required): write it whole when we know it.
        if (!base || error.isLocked())
            throw;
    }
    // The edited fields win over the base: title "A" in the base and "B" in the fields store "B",
    // while the owner and other untouched values come from the base.
    QJsonObject row = *base;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        row.insert(it.key(), it.value());
    // Set after the merge, so the row is stored under the id that was asked for, whatever the base
    // carries.
    row.insert(QStringLiteral("id"), id);
    // A missing or null state becomes active; an explicit 0 in the base is kept, so an inactive
    // task is not revived by an edit.
    if (!row.contains(QStringLiteral("is_active")) || row.value(QStringLiteral("is_active")).isNull())
        row.insert(QStringLiteral("is_active"), 1);
    database().updateRecordLocally(kTable, id, row);
}

QCoro::Task<QJsonValue> TaskService::updateTask(QString id, TaskChanges changes, std::optional<QJsonObject> knownRecord)
{
    // Built once and used for both the request and the cache write, so both receive the same
    // changes.
    const QJsonObject fields = changesBody(changes);

    if (hasToken()) {
        std::optional<QJsonValue> accepted;
        try {
            const HttpResponse response = co_await HttpClient::send(
                "PUT", ApiClient::url("/tasks/" + ApiClient::segment(id)), headers(), ApiClient::jsonBody(fields));
            accepted = ApiClient::decode(response);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("TaskService.updateTask network error: ")
                    + QString::fromUtf8(e.what());
        }
        if (accepted) {
            if (!accepted->isObject())
                co_return *accepted;
            const QJsonObject record = accepted->toObject();
            // The base matters only if the cache lacks the task, and a new row needs its owner. A
            // reply with "user_id" serves for that; otherwise the caller's record does, and the
            // bare reply is the last resort.
            const QJsonObject base = record.contains(QStringLiteral("user_id")) ? record : knownRecord.value_or(record);
            const auto write = [&] { writeLocally(id, fields, base); };
            try {
                co_await retryWhileLocked(write);
            } catch (const std::exception &e) {
                // The server took the change; the next pull brings it into the cache.
                qWarning().noquote() << QStringLiteral("TaskService.updateTask cache error: ")
                        + QString::fromUtf8(e.what());
            }
            co_return QJsonValue(Task(record).toJson());
        }
    }

    // Here the base is just what the caller knows. Without it, a task missing from the cache
    // cannot be written and the error goes to the caller.
    const auto write = [&] { writeLocally(id, fields, knownRecord); };
    co_await retryWhileLocked(write);
    // Holds the id and the changed fields, not the whole task: a caller that needs the rest must
    // merge this into the record it has.
    QJsonObject result{{QStringLiteral("id"), id}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        result.insert(it.key(), it.value());
    co_return QJsonValue(result);
}

QCoro::Task<QJsonValue> TaskService::deleteTask(QString id)
{
    if (hasToken()) {
        std::optional<QJsonValue> accepted;
        try {
            const HttpResponse response =
                co_await HttpClient::send("DELETE", ApiClient::url("/tasks/" + ApiClient::segment(id)), headers());
            accepted = ApiClient::decode(response);
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("TaskService.deleteTask network error: ")
                    + QString::fromUtf8(e.what());
        }
        if (accepted) {
            // Gone on the server: the cached row goes inactive and needs no push.
            const auto drop = [&] {
                // The order matters: the mark flags the row for a push, and clearing the flag
                // afterwards keeps the sync from sending a delete the server has already done.
                // Both calls sit in one lambda, so a lock on the second repeats the pair.
                database().markRecordSyncNeeded(kTable, id, QStringLiteral("delete"));
                database().clearRecordUpdated(kTable, id);
            };
            try {
                co_await retryWhileLocked(drop);
            } catch (const std::exception &e) {
                qWarning().noquote() << QStringLiteral("TaskService.deleteTask cache error: ")
                        + QString::fromUtf8(e.what());
            }
            co_return *accepted;
        }
    }
    // A task the cache never held leaves nothing for the sync to push: a failure.
    const auto mark = [&] { return database().markRecordSyncNeeded(kTable, id, QStringLiteral("delete")); };
    // The result tells whether a row was marked. Returning normally without one would report a
    // delete that no later push could carry out.
    const bool marked = co_await retryWhileLocked(mark);
    if (!marked)
        throw DatabaseError(QStringLiteral("task %1 is not in the cache").arg(id));
    co_return QJsonValue(
        QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("status"), QStringLiteral("deleted_locally")}});
}

// Has no offline form, since the server works out the next occurrence. Nothing is written to the
// cache here; the new task gets there with a later list read or pull.
QCoro::Task<QJsonValue> TaskService::repeatTask(QString id)
{
    const HttpResponse response =
        co_await HttpClient::send("POST", ApiClient::url("/tasks/" + ApiClient::segment(id) + "/repeat"), headers());
    co_return ApiClient::decode(response);
}

// Builds its own headers and sends the request with or without a token. The three numbers go out
// as given, without a range check, so judging an impossible lunar date is left to the server.
QCoro::Task<QJsonValue> TaskService::lunarToSolar(int year, int month, int day)
{
    const std::optional<QString> bearer = token();
    const QList<QueryItem> query{{QStringLiteral("year"), QString::number(year)},
                                 {QStringLiteral("month"), QString::number(month)},
                                 {QStringLiteral("day"), QString::number(day)}};
    HttpHeaders headers{{"Content-Type", "application/json"}};
    if (bearer)
        headers.append({"Authorization", "Bearer " + bearer->toUtf8()});
    const HttpResponse response =
        co_await HttpClient::send("GET", ApiClient::url("/tasks/lunar-to-solar", query), headers);
    co_return ApiClient::decode(response);
}
