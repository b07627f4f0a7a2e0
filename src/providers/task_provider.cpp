#include "providers/task_provider.h"

#include "services/local_database.h"
#include "services/server_reachability.h"
#include "services/session.h"
#include "services/shared_read.h"
#include "services/task_service.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "utils/json/exceptions.h"
#include "utils/signal_or_destroyed.h"
#include "utils/work_under_way.h"

#include <QCoro/QCoroFuture>
#include <QJsonValue>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <algorithm>

namespace {

// The move that makes `shown` the read when every task of it stood
// elsewhere: one task went from one end of their run to the other. `displaced`
// holds (place in the read, place shown) by place in the read.
std::optional<std::pair<qsizetype, qsizetype>> moveOf(const QList<std::pair<qsizetype, qsizetype>> &displaced)
{
    if (displaced.size() < 2)
        return std::nullopt;
    const qsizetype low = displaced.constFirst().first;
    const qsizetype high = displaced.constLast().first;
    if (high - low + 1 != displaced.size())
        return std::nullopt;
    const auto cameFrom = [&](qsizetype k) { return displaced[k].second - displaced[k].first; };
    const qsizetype last = displaced.size() - 1;
    bool down = displaced[last].second == low;
    bool up = displaced[0].second == high;
    for (qsizetype k = 0; k < displaced.size() && (down || up); ++k) {
        down = down && (k == last || cameFrom(k) == 1);
        up = up && (k == 0 || cameFrom(k) == -1);
    }
    if (down)
        return std::pair(low, high);
    if (up)
        return std::pair(high, low);
    return std::nullopt;
}

// A cached list read again over the one on show. Run on a worker: comparing
// thousands of records costs more than a frame.
TaskProvider::ReadAgain compareReadAgain(const QList<Task> &shown, QList<Task> read)
{
    // Past this many changed records the list is as good as new.
    constexpr qsizetype kMostInPlace = 1024;
    // Places counted from the last task, as the store's own table counts them.
    const QHash<QString, qsizetype> shownAt = HeldTasks::placesOf(shown);
    QList<qsizetype> changed;
    QList<std::pair<qsizetype, qsizetype>> displaced;
    // Every task of the read stood in the list, once.
    bool sameTasks = shown.size() == read.size() && shownAt.size() == shown.size();
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QString id = read[i].id();
        const auto it = shownAt.constFind(id);
        const bool known = !id.isEmpty() && it != shownAt.cend();
        const qsizetype at = known ? shown.size() - 1 - *it : -1;
        // An unchanged task keeps the record on show: the views see it is the same.
        const bool same = known && shown[at] == read[i];
        if (same)
            read[i] = shown[at];
        if (!sameTasks)
            continue;
        sameTasks = known && changed.size() < kMostInPlace;
        if (!same)
            changed.append(i);
        if (at != i)
            displaced.append({i, at});
    }
    TaskProvider::ReadAgain again;
    const std::optional<std::pair<qsizetype, qsizetype>> move = sameTasks ? moveOf(displaced) : std::nullopt;
    if (sameTasks && displaced.isEmpty())
        again.changed = std::move(changed);
    else
        again.places = HeldTasks::placesOf(read);
    if (move)
        again.moved = TaskProvider::Moved{move->first, move->second, std::move(changed)};
    again.tasks = std::move(read);
    return again;
}

}  // namespace

TaskProvider::TaskProvider(TaskService &service, QObject *parent) : QObject(parent), _service(service) {}

void TaskProvider::begin()
{
    _isLoading = true;
    _error.reset();
    Q_EMIT changed();
}

void TaskProvider::finish()
{
    _isLoading = false;
    Q_EMIT changed();
    _rescheduleNotifications();
}

void TaskProvider::_rescheduleNotifications()
{
    if (!_listCarriesReminders)
        return;
    Q_EMIT remindersSourceChanged(_held.openTasks());
}

void TaskProvider::fail(const std::exception_ptr &error, const QString &fallback)
{
    // Only a request without an answer is an outage; a failed cache write is
    // not, unless the request it stood in for went unanswered.
    if (AppError::isUnreachable(error) || ServerReachability::lastWentUnanswered())
        _isOffline = true;
    _error = AppError::reason(error, fallback);
}

qsizetype TaskProvider::indexOf(const QString &id) const
{
    return _held.indexOf(id);
}

void TaskProvider::clear()
{
    ++_loadSequence;
    ++_clears;
    _held.clear();
    _isLoading = false;
    _isOffline = false;
    _error.reset();
    _userId.reset();
    _listCarriesReminders = false;
    _keptIndex = {};
    _cached.reset();
    _reading.reset();
    Q_EMIT listReplaced();
    Q_EMIT changed();
}

QCoro::Task<void> TaskProvider::loadTasks(std::optional<QString> status)
{
    // First: a read that a handler of changed() starts is not this one's.
    const SharedRead::Load load = _listRead.begin();
    // The user the list is read for, kept with it.
    const std::optional<QString> userId = Session::current().userId();
    const quint64 sequence = ++_loadSequence;
    const bool wasOffline = std::exchange(_isOffline, false);
    std::optional<QString> error = std::exchange(_error, std::nullopt);
    _isLoading = true;
    Q_EMIT changed();

    const bool filtered = status && !status->isEmpty();
    const QPointer<TaskProvider> self(this);
    // The service answers a failed request from the cache, which this store
    // then reads as it comes; only a read whose screens all went first ends
    // without a list. Every page: the list and its counts are of every task.
    TaskList list;
    bool cancelled = false;
    try {
        auto read = load.send([&] { return _service.fetchAllTasks(status); });
        list = co_await std::move(read);
    } catch (const CancelledError &) {
        cancelled = true;
    }
    if (!self)
        co_return;
    if (sequence != _loadSequence)
        co_return;  // a newer load owns the list now
    if (cancelled || load.abandoned()) {
        // The list stays as it was.
        _isLoading = false;
        _isOffline = wasOffline;
        _error = std::move(error);
        Q_EMIT changed();
        co_return;
    }
    if (list.source == TaskListSource::Cache) {
        QCoro::Task<void> reading = _loadCached(userId, sequence);
        co_await reading;
        co_return;
    }
    // The service has read every record already; a server list is not the
    // cache's, and a cached read under way gives it no more.
    _cached.reset();
    _reading.reset();
    _takeList(std::move(list.tasks), userId, list.source, filtered);
    finish();
}

void TaskProvider::_takeList(QList<Task> tasks, const std::optional<QString> &userId, TaskListSource source,
                             bool filtered, std::optional<QHash<QString, qsizetype>> places)
{
    // Read with the list, not at the first tick after it: that tick is on screen.
    _held.replaceAll(std::move(tasks), std::move(places));
    // A list the cache stands in for is shown as such.
    _isOffline = source == TaskListSource::Cache && userId.has_value();
    if (userId != _userId)
        _keptIndex = {};  // another user's tasks are not kept
    _userId = userId;
    _listCarriesReminders = source == TaskListSource::Server && !filtered;
    Q_EMIT listReplaced();
}

void TaskProvider::_takeBatch(QList<Task> batch, bool first, const std::optional<QString> &userId)
{
    if (first) {
        _takeList(std::move(batch), userId, TaskListSource::Cache, false);
    } else {
        const qsizetype from = _held.list().size();
        _held.append(std::move(batch));
        Q_EMIT tasksAppended(from);
    }
    Q_EMIT changed();
}

void TaskProvider::_takeChanged(QList<Task> read, const QList<qsizetype> &places)
{
    _held.replaceAt(std::move(read), places);
    _isOffline = true;
    _listCarriesReminders = false;
    if (!places.isEmpty())
        Q_EMIT tasksReplaced(places);
}

void TaskProvider::_takeMoved(QList<Task> read, const Moved &moved, QHash<QString, qsizetype> places)
{
    _held.replaceAll(std::move(read), std::move(places));
    _isOffline = true;
    _listCarriesReminders = false;
    Q_EMIT taskMoved(moved.from, moved.to, moved.changed);
}

void TaskProvider::_learnPlacesAside()
{
    // Read on a worker: thousands of ids cost more than a frame. A tick
    // before the table comes reads it here.
    const QPointer<TaskProvider> self(this);
    startDetached(
        [self, tasks = _held.list(), at = _held.changes()]() -> QCoro::Task<void> {
            const WorkUnderWay counted;
            QFuture<QHash<QString, qsizetype>> reading = QtConcurrent::run(HeldTasks::placesOf, tasks);
            QHash<QString, qsizetype> places = co_await reading;
            if (self)
                self->_held.takePlaces(std::move(places), at);
        },
        QStringLiteral("TaskProvider places"));
}

QCoro::Task<void> TaskProvider::_loadCached(std::optional<QString> userId, quint64 sequence)
{
    const QPointer<TaskProvider> self(this);
    if (!userId) {
        _cached.reset();
        _reading.reset();
        _takeList({}, userId, TaskListSource::Cache, false);
        finish();
        co_return;
    }
    const quint64 writes = _service.database().writesOf(QStringLiteral("tasks"));
    if (_cached && _cached->userId == *userId && _cached->writes == writes) {
        // Read once: the tasks read before are the cache's still.
        _reading.reset();
        if (!_held.list().isSharedWith(_cached->tasks) || _userId != userId)
            _takeList(_cached->tasks, userId, TaskListSource::Cache, false);
        _isOffline = true;
        finish();
        co_return;
    }
    if (_reading && _reading->userId == *userId && _reading->writes == writes) {
        // The read under way gives this load's list too; it ends this load.
        _reading->sequence = sequence;
        co_await SignalOrDestroyed(this, &TaskProvider::cacheReadEnded);
        co_return;
    }
    _cached.reset();
    const auto reading = std::make_shared<ReadUnderWay>(ReadUnderWay{*userId, writes, sequence});
    // A list of this user on show stays until the whole list has come, and is
    // replaced once: it neither shrinks to a first screenful nor grows again.
    reading->whole = !_held.list().isEmpty() && _userId == userId;
    _reading = reading;
    const std::function<bool(QList<Task>)> take = [this, reading](QList<Task> batch) {
        // A newer load that took a list or reads anew, or a sign-out, owns the
        // list now; one still waiting for the server does not yet.
        if (_reading != reading)
            return false;
        if (reading->whole)
            reading->held.append(std::move(batch));
        else
            _takeBatch(std::move(batch), !std::exchange(reading->started, true), reading->userId);
        return true;
    };
    CacheReadEnd end = CacheReadEnd::failed;
    // A whole read, compared off this thread with the list it was compared with.
    std::optional<ReadAgain> again;
    QList<Task> compared;
    for (;;) {
        QCoro::Task<CacheReadEnd> read = _service.readCachedTasks(*userId, this, take);
        end = co_await read;
        if (!self)
            co_return;
        if (_reading == reading && reading->whole && end == CacheReadEnd::complete) {
            compared = _held.list();
            const WorkUnderWay counted;
            QFuture<ReadAgain> comparing =
                QtConcurrent::run(compareReadAgain, compared, std::exchange(reading->held, {}));
            again = co_await comparing;
            if (!self)
                co_return;
        }
        const quint64 now = _service.database().writesOf(QStringLiteral("tasks"));
        if (_reading != reading || !reading->whole || end != CacheReadEnd::complete || now == reading->writes)
            break;
        // A change written meanwhile (this store's own, shown already) may be
        // missing from rows read before it: the list is read again.
        reading->writes = now;
        reading->held.clear();
    }
    // Still the list's read: nothing took the list from it meanwhile.
    const bool ours = _reading == reading;
    if (ours) {
        _reading.reset();
        if (end == CacheReadEnd::complete) {
            if (reading->whole && again && again->changed && _held.list().isSharedWith(compared)) {
                compared = {};
                _takeChanged(std::move(again->tasks), *again->changed);
            } else if (reading->whole && again && again->moved && _held.list().isSharedWith(compared)) {
                compared = {};
                _takeMoved(std::move(again->tasks), *again->moved, std::move(again->places));
            } else if (reading->whole && again) {
                compared = {};
                // A table read for the read's own places, or none when it serves in place.
                std::optional<QHash<QString, qsizetype>> places;
                if (!again->changed)
                    places = std::move(again->places);
                _takeList(std::move(again->tasks), userId, TaskListSource::Cache, false, std::move(places));
            } else {
                // Once, with the whole list: the first tick after it finds its task.
                _learnPlacesAside();
            }
            // The list as it stands: a change made meanwhile wrote the cache,
            // so the count no longer matches and the next load reads again.
            _cached = CachedTasks{*userId, reading->writes, _held.list()};
        } else {
            qWarning().noquote() << "TaskProvider: the cached tasks were not all read";
            if (reading->sequence == _loadSequence)
                _error = loadFailedText;
        }
    }
    if (ours && reading->sequence == _loadSequence)
        finish();
    Q_EMIT cacheReadEnded(QPrivateSignal());
}

QCoro::Task<bool> TaskProvider::addTask(NewTask task)
{
    begin();
    bool ok = false;
    const QPointer<TaskProvider> self(this);
    const quint64 clears = _clears;
    try {
        const QJsonValue result = co_await _service.createTask(std::move(task));
        if (!self)
            co_return true;
        if (result.isObject() && clears == _clears) {
            const QJsonObject record = result.toObject();
            _held.prepend(Task(record));
            // Made in the cache because the server could not be reached: still offline.
            _isOffline = !record.contains(QStringLiteral("id")) || ServerReachability::lastWentUnanswered();
            Q_EMIT listReplaced();
            Q_EMIT changed();
        }
        ok = true;
    } catch (...) {
        if (!self)
            co_return false;
        fail(std::current_exception(), addFailedText);
    }
    finish();
    co_return ok;
}

QCoro::Task<bool> TaskProvider::updateTask(QString id, std::optional<QString> status, TaskChanges changes)
{
    begin();
    if (status)
        changes.status = *status;

    // What the store holds of the task fills the cache when the task is not there.
    std::optional<QJsonObject> known;
    if (const qsizetype i = indexOf(id); i >= 0) {
        known = _held.list()[i].toJson();
        if (_userId
            && (!known->contains(QStringLiteral("user_id")) || known->value(QStringLiteral("user_id")).isNull()))
            known->insert(QStringLiteral("user_id"), *_userId);
    }

    bool ok = false;
    const QPointer<TaskProvider> self(this);
    try {
        const QJsonValue result = co_await _service.updateTask(id, std::move(changes), known);
        if (!self)
            co_return true;
        if (result.isObject() && result.toObject().contains(QStringLiteral("id"))) {
            const QJsonObject record = result.toObject();
            // Found again: the list may have been replaced while the request ran.
            if (const qsizetype i = indexOf(id); i >= 0) {
                QJsonObject merged = _held.list()[i].toJson();
                for (auto it = record.begin(); it != record.end(); ++it)
                    merged.insert(it.key(), it.value());
                _cached.reset();  // the cache took the write; kept, its last read would copy the list
                _held.replaceAt(i, Task(merged));
                Q_EMIT tasksReplaced({i});
            }
            _isOffline = ServerReachability::lastWentUnanswered();
        }
        ok = true;
    } catch (...) {
        if (!self)
            co_return false;
        fail(std::current_exception(), updateFailedText);
    }
    finish();
    co_return ok;
}

QCoro::Task<bool> TaskProvider::deleteTask(QString id)
{
    begin();
    bool ok = false;
    const QPointer<TaskProvider> self(this);
    try {
        co_await _service.deleteTask(id);
        if (!self)
            co_return true;
        if (_held.removeAll(id))
            Q_EMIT listReplaced();
        _isOffline = ServerReachability::lastWentUnanswered();
        ok = true;
    } catch (...) {
        if (!self)
            co_return false;
        fail(std::current_exception(), deleteFailedText);
    }
    finish();
    co_return ok;
}

QCoro::Task<QList<Task>> TaskProvider::fetchTasksOf(QString personId)
{
    co_return co_await _service.getTasksOf(std::move(personId));
}

QCoro::Task<std::optional<TaskQuadrants>> TaskProvider::fetchQuadrants()
{
    const QJsonValue reply = co_await _service.getQuadrants();
    co_return TaskQuadrants::fromReply(reply);
}

QCoro::Task<Task> TaskProvider::repeatTask(QString id)
{
    const QJsonValue reply = co_await _service.repeatTask(std::move(id));
    co_return Task(JsonModel::asMap(reply));
}

QCoro::Task<std::optional<LunarConversion>> TaskProvider::lunarToSolar(int year, int month, int day)
{
    const QJsonValue reply = co_await _service.lunarToSolar(year, month, day);
    co_return LunarConversion::fromReply(reply);
}
