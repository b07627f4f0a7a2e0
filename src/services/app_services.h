#pragma once

#include "services/auth_service.h"
#include "services/avatar_image_service.h"
#include "services/download_service.h"
#include "services/local_database.h"
#include "services/local_notification_service.h"
#include "services/person_service.h"
#include "services/reminder_service.h"
#include "services/sync_manager.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "services/update_service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

class Preferences;
class Task;

// The services of one run and the one cache they keep: made by start-up (a test
// makes one set of its own), handed to the stores. Members go in reverse order,
// so every service goes before the cache it writes to.
class AppServices {
public:
    explicit AppServices(const QString &databasePath);
    AppServices(const AppServices &) = delete;
    AppServices &operator=(const AppServices &) = delete;
    ~AppServices();

    LocalDatabase &database() { return _database; }
    AuthService &auth() { return _auth; }
    PersonService &persons() { return _persons; }
    TaskService &tasks() { return _tasks; }
    TransactionService &transactions() { return _transactions; }
    SyncManager &sync() { return _sync; }
    ReminderService &reminders() { return _reminders; }
    LocalNotificationService &notifications() { return _notifications; }
    DownloadService &downloads() { return _downloads; }
    UpdateService &updates() { return _updates; }
    AvatarImageService &avatarImages() { return _avatarImages; }

    // What start-up asks of them, in its order.
    // The desktop notifications come up (failures leave them inert).
    QCoro::Task<void> startNotifications();
    // Syncs whenever the connection comes back; `preferences` hold the device id.
    void startAutoSync(Preferences &preferences);
    // One sync without waiting for it; failures are logged.
    void startSync();
    // Every unfiltered server task list rebuilds the reminder timer and the
    // desktop notifications.
    void scheduleReminders(const QList<Task> &tasks);
    // At sign-out: the reminder poll ends and the notifications are withdrawn.
    QCoro::Task<void> stopReminders();

private:
    LocalDatabase _database;
    AuthService _auth;
    PersonService _persons;
    TaskService _tasks;
    TransactionService _transactions;
    SyncManager _sync;
    ReminderService _reminders;
    LocalNotificationService _notifications;
    DownloadService _downloads;
    UpdateService _updates;
    AvatarImageService _avatarImages;
};
