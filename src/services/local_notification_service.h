#pragma once

#include "models/task.h"
#include "platform/app_timer.h"
#include "services/task_memo.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>

#include <optional>

// One desktop notification waiting for its time.
struct ScheduledNotification {
    int id = 0;
    QString title;
    QString body;
    QString payload;  // the task id
    QDateTime at;  // in the local zone, whole seconds
};

// Desktop notifications for task reminders: one per task whose "next_reminder_at"
// lies ahead. The system's notification service can only show a notification
// now, so the schedule is kept here and one timer wakes for the earliest entry.
// Every failure is swallowed; a failed init leaves the service inert.
class LocalNotificationService : public QObject {
    Q_OBJECT
public:
    explicit LocalNotificationService(QObject *parent = nullptr);

    // Once; later calls do nothing, even after a failed first one.
    QCoro::Task<void> init();
    // Nothing to ask for on this platform.
    void requestPermissions() {}
    // Makes the schedule the toasts of these tasks: what went or changed is
    // withdrawn, what is new or changed is scheduled, the rest is left alone.
    QCoro::Task<void> syncFromTasks(QList<Task> tasks);
    // Schedules one toast for a time that lies ahead; a toast of the same task goes first.
    QCoro::Task<void> scheduleReminder(QString taskId, QString title, QDateTime at);
    // Drops the schedule and withdraws what is shown; a rebuild still running stops.
    QCoro::Task<void> cancelAll();

    // The toast id of a task id: a 31-multiplier hash over UTF-16 units, kept in 0..2^31-1.
    static int stableId(const QString &text);

    bool isReady() const { return _isReady; }
    QTimeZone localZone() const { return _localZone; }
    // The schedule, earliest first.
    QList<ScheduledNotification> scheduled() const;
    // The timer's next wake-up in ms; none when nothing is scheduled.
    std::optional<int> nextWakeUpMs() const;

    // What the timer runs: shows every toast whose time has come, then re-arms.
    void deliverDue();

    // The longest single wait. Waking at least this often keeps toasts on the
    // wall-clock time across suspend and clock changes (and within QTimer's range).
    static inline int maxTimerSliceMs = 60 * 1000;

    static inline const QString reminderText = QStringLiteral("任务提醒");

private:
    // The toast a task asks for; none without an instant.
    struct Wanted {
        int id = 0;
        QString taskId;
        QString title;
        std::optional<qint64> instantMs;  // as written, to the ms
        QDateTime at;  // in the local zone, whole seconds
        qint64 atMs = 0;
    };
    // A scheduled toast with its time in epoch ms: comparing zoned QDateTimes
    // looks the zone up each time, too slow for a walk over thousands.
    struct Entry {
        ScheduledNotification notification;
        qint64 atMs = 0;
    };
    Wanted wantedOf(const Task &task) const;
    static bool isSame(const Entry &entry, const Wanted &wanted);
    // Earliest first; of one time the lower id first.
    static bool isEarlier(const Entry &a, const Entry &b);

    void cancelScheduled();
    void cancelOne(int id);
    void schedule(quint64 generation, const QString &taskId, const QString &title, const QDateTime &at);
    void arm();

    bool _started = false;
    bool _isReady = false;
    QTimeZone _localZone = QTimeZone::utc();
    // Raised by every rebuild and by cancelAll: an older rebuild stops at its next step.
    quint64 _generation = 0;
    QHash<int, Entry> _scheduled;
    // The toast each task of the last rebuild asks for.
    TaskMemo<Wanted> _wanted;
    AppTimer _timer;
};
