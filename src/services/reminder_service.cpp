/*
 * Polls the server for due reminders and passes new ones to a callback and a signal, then
 * acknowledges them in a separate task. A poll comes from start(), refresh() or the timer, and the
 * last two re-arm the timer from the kept tasks afterwards. Since a poll waits on the network, the
 * service may be stopped or destroyed meanwhile: a QPointer detects the second and the run number
 * the first. Both are checked again after each point where other code could have run.
 */
#include "services/reminder_service.h"

#include "platform/platform.h"
#include "services/api_client.h"
#include "services/http_client.h"
#include "services/session.h"
#include "utils/detached_task.h"
#include "utils/json/json_value.h"

#include <QJsonArray>
#include <QMetaMethod>
#include <QPointer>

#include <algorithm>
#include <limits>

ReminderService::ReminderService(QObject *parent) : QObject(parent)
{
    _timer.setSingleShot(true);
    connect(&_timer, &AppTimer::timeout, this, [this] {
        // The coroutine holds a QPointer rather than this, because a detached task is not tied to
        // the life of the service.
        QPointer<ReminderService> self(this);
        startDetached(
            [self]() -> QCoro::Task<void> {
                if (self)
                    co_await self->timerFired();
            },
            QStringLiteral("ReminderService timer"));
    });
}

void ReminderService::start()
{
    _started = true;
    QPointer<ReminderService> self(this);
    startDetached(
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->check();
        },
        QStringLiteral("ReminderService start"));
}

void ReminderService::stop()
{
    _timer.stop();
    _timerTarget.reset();
    _started = false;
    _instants.clear();
    _seen.clear();
    _seenOrder.clear();
    // A poll still waiting for its reply sees another run number and gives up without touching
    // _checking. That is why the flag is cleared here, and a start() right after can poll at once.
    ++_run;
    _checking = false;
}

QCoro::Task<void> ReminderService::refresh()
{
    QPointer<ReminderService> self(this);
    co_await check();
    if (self)
        scheduleFromTasks(_instants.tasks());
}

void ReminderService::scheduleFromTasks(const QList<Task> &tasks)
{
    _instants.update(tasks, [](const Task &task) {
        const QString text = task.nextReminderAt();
        const std::optional<QDateTime> when = text.isEmpty() ? std::nullopt : parseIsoDateTime(text);
        // An empty or unparsable time becomes noReminder, the smallest qint64, which the search
        // for a future time below passes over.
        return when ? when->toMSecsSinceEpoch() : noReminder;
    });
    _timer.stop();
    _timerTarget.reset();
    const QDateTime now = Platform::clock().now();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    qint64 earliest = std::numeric_limits<qint64>::max();
    for (const qint64 when : _instants.values()) {
        if (when > nowMs && when < earliest)
            earliest = when;
    }
    if (earliest == std::numeric_limits<qint64>::max())
        return;
    // At least one second: a reminder 200 ms away sets both the delay and the target to 1000 ms
    // from now.
    const qint64 delay = std::max<qint64>(earliest - nowMs, 1000);
    _timerTarget = now.addMSecs(delay);
    armFor(delay);
}

// Waits at most one slice; timerFired() arms the next. With the 60000 ms slice, a wait of 150000
// ms runs as 60000, 60000 and 30000.
void ReminderService::armFor(qint64 delayMs)
{
    _timer.start(
        int(std::clamp<qint64>(delayMs, 0, std::min<qint64>(maxTimerSliceMs, std::numeric_limits<int>::max()))));
}

std::optional<int> ReminderService::timerIntervalMs() const
{
    if (!_timer.isActive())
        return std::nullopt;
    // The length of the current slice, which can be shorter than the whole wait until
    // _timerTarget.
    return _timer.interval();
}

QCoro::Task<void> ReminderService::timerFired()
{
    if (!_timerTarget)
        co_return;
    // Measured against the clock at each slice rather than by adding up slices, so a changed clock
    // or a late timer is taken into account.
    const qint64 remaining = Platform::clock().now().msecsTo(*_timerTarget);
    if (remaining > 0) {
        armFor(remaining);  // a slice of a longer wait
        co_return;
    }
    _timerTarget.reset();
    QPointer<ReminderService> self(this);
    co_await check();
    // The time just reached is no longer in the future, so this arms for the next later one, if
    // there is one.
    if (self)
        scheduleFromTasks(_instants.tasks());
}

bool ReminderService::hasReceiver() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&ReminderService::remindersDue);
    return bool(onReminders) || isSignalConnected(signal);
}

// Expects a key not yet in _seen, as check() ensures: a key listed twice in _seenOrder would be
// forgotten when its first entry is dropped. Past the limit the oldest keys go, and such a
// reminder counts as new if the server reports it again.
void ReminderService::remember(const QString &key, const QString &at)
{
    _seen.insert(key, at);
    _seenOrder.append(key);
    while (_seenOrder.size() > maxSeenReminders)
        _seen.remove(_seenOrder.takeFirst());
}

QCoro::Task<void> ReminderService::check()
{
    const Session &session = Session::current();
    if (!_started || !session.hasToken() || _checking)
        co_return;
    _checking = true;
    // Taken before the wait, to be compared with _run once the reply is in.
    const quint64 run = _run;
    const QString token = *session.token();
    QPointer<ReminderService> self(this);
    try {
        const HttpRequest request{.url = ApiClient::url(QStringLiteral("/tasks/reminders")),
                                  .headers = ApiClient::headersFor(token),
                                  .timeoutMs = requestTimeoutMs,
                                  .maxBodyBytes = ReplyLimit::list};
        const HttpResponse response = co_await HttpClient::send(request);
        // Stopped meanwhile (sign-out): the reply belongs to a run that is over.
        if (!self || run != _run)
            co_return;
        if (response.status == 200) {
            const QJsonValue body = ApiClient::parseJson(response.body);
            if (body.isArray()) {
                QList<QJsonObject> batch;
                const QJsonArray items = body.toArray();
                for (const QJsonValue &item : items) {
                    if (!item.isObject())
                        continue;
                    const QJsonObject reminder = item.toObject();
                    const QString id = jStr(reminder.value(QLatin1String("id")));
                    const QString at = jStr(reminder.value(QLatin1String("next_reminder_at")));
                    if (id.isEmpty() || at.isEmpty())
                        continue;
                    // The time is part of the key, so a task whose reminder moves to another time
                    // is handed over again.
                    const QString key = id + u'@' + at;
                    if (_seen.contains(key))
                        continue;
                    remember(key, at);
                    batch.append(reminder);
                }
                if (!batch.isEmpty() && hasReceiver()) {
                    if (onReminders)
                        onReminders(batch);
                    // The callback may have destroyed or stopped the service, hence the checks
                    // here and before the acknowledgement.
                    if (self)
                        Q_EMIT remindersDue(batch);
                    if (self && run == _run) {
                        // Detached, so the poll finishes and clears _checking without waiting for
                        // the acknowledgement.
                        startDetached(
                            [self, batch]() -> QCoro::Task<void> {
                                if (self)
                                    co_await self->ack(batch);
                            },
                            QStringLiteral("ReminderService ack"));
                    }
                }
            }
        }
    } catch (...) {
        // A poll that fails waits for the next one.
    }
    if (self && run == _run)
        _checking = false;
}

// Takes the batch by value: the coroutine then owns its list across the wait, whatever becomes of
// the caller's.
QCoro::Task<void> ReminderService::ack(QList<QJsonObject> batch)
{
    const Session &session = Session::current();
    if (!_started || !session.hasToken())
        co_return;
    QJsonArray ids;
    for (const QJsonObject &reminder : std::as_const(batch)) {
        const QString id = jStr(reminder.value(QLatin1String("id")));
        if (!id.isEmpty())
            ids.append(id);
    }
    if (ids.isEmpty())
        co_return;
    const QString token = *session.token();
    QJsonObject body;
    body.insert(QStringLiteral("task_ids"), ids);
    try {
        co_await HttpClient::send("POST", ApiClient::url(QStringLiteral("/tasks/reminders/ack")),
                                  ApiClient::headersFor(token), ApiClient::jsonBody(body), requestTimeoutMs);
    } catch (...) {
        // Not repeated: the seen keys filter the next report of the same time.
    }
}
