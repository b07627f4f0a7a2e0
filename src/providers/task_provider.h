#pragma once

#include "models/lunar_conversion.h"
#include "models/task.h"
#include "models/task_list_index.h"
#include "models/task_quadrants.h"
#include "providers/held_tasks.h"
#include "services/shared_read.h"
#include "services/task_values.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

class TaskService;

// The signed-in user's tasks as the screens show them. Operations never throw:
// they report through their result, `isOffline()` and `error()`.
//
// Reminder scheduling: after every operation the store emits
// remindersSourceChanged(tasks) so the reminder services can rebuild their
// schedule, but only while the list came from the server by an unfiltered
// load. A status-filtered list or one read from the cache carries no
// "next_reminder_at" for the other tasks, so the schedule is left as it is.
// Requests carry the signed-in session's token (Session).
class TaskProvider : public QObject {
    Q_OBJECT
public:
    explicit TaskProvider(TaskService &service, QObject *parent = nullptr);

    const QList<Task> &tasks() const { return _held.list(); }

    // A whole read of the cache over the list on show, compared with it: the
    // read's tasks, sharing the records on show where equal; the places that
    // changed when every task kept its place, else the read's indexOf() table,
    // with the move when the read holds the same tasks, one moved (a tick the
    // cache orders elsewhere).
    struct Moved {
        qsizetype from = 0;
        qsizetype to = 0;
        QList<qsizetype> changed;  // places after the move
    };
    struct ReadAgain {
        QList<Task> tasks;
        std::optional<QList<qsizetype>> changed;
        std::optional<Moved> moved;
        QHash<QString, qsizetype> places;
    };
    bool isLoading() const { return _isLoading; }
    bool isOffline() const { return _isOffline; }
    // Raised by one for every task added in this run; never lowered.
    int dataVersion() const { return _held.additions(); }
    // The user text of the last failed operation; none after a success.
    const std::optional<QString> &error() const { return _error; }

    // Empties the store for the next user (at sign-out): replies still on their
    // way, reads and additions alike, are dropped.
    void clear();
    // Replaces the list with the user's tasks (of one status when given). A
    // load overtaken by a newer one drops its result.
    QCoro::Task<void> loadTasks(std::optional<QString> status = std::nullopt);
    // Creates a task and puts it first. True when the task was created (on
    // the server or, offline, in the cache).
    QCoro::Task<bool> addTask(NewTask task);
    // Changes a task and lays the result over its entry. `status`, when given,
    // is the new status. True when the change was taken (server or cache).
    QCoro::Task<bool> updateTask(QString id, std::optional<QString> status, TaskChanges changes = {});
    // Deletes a task and removes it from the list. True when it was deleted
    // (server or cache).
    QCoro::Task<bool> deleteTask(QString id);

    // What a task list read of each task, handed over when it closes, so that
    // the next one starts from it: reading thousands of tasks costs more than
    // showing them. Taken whole; empty when no list closed since. `current`:
    // the list had read every change; it stays so while the tasks do not change.
    struct KeptIndex {
        TaskListIndex index;
        bool current = false;
    };
    void keepListIndex(TaskListIndex index, bool current)
    {
        _listsHoldingIndex = std::max(0, _listsHoldingIndex - 1);
        _keptIndex = std::move(index);
        _keptIndexAt = current ? std::optional(_held.changes()) : std::nullopt;
    }
    KeptIndex takeListIndex()
    {
        ++_listsHoldingIndex;
        const bool current = std::exchange(_keptIndexAt, std::nullopt) == _held.changes();
        return {std::exchange(_keptIndex, {}), current};
    }
    // An index read ahead (off the UI thread) would serve the next open: no
    // list holds it and the one kept is not current.
    bool wantsListIndex() const { return _listsHoldingIndex == 0 && _keptIndexAt != _held.changes(); }
    // Raised by every change of the list: an index read of it as of a count
    // is current while the count stays.
    quint64 listChanges() const { return _held.changes(); }
    // An index read ahead of the list as of `changes`: kept, current, when the
    // list has not changed since and one is still wanted.
    void offerListIndex(TaskListIndex index, quint64 changes)
    {
        if (changes != _held.changes() || !wantsListIndex())
            return;
        _keptIndex = std::move(index);
        _keptIndexAt = changes;
    }

    // Requests that leave the list as it is.
    // The tasks linked to one person, as the service reads them (never fails).
    QCoro::Task<QList<Task>> fetchTasksOf(QString personId);
    // The server's quadrant view; none for a reply that is not one. Every
    // failure reaches the caller.
    QCoro::Task<std::optional<TaskQuadrants>> fetchQuadrants();
    // The server makes the next occurrence of a recurring task and answers
    // with it. Failures reach the caller.
    QCoro::Task<Task> repeatTask(QString id);
    // This solar day of a lunar date; none for a reply that is not a
    // conversion. Failures reach the caller.
    QCoro::Task<std::optional<LunarConversion>> lunarToSolar(int year, int month, int day);

    static inline const QString addFailedText = QStringLiteral("添加失败，请稍后重试");
    static inline const QString updateFailedText = QStringLiteral("更新失败，请稍后重试");
    static inline const QString deleteFailedText = QStringLiteral("删除失败，请稍后重试");
    static inline const QString loadFailedText = QStringLiteral("加载失败，请稍后重试");

Q_SIGNALS:
    void changed();
    // Finer than changed(), and sent before it, for views that keep what they
    // read of each task: the records at `places` were replaced, every other
    // task kept its record and its place.
    void tasksReplaced(const QList<qsizetype> &places);
    // One task went from place `from` to `to`, the ones between each a place
    // toward `from`; the records at `places` (after the move) were replaced,
    // every other task kept its record.
    void taskMoved(qsizetype from, qsizetype to, const QList<qsizetype> &places);
    // The list was laid out anew (loaded, a task added or removed).
    void listReplaced();
    // Tasks came at the end of the list, from place `first` on (a cached list
    // shows as its batches come); every other task kept its record and place.
    void tasksAppended(qsizetype first);
    // The tasks whose "next_reminder_at" the reminder services schedule from.
    void remindersSourceChanged(const QList<Task> &tasks);
    // A read of the cached tasks ended (the loads that waited for it end).
    void cacheReadEnded(QPrivateSignal);

private:
    void begin();
    void finish();
    // The list a load gives, replacing the one before.
    // `places`: indexOf()'s table of `tasks`, when read already.
    void _takeList(QList<Task> tasks, const std::optional<QString> &userId, TaskListSource source, bool filtered,
                   std::optional<QHash<QString, qsizetype>> places = std::nullopt);
    // The cache stands in for the server: the user's cached tasks, shown as
    // their batches come, or the ones read before while the cache is unchanged.
    QCoro::Task<void> _loadCached(std::optional<QString> userId, quint64 sequence);
    void _takeBatch(QList<Task> batch, bool first, const std::optional<QString> &userId);
    // A cached list read again over the same tasks: the records at `places` differ.
    void _takeChanged(QList<Task> read, const QList<qsizetype> &places);
    // The same, one task moved: `places`, the read's indexOf() table.
    void _takeMoved(QList<Task> read, const Moved &moved, QHash<QString, qsizetype> places);
    void _rescheduleNotifications();
    // indexOf()'s table of the list as it stands, read off this thread.
    void _learnPlacesAside();
    void fail(const std::exception_ptr &error, const QString &fallback);
    qsizetype indexOf(const QString &id) const;

    TaskService &_service;
    // The tasks, and what is read from them; every change of them goes there.
    HeldTasks _held;
    bool _isLoading = false;
    bool _isOffline = false;
    std::optional<QString> _error;
    std::optional<QString> _userId;  // of the last load
    bool _listCarriesReminders = false;
    quint64 _loadSequence = 0;
    // The screens waiting on the list's loads.
    SharedRead _listRead;
    // Raised by clear(): an addition answered after it belongs to the user before.
    quint64 _clears = 0;
    TaskListIndex _keptIndex;
    // The count of changes of the tasks it had read every one of, when it had.
    std::optional<quint64> _keptIndexAt;
    // Open lists that took the index and have not handed it back.
    int _listsHoldingIndex = 0;
    // The last whole read of the cache: the cache's tasks of that user for as
    // long as the table has taken no write since, read once for every open.
    struct CachedTasks {
        QString userId;
        quint64 writes = 0;
        QList<Task> tasks;
    };
    std::optional<CachedTasks> _cached;
    // The read of the cache under way, and the load it gives the list to.
    struct ReadUnderWay {
        QString userId;
        quint64 writes = 0;
        quint64 sequence = 0;
        bool started = false;  // its first batch came
        // It replaces a list on show once, whole: the batches wait in `held`.
        bool whole = false;
        QList<Task> held;
    };
    std::shared_ptr<ReadUnderWay> _reading;
};
