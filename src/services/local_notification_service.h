#pragma once

#include "models/task.h"
#include "platform/app_timer.h"
#include "services/task_memo.h"
#include "services/toast_schedule.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <limits>
#include <optional>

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
    // Only the toasts of the tasks replaced since the last call and those whose
    // time came are looked at, so one change costs what it changes.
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

        bool operator==(const Wanted &) const = default;
    };
    using Entry = ToastSchedule::Entry;
    Wanted wantedOf(const Task &task) const;
    static bool isSame(const Entry &entry, const Wanted &wanted);

    void addClaim(const Wanted &wanted);
    void dropClaim(const Wanted &wanted);
    void markPassed(qint64 nowMs);
    // The toast a full rebuild would give this id now: of the tasks asking for
    // it with a time ahead, the last in the list.
    std::optional<Wanted> winnerOf(int id, qint64 nowMs) const;
    // Brings the scheduled toast of this id in line with its winner.
    void mend(quint64 generation, int id, qint64 nowMs);

    void cancelScheduled();
    void cancelOne(int id);
    void schedule(quint64 generation, const QString &taskId, const QString &title, const QDateTime &at);
    void arm();

    bool _started = false;
    bool _isReady = false;
    QTimeZone _localZone = QTimeZone::utc();
    // Raised by every rebuild and by cancelAll: an older rebuild stops at its next step.
    quint64 _generation = 0;
    ToastSchedule _scheduled;
    // The toast each task of the last rebuild asks for, by place.
    TaskMemo<Wanted> _wanted;
    // The same by toast id, for the tasks with an instant.
    QMultiHash<int, Wanted> _claims;
    // Toast ids whose scheduled toast may differ from what the tasks ask for:
    // their tasks changed, their toast was shown or scheduled by hand.
    QSet<int> _unsettled;
    // The clock at the last rebuild: a toast whose time came since is withdrawn.
    qint64 _rebuiltAtMs = std::numeric_limits<qint64>::min();
    AppTimer _timer;
};
