#include "app/start_up.h"

#include "app/quillmoss_app.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "services/sync_manager.h"
#include "utils/detached_task.h"

#include <QDebug>
#include <QLocale>

StartUp::StartUp(Preferences &preferences) : _preferences(preferences) {}

StartUp::~StartUp() = default;

QCoro::Task<void> StartUp::run()
{
    // Number and date formats follow en_US; the interface itself is Chinese.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // A secret store that does not work is replaced by one that lasts for this run.
    co_await Platform::ensureWorkingSecretStore();

    auto auth = std::make_unique<AuthProvider>(_preferences);
    try {
        co_await auth->loadToken();
    } catch (const std::exception &e) {
        qWarning().noquote() << "loadToken failed:" << e.what();
    }
    AuthProvider *authPtr = auth.get();
    startDetached([authPtr]() { return authPtr->refreshToken(); }, QStringLiteral("refreshToken"));

    SyncManager::instance().init(authPtr);
    const auto startSync = [authPtr] {
        startDetached(
            [authPtr]() -> QCoro::Task<void> {
                co_await SyncManager::instance().sync(authPtr);
            },
            QStringLiteral("sync"));
    };
    startSync();

    _stores = std::make_unique<AppStores>(_preferences, std::move(auth));
    _window = std::make_unique<QuillMossApp>(*_stores);
    _window->setSyncStarter(startSync);
    if (showWindow) {
        _window->resize(1280, 800);
        _window->show();
    }
}
