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

QCoro::Task<void> LocalNotificationService::syncFromTasks(QList<Task> tasks)
{
    if (!_isReady)
        co_return;
    const quint64 generation = ++_generation;
    cancelScheduled();
    if (generation != _generation)
        co_return;
    const QDateTime now = Platform::clock().now();
    for (const Task &task : tasks) {
        if (generation != _generation)
            co_return;  // a newer rebuild or a sign-out took over
        const QString id = task.id();
        const QString at = task.nextReminderAt();
        if (id.isEmpty() || at.isEmpty())
            continue;
        const std::optional<QDateTime> when = reminderInstant(at);
        if (!when || *when <= now)
            continue;
        const QString title = task.storedTitle().value_or(reminderText);
        try {
            schedule(generation, id, title, *when);
        } catch (...) {}
    }
}

QCoro::Task<void> LocalNotificationService::scheduleReminder(QString taskId, QString title, QDateTime at)
{
    if (!_isReady || !at.isValid() || at <= Platform::clock().now())
        co_return;
    try {
        schedule(_generation, taskId, title, at);
    } catch (...) {}
}

QCoro::Task<void> LocalNotificationService::cancelAll()
{
    if (!_isReady)
        co_return;
    ++_generation;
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
    _scheduled.insert(id, ScheduledNotification{id, title, reminderText, taskId, local});
    arm();
}

QList<ScheduledNotification> LocalNotificationService::scheduled() const
{
    QList<ScheduledNotification> list = _scheduled.values();
    std::stable_sort(list.begin(), list.end(),
                     [](const ScheduledNotification &a, const ScheduledNotification &b) { return a.at < b.at; });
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
    QDateTime earliest;
    for (const ScheduledNotification &entry : std::as_const(_scheduled)) {
        if (!earliest.isValid() || entry.at < earliest)
            earliest = entry.at;
    }
    const qint64 delay = Platform::clock().now().msecsTo(earliest);
    _timer.start(int(std::clamp<qint64>(delay, 0, std::min<qint64>(maxTimerSliceMs, std::numeric_limits<int>::max()))));
}

void LocalNotificationService::deliverDue()
{
    const QDateTime now = Platform::clock().now();
    QList<ScheduledNotification> due;
    for (auto it = _scheduled.begin(); it != _scheduled.end();) {
        if (it->at <= now) {
            due.append(*it);
            it = _scheduled.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const ScheduledNotification &a, const ScheduledNotification &b) { return a.at < b.at; });
    for (const ScheduledNotification &entry : std::as_const(due)) {
        try {
            Platform::notificationBackend().show(entry.id, entry.title, entry.body, entry.payload);
        } catch (...) {}
    }
    arm();
}
