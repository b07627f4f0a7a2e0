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

bool LocalNotificationService::isEarlier(const Entry &a, const Entry &b)
{
    return a.atMs != b.atMs ? a.atMs < b.atMs : a.notification.id < b.notification.id;
}

QCoro::Task<void> LocalNotificationService::syncFromTasks(QList<Task> tasks)
{
    if (!_isReady)
        co_return;
    const quint64 generation = ++_generation;
    _wanted.update(tasks, [this](const Task &task) { return wantedOf(task); });
    const QList<Wanted> values = _wanted.values();  // a rebuild started meanwhile replaces the member
    const qint64 nowMs = Platform::clock().now().toMSecsSinceEpoch();
    // By toast id; of two tasks with one id the later wins.
    QHash<int, qsizetype> wanted;
    wanted.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i].instantMs && *values[i].instantMs > nowMs)
            wanted.insert(values[i].id, i);
    }
    QList<int> gone;
    for (auto it = _scheduled.begin(); it != _scheduled.end();) {
        const auto found = wanted.constFind(it.key());
        if (found == wanted.cend()) {
            gone.append(it.key());
            ++it;
        } else if (!isSame(*it, values[*found])) {
            it = _scheduled.erase(it);  // withdrawn below, before it is scheduled anew
        } else {
            ++it;
        }
    }
    for (const int id : std::as_const(gone)) {
        try {
            cancelOne(id);
        } catch (...) {}
        if (generation != _generation)
            co_return;  // a newer rebuild or a sign-out took over
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (_scheduled.contains(it.key()))
            continue;
        const Wanted &entry = values[it.value()];
        try {
            schedule(generation, entry.taskId, entry.title, entry.at);
        } catch (...) {}
        if (generation != _generation)
            co_return;
    }
    arm();
}

QCoro::Task<void> LocalNotificationService::scheduleReminder(QString taskId, QString title, QDateTime at)
{
    if (!_isReady || !at.isValid() || at <= Platform::clock().now())
        co_return;
    try {
        schedule(_generation, taskId, title, at);
    } catch (...) {}
    arm();
}

QCoro::Task<void> LocalNotificationService::cancelAll()
{
    if (!_isReady)
        co_return;
    ++_generation;
    _wanted.clear();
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
    _scheduled.insert(id, Entry{ScheduledNotification{id, title, reminderText, taskId, local}, atMs});
}

QList<ScheduledNotification> LocalNotificationService::scheduled() const
{
    QList<Entry> entries = _scheduled.values();
    std::sort(entries.begin(), entries.end(), isEarlier);
    QList<ScheduledNotification> list;
    list.reserve(entries.size());
    for (const Entry &entry : std::as_const(entries))
        list.append(entry.notification);
    return list;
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
    if (_scheduled.isEmpty())
        return;
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const Entry &entry : std::as_const(_scheduled))
        earliest = std::min(earliest, entry.atMs);
    const qint64 delay = earliest - Platform::clock().now().toMSecsSinceEpoch();
    _timer.start(int(std::clamp<qint64>(delay, 0, std::min<qint64>(maxTimerSliceMs, std::numeric_limits<int>::max()))));
}

void LocalNotificationService::deliverDue()
{
    const qint64 nowMs = Platform::clock().now().toMSecsSinceEpoch();
    QList<Entry> due;
    for (auto it = _scheduled.begin(); it != _scheduled.end();) {
        if (it->atMs <= nowMs) {
            due.append(*it);
            it = _scheduled.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), isEarlier);
    for (const Entry &entry : std::as_const(due)) {
        const ScheduledNotification &n = entry.notification;
        try {
            Platform::notificationBackend().show(n.id, n.title, n.body, n.payload);
        } catch (...) {}
    }
    arm();
}
