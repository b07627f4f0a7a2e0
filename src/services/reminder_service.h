#pragma once

#include "models/task.h"
#include "platform/app_timer.h"
#include "services/task_memo.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

// The in-app reminder poll. Asks the server which reminders are due, hands each
// pair of task and reminder time over once per signed-in run, and acknowledges
// what it handed over. Polls on start(), on refresh() and when a one-shot timer
// reaches the earliest future "next_reminder_at" of the tasks it was given.
// Every failure is swallowed.
class ReminderService : public QObject {
    Q_OBJECT
public:
    using RemindersCallback = std::function<void(const QList<QJsonObject> &reminders)>;

    explicit ReminderService(QObject *parent = nullptr);

    // Receives each batch of new reminders (the server's maps, unchanged). Without
    // it and without a receiver of remindersDue, new reminders are remembered
    // but neither handed over nor acknowledged.
    RemindersCallback onReminders;

    // Starts the poll run and polls without waiting. Every poll and acknowledgement
    // carries the session's token of that moment, so a refreshed token is used at once.
    void start();
    // Ends the run: cancels the timer and forgets the tasks and what was handed over;
    // a poll under way is dropped. onReminders stays.
    void stop();
    // A poll, then the timer re-armed from the kept tasks.
    QCoro::Task<void> refresh();
    // Keeps the tasks and arms the timer for the earliest future reminder time.
    void scheduleFromTasks(const QList<Task> &tasks);

    // One poll; skipped outside a run, without a token or while one runs.
    QCoro::Task<void> check();
    // Acknowledges a batch to the server.
    QCoro::Task<void> ack(QList<QJsonObject> batch);
    // What the timer runs: polls when the reminder time has come, then re-arms.
    QCoro::Task<void> timerFired();

    // Between start() and stop().
    bool isStarted() const { return _started; }
    bool isChecking() const { return _checking; }
    const QList<Task> &tasks() const { return _instants.tasks(); }
    // The reminder time the timer waits for; none when it is not armed.
    const std::optional<QDateTime> &timerTarget() const { return _timerTarget; }
    // The timer's current wait in ms; none when it is not armed.
    std::optional<int> timerIntervalMs() const;

    static inline int maxSeenReminders = 500;
    // A poll that hangs would block every later one.
    static inline int requestTimeoutMs = 30000;
    // The longest single wait (see LocalNotificationService::maxTimerSliceMs).
    static inline int maxTimerSliceMs = 60 * 1000;

Q_SIGNALS:
    // Each batch of new reminders, like onReminders.
    void remindersDue(const QList<QJsonObject> &reminders);

private:
    bool hasReceiver() const;
    void remember(const QString &key, const QString &at);
    void armFor(qint64 delayMs);

    bool _started = false;
    // Each kept task's reminder instant in epoch ms; noReminder when it has none.
    static constexpr qint64 noReminder = std::numeric_limits<qint64>::min();
    TaskMemo<qint64> _instants;
    bool _checking = false;
    // Raised by stop(): a poll of an earlier run drops its result.
    quint64 _run = 0;
    // Handed-over "id@next_reminder_at" keys, oldest first.
    QHash<QString, QString> _seen;
    QList<QString> _seenOrder;
    AppTimer _timer;
    std::optional<QDateTime> _timerTarget;
};
