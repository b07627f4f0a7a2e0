#include "services/local_notification_service.h"

#include "config/notification_config.h"
#include "platform/platform.h"
#include "utils/json/json_value.h"

#include <algorithm>
#include <limits>

namespace {

// The instant a reminder time names: with a zone designator that instant, without
// one local time.
std::optional<QDateTime> reminderInstant(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return parseIsoDateTime(text);
}

}  // namespace

LocalNotificationService::LocalNotificationService(QObject *parent) : QObject(parent)
{
    _timer.setSingleShot(true);
    connect(&_timer, &AppTimer::timeout, this, &LocalNotificationService::deliverDue);
}

QCoro::Task<void> LocalNotificationService::init()
{
    if (_started)
        co_return;
    _started = true;
    try {
        _localZone = QTimeZone::utc();
        // Not isTimeZoneIdAvailable(): its list comes from zone.tab, which leaves
        // out valid names such as "Etc/UTC".
        const QByteArray zoneId = Platform::timeZoneSource().localZoneId();
        const QTimeZone zone = zoneId.isEmpty() ? QTimeZone() : QTimeZone(zoneId);
        if (zone.isValid())
            _localZone = zone;
        _isReady = Platform::notificationBackend().initialize(NotificationConfig::registration());
    } catch (...) {
        _isReady = false;
    }
}

int LocalNotificationService::stableId(const QString &text)
{
    quint32 value = 0;
    for (const QChar unit : text)
        value = (value * 31u + unit.unicode()) & 0x7fffffffu;
    return int(value);
}

LocalNotificationService::Wanted LocalNotificationService::wantedOf(const Task &task) const
{
    Wanted wanted;
    wanted.taskId = task.id();
    if (wanted.taskId.isEmpty())
        return wanted;
    const std::optional<QDateTime> when = reminderInstant(task.nextReminderAt());
    if (!when)
        return wanted;
    wanted.id = stableId(wanted.taskId);
    wanted.title = task.storedTitle().value_or(reminderText);
    wanted.instantMs = when->toMSecsSinceEpoch();
    wanted.at = when->toTimeZone(_localZone);
    wanted.at = wanted.at.addMSecs(-wanted.at.time().msec());
    wanted.atMs = wanted.at.toMSecsSinceEpoch();
    return wanted;
}

bool LocalNotificationService::isSame(const Entry &entry, const Wanted &wanted)
{
    const ScheduledNotification &n = entry.notification;
    return entry.atMs == wanted.atMs && n.title == wanted.title && n.payload == wanted.taskId && n.body == reminderText;
}

QCoro::Task<void> LocalNotificationService::syncFromTasks(QList<Task> tasks)
{
    if (!_isReady)
        co_return;
    const quint64 generation = ++_generation;
    const TaskMemo<Wanted>::Change change = _wanted.update(tasks, [this](const Task &task) { return wantedOf(task); });
    for (const Wanted &wanted : change.removed)
        dropClaim(wanted);
    for (const Wanted &wanted : change.added)
        addClaim(wanted);
    const qint64 nowMs = Platform::clock().now().toMSecsSinceEpoch();
    markPassed(nowMs);
    // An id stays unsettled until it is mended: a rebuild started meanwhile mends
    // it too. The ids are taken a round at a time, the ones unsettled while a
    // round runs in the next: taking the set's first each time would walk past
    // every bucket emptied before it, again and again.
    while (!_unsettled.isEmpty()) {
        const QList<int> round = _unsettled.values();
        for (const int id : round) {
            try {
                mend(generation, id, nowMs);
            } catch (...) {}
            if (generation != _generation)
                co_return;  // a newer rebuild or a sign-out took over
            _unsettled.remove(id);
        }
    }
    arm();
}

void LocalNotificationService::addClaim(const Wanted &wanted)
{
    if (!wanted.instantMs)
        return;
    _claims.insert(wanted.id, wanted);
    _unsettled.insert(wanted.id);
}

void LocalNotificationService::dropClaim(const Wanted &wanted)
{
    if (!wanted.instantMs)
        return;
    auto [it, end] = _claims.equal_range(wanted.id);
    for (; it != end; ++it) {
        if (*it == wanted) {
            _claims.erase(it);
            break;
        }
    }
    _unsettled.insert(wanted.id);
}

void LocalNotificationService::markPassed(qint64 nowMs)
{
    if (nowMs < _rebuiltAtMs) {
        // The clock went back: a time passed before may lie ahead again.
        for (auto it = _claims.keyBegin(); it != _claims.keyEnd(); ++it)
            _unsettled.insert(*it);
        for (const int id : _scheduled.ids())
            _unsettled.insert(id);
    } else {
        // A toast scheduled for a time that came goes, unless its task's
        // instant, to the ms, still lies ahead.
        for (const int id : _scheduled.dueIds(nowMs))
            _unsettled.insert(id);
    }
    _rebuiltAtMs = nowMs;
}

std::optional<LocalNotificationService::Wanted> LocalNotificationService::winnerOf(int id, qint64 nowMs) const
{
    std::optional<Wanted> only;
    bool several = false;
    for (auto [it, end] = _claims.equal_range(id); it != end; ++it) {
        if (*it->instantMs <= nowMs)
            continue;
        if (!only)
            only = *it;
        else if (!(only->atMs == it->atMs && only->title == it->title && only->taskId == it->taskId))
            several = true;
    }
    if (!several)
        return only;
    // Tasks that ask for different toasts under one id: the last in the list wins.
    const QList<Wanted> &values = _wanted.values();
    for (qsizetype i = values.size() - 1; i >= 0; --i) {
        if (values[i].id == id && values[i].instantMs && *values[i].instantMs > nowMs)
            return values[i];
    }
    return only;
}

void LocalNotificationService::mend(quint64 generation, int id, qint64 nowMs)
{
    const std::optional<Wanted> winner = winnerOf(id, nowMs);
    const Entry *entry = _scheduled.find(id);
    if (!winner) {
        if (entry)
            cancelOne(id);
        return;
    }
    if (entry && isSame(*entry, *winner))
        return;
    _scheduled.remove(id);  // withdrawn by schedule() before it is scheduled anew
    schedule(generation, winner->taskId, winner->title, winner->at);
}

QCoro::Task<void> LocalNotificationService::scheduleReminder(QString taskId, QString title, QDateTime at)
{
    if (!_isReady || !at.isValid() || at <= Platform::clock().now())
        co_return;
    try {
        schedule(_generation, taskId, title, at);
    } catch (...) {}
    _unsettled.insert(stableId(taskId));  // the next rebuild holds it against the tasks
    arm();
}

QCoro::Task<void> LocalNotificationService::cancelAll()
{
    if (!_isReady)
        co_return;
    ++_generation;
    _wanted.clear();
    _claims.clear();
    _unsettled.clear();
    cancelScheduled();
}

void LocalNotificationService::cancelScheduled()
{
    _scheduled.clear();
    _timer.stop();
    try {
        Platform::notificationBackend().cancelAll();
    } catch (...) {}
}

void LocalNotificationService::cancelOne(int id)
{
    _scheduled.remove(id);
    Platform::notificationBackend().cancel(id);
}

void LocalNotificationService::schedule(quint64 generation, const QString &taskId, const QString &title,
                                        const QDateTime &at)
{
    const int id = stableId(taskId);
    cancelOne(id);
    if (generation != _generation)
        return;  // superseded while the old toast was withdrawn
    QDateTime local = at.toTimeZone(_localZone);
    local = local.addMSecs(-local.time().msec());
    const qint64 atMs = local.toMSecsSinceEpoch();
    _scheduled.insert(Entry{ScheduledNotification{id, title, reminderText, taskId, local}, atMs});
}

QList<ScheduledNotification> LocalNotificationService::scheduled() const
{
    return _scheduled.inOrder();
}

std::optional<int> LocalNotificationService::nextWakeUpMs() const
{
    if (!_timer.isActive())
        return std::nullopt;
    return _timer.interval();
}

void LocalNotificationService::arm()
{
    _timer.stop();
    const std::optional<qint64> earliest = _scheduled.earliestMs();
    if (!earliest)
        return;
    const qint64 delay = *earliest - Platform::clock().now().toMSecsSinceEpoch();
    _timer.start(int(std::clamp<qint64>(delay, 0, std::min<qint64>(maxTimerSliceMs, std::numeric_limits<int>::max()))));
}

void LocalNotificationService::deliverDue()
{
    const QList<ScheduledNotification> due = _scheduled.takeDue(Platform::clock().now().toMSecsSinceEpoch());
    for (const ScheduledNotification &n : due) {
        _unsettled.insert(n.id);  // the next rebuild schedules it again if its task still asks for it
        try {
            Platform::notificationBackend().show(n.id, n.title, n.body, n.payload);
        } catch (...) {}
    }
    arm();
}
