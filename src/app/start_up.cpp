#include "app/start_up.h"

#include "app/quillmoss_app.h"
#include "platform/platform.h"
#include "platform/window_loss_watch.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/task_provider.h"
#include "services/app_services.h"
#include "services/download_service.h"
#include "services/pending_update_cleanup.h"
#include "utils/detached_task.h"
#include "utils/error_log.h"
#include "utils/work_under_way.h"

#include <QCoro/QCoroFuture>

#include <QDebug>
#include <QLocale>

namespace {

// Every unfiltered server list of the task store rebuilds the reminder timer and
// the desktop notifications.
void feedReminders(AppServices &services, TaskProvider *tasks)
{
    QObject::connect(tasks, &TaskProvider::remindersSourceChanged, tasks,
                     [target = &services](const QList<Task> &list) { target->scheduleReminders(list); });
}

}  // namespace

StartUp::StartUp(const QString &preferencesPath, QString databasePath)
    : _preferences(preferencesPath), _databasePath(std::move(databasePath))
{}

StartUp::~StartUp() = default;

QCoro::Task<void> StartUp::run()
{
    _services = std::make_unique<AppServices>(_databasePath);
    AppServices *const services = _services.get();
    // The cache opens on a worker while the window comes up: its check reads
    // every page of the file. What uses it before the restore waits for it.
    QFuture<void> cacheOpen = services->database().openInBackground();
    if (!updateFolder.isEmpty())
        services->downloads().setUpdateFolderForTests(updateFolder);
    startDetached([services]() { return services->downloads().init(); }, QStringLiteral("DownloadService init error"));
    co_await services->startNotifications();

    ErrorLog::hook();

    // Number and date formats follow en_US; the interface itself is Chinese.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    co_await cleanupPendingUpdate(services->downloads());

    // A secret store that does not work is replaced by one that lasts for this run.
    co_await Platform::ensureWorkingSecretStore();

    auto auth = std::make_unique<AuthProvider>(_preferences);
    auth->addSignOutHook([services]() { return services->stopReminders(); });
    AuthProvider *authPtr = auth.get();

    services->startAutoSync(_preferences);
    const auto startSync = [services] { services->startSync(); };

    // The window comes up before the restore: its guard shows a spinner until the
    // signed-in state is known, so a stalled server never withholds the window.
    _stores = std::make_unique<AppStores>(*services, _preferences, std::move(auth));
    QObject::connect(_stores.get(), &AppStores::taskStoreCreated, _stores.get(),
                     [services](TaskProvider *tasks) { feedReminders(*services, tasks); });
    _window = std::make_unique<QuillMossApp>(*_stores, pageFactory);
    _window->listenToCache(services->database());
    _window->setSyncStarter(startSync);
    if (showWindow) {
        _window->resize(1280, 800);
        _window->show();
        auto *watch = new WindowLossWatch(_window->windowHandle(), _window.get());
        QObject::connect(watch, &WindowLossWatch::lost, watch, [lost = windowLost] {
            if (lost)
                lost();
        });
    }

    {
        const WorkUnderWay counted;
        co_await cacheOpen;
    }
    try {
        co_await authPtr->loadToken();
    } catch (const std::exception &e) {
        ErrorLog::captureAsync(QString::fromUtf8(e.what()));
    }
    startDetached([authPtr]() { return authPtr->refreshToken(); }, QStringLiteral("refreshToken"));
    startSync();
}
