#pragma once

#include "models/task.h"
#include "services/cache_reader.h"
#include "services/http_client.h"
#include "services/pending_rows.h"
#include "services/session.h"
#include "services/task_values.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LocalDatabase;

// Task requests, with the local task cache kept in step. Creates, updates and
// deletes that cannot reach the server are made in the cache and flagged for
// the next push. Requests carry the signed-in session's token; the cache is
// read and written for the session's user.
class TaskService {
public:
    explicit TaskService(LocalDatabase &database) : _database(database) {}
    TaskService(const TaskService &) = delete;
    TaskService &operator=(const TaskService &) = delete;

    LocalDatabase &database() const { return _database; }

    // The user's tasks; never fails. A reply that cannot be had or a rejection
    // falls back to the user's cached tasks (no filter applied); 401 gives [].
    // A server list shows what the user saved here and has not pushed over
    // the server's tasks (services/pending_rows.h).
    // The list says where it came from. A server list is cached from
    // the reply's text; a task the cache cannot keep (without an id or a
    // title) is left out of the list too (ListReplyCache), and a reply the
    // cache cannot read as a list is answered from the cache.
    QCoro::Task<TaskList> fetchTasks(std::optional<QString> status = std::nullopt,
                                     std::optional<QString> personId = std::nullopt);
    // Every task of the user, as fetchTasks reads one page, paging on while
    // the pages are full (at most listedTasksLimit tasks). When a later page
    // cannot be had, the cache's list stands for the whole. A list the cache
    // stands in for comes without its tasks (source Cache): the caller reads
    // them as they come (readCachedTasks).
    QCoro::Task<TaskList> fetchAllTasks(std::optional<QString> status = std::nullopt);

    // The cached tasks of `owner`, the user a read began for, in the order the
    // task list shows them today (TaskListIndex: the most urgent first; among
    // equals by end date), read on the cache's reader and built there, and
    // handed to `take` batch by batch (CacheReader::read).
    QCoro::Task<CacheReadEnd> readCachedTasks(QString owner, const QObject *receiver,
                                              std::function<bool(QList<Task>)> take);

    // The most tasks one list read asks for at a time (its "limit").
    static constexpr int listPageSize = 200;
    // The bound a pull has on one table (SyncManager::defaultPullLimits).
    static constexpr int listedTasksLimit = 100000;
    // The tasks linked to one person as the server lists them; [] when it
    // cannot answer (the cache cannot filter by person).
    QCoro::Task<QList<Task>> getTasksOf(QString personId);

    // The signed-in user's cached tasks, all at once, as readCachedTasks reads
    // them; [] without a user or when the cache cannot be read.
    QCoro::Task<QList<Task>> cachedTasks() { return cachedTasksOf(Session::current().userId()); }

    // The decoded "/tasks/quadrants" reply; every failure reaches the caller.
    // Each quadrant object's "tasks" list holds task records (Task(object)).
    QCoro::Task<QJsonValue> getQuadrants();

    // The created task record (an object), or the decoded reply when it is
    // not one (null for an empty body). Without a token or when the request
    // fails, the task is made in the cache; only that write can throw, and
    // with no one signed in it throws NotSignedInError and keeps nothing.
    QCoro::Task<QJsonValue> createTask(NewTask task);

    // The updated task record, or the decoded reply when it is not an object.
    // Offline the result is {"id", <sent fields>}. `knownRecord` is what the
    // caller holds of the task (with user_id and title): it fills the cached
    // row when the task is not in the cache. Throws when the offline write fails.
    QCoro::Task<QJsonValue> updateTask(QString id, TaskChanges changes,
                                       std::optional<QJsonObject> knownRecord = std::nullopt);

    // The decoded reply, or {"id", "status": "deleted_locally"} when the
    // delete was made in the cache. Throws when that write fails or the cache
    // does not hold the task.
    QCoro::Task<QJsonValue> deleteTask(QString id);

    // The server makes the next occurrence of a recurring task. Failures reach the caller.
    QCoro::Task<QJsonValue> repeatTask(QString id);

    // This solar date of a lunar date (the reply's "solar_date"). Failures reach the caller.
    QCoro::Task<QJsonValue> lunarToSolar(int year, int month, int day);

    HttpHeaders headers() const;
    // "2026-03-07"; the year unpadded ("987-11-12").
    static std::optional<QString> fmtDate(const std::optional<QDateTime> &date);

private:
    // The signed-in session's token.
    static const std::optional<QString> &token() { return Session::current().token(); }

    // Writes the fields into the cached row and flags it. A task missing from
    // the cache gets a whole row from `base` overlaid with the fields. Throws
    // when neither write works.
    void writeLocally(const QString &id, const QJsonObject &fields, const std::optional<QJsonObject> &base);
    static bool hasToken() { return Session::current().hasToken(); }
    QCoro::Task<QList<Task>> cachedTasksOf(std::optional<QString> owner);
    CacheQuery<Task> cachedTasksQuery(const QString &owner) const;
    // A page read alone falls back to the cached tasks of `owner` (none without
    // one) and comes with the rows saved here that wait for a push. A page of a
    // whole list comes with neither: fetchAllTasks lays those over the whole
    // (a row between two pages belongs to neither alone) and leaves the cache
    // to its caller.
    enum class PageOf { ItsOwn, WholeList };
    // The page of listPageSize tasks from `skip` on.
    QCoro::Task<TaskList> fetchTasksFor(std::optional<QString> owner, std::optional<QString> status,
                                        std::optional<QString> personId, int skip = 0, PageOf use = PageOf::ItsOwn);
    // A server list as it is shown: cached task by task, without what the cache
    // cannot keep, under what `reader` saved and has not pushed (when there is
    // an overlay); none when the cache cannot read the reply as a list.
    QCoro::Task<std::optional<TaskList>> keptList(TaskList list, HttpResponse response, std::optional<QString> reader,
                                                  std::optional<PendingRows::Overlay<Task>> overlay);
    // How a page asked with these filters from `skip` on meets the tasks saved
    // here; `served` is how many tasks the server gave.
    static PendingRows::Overlay<Task> pendingOverlay(const std::optional<QString> &status,
                                                     const std::optional<QString> &personId, qsizetype served,
                                                     int skip);

    LocalDatabase &_database;
};
