/*
 * Builds the services around one shared database and runs the start-up and sign-out steps that
 * involve them. Sync and the notification update run detached, so their callers go on at once,
 * while startNotifications() and stopReminders() are awaited.
 */
#include "services/app_services.h"

#include "utils/detached_task.h"

AppServices::AppServices(const QString &databasePath)
    : _database(databasePath), _persons(_database), _tasks(_database), _transactions(_database), _sync(_database, _auth)
{}

AppServices::~AppServices()
{
    // The reads under way end while the services they answer still stand.
    _database.stopReader();
}

QCoro::Task<void> AppServices::startNotifications()
{
    co_await _notifications.init();
    _notifications.requestPermissions();
}

void AppServices::startAutoSync(Preferences &preferences)
{
    _sync.init(preferences);
}

void AppServices::startSync()
{
    startDetached(
        [this]() -> QCoro::Task<void> {
            const SyncResult result = co_await _sync.sync();
            Q_UNUSED(result)
        },
        QStringLiteral("sync"));
}

void AppServices::scheduleReminders(const QList<Task> &tasks)
{
    _reminders.scheduleFromTasks(tasks);
    // The lambda keeps its own copy, since `tasks` is only a reference to the caller's list.
    startDetached([this, tasks]() { return _notifications.syncFromTasks(tasks); },
                  QStringLiteral("LocalNotificationService.syncFromTasks"));
}

QCoro::Task<void> AppServices::stopReminders()
{
    // Stopped before the await, so the poll does not run on while the notifications are withdrawn.
    _reminders.stop();
    co_await _notifications.cancelAll();
}
