#include "app/start_up.h"

#include "app/quillmoss_app.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "services/download_service.h"
#include "services/local_notification_service.h"
#include "services/pending_update_cleanup.h"
#include "services/reminder_service.h"
#include "services/sync_manager.h"
#include "utils/detached_task.h"
#include "utils/error_log.h"

#include <QDebug>
#include <QLocale>

namespace {

// Every unfiltered server list of the task store rebuilds the reminder timer and
// the desktop notifications.
void feedRemindersFrom(TaskProvider *tasks)
{
    QObject::connect(tasks, &TaskProvider::remindersSourceChanged, tasks, [](const QList<Task> &list) {
        ReminderService::instance().scheduleFromTasks(list);
        startDetached([list]() { return LocalNotificationService::instance().syncFromTasks(list); },
                      QStringLiteral("LocalNotificationService.syncFromTasks"));
    });
}

}  // namespace

StartUp::StartUp(Preferences &preferences) : _preferences(preferences) {}

StartUp::~StartUp() = default;

QCoro::Task<void> StartUp::run()
{
    startDetached([]() { return DownloadService::init(); }, QStringLiteral("DownloadService init error"));

    co_await LocalNotificationService::instance().init();
    LocalNotificationService::instance().requestPermissions();

    ErrorLog::hook();

    // Number and date formats follow en_US; the interface itself is Chinese.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    co_await cleanupPendingUpdate();

    // A secret store that does not work is replaced by one that lasts for this run.
    co_await Platform::ensureWorkingSecretStore();

    auto auth = std::make_unique<AuthProvider>(_preferences);
    auth->addSignOutHook([]() -> QCoro::Task<void> {
        ReminderService::instance().stop();
        co_return;
    });
    auth->addSignOutHook([]() { return LocalNotificationService::instance().cancelAll(); });
    AuthProvider *authPtr = auth.get();

    SyncManager::instance().init(_preferences);
    const auto startSync = [] {
        startDetached(
            []() -> QCoro::Task<void> {
                const SyncResult result = co_await SyncManager::instance().sync();
                Q_UNUSED(result)
            },
            QStringLiteral("sync"));
    };

    // The window comes up before the restore: its guard shows a spinner until the
    // signed-in state is known, so a stalled server never withholds the window.
    _stores = std::make_unique<AppStores>(_preferences, std::move(auth));
    QObject::connect(_stores.get(), &AppStores::taskStoreCreated, _stores.get(), &feedRemindersFrom);
    _window = std::make_unique<QuillMossApp>(*_stores);
    _window->setSyncStarter(startSync);
    if (showWindow) {
        _window->resize(1280, 800);
        _window->show();
    }

    try {
        co_await authPtr->loadToken();
    } catch (const std::exception &e) {
        ErrorLog::captureAsync(QString::fromUtf8(e.what()));
    }
    startDetached([authPtr]() { return authPtr->refreshToken(); }, QStringLiteral("refreshToken"));
    startSync();
}
