/*
 * Builds and tears down the surroundings a service test runs in. The constructor clears the shared
 * session, points the app at the scripted server and installs fakes in Platform; the services come
 * later, on the first call to services(), so a test can still adjust the fakes or the cache path.
 * Teardown runs the other way: running requests are ended, then the services go, then the session
 * and the fakes.
 */
#include "support/test_context.h"

#include "support/async_test.h"
#include "support/settle.h"
#include "support/test_session.h"

#include "config/server_config.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "services/app_services.h"
#include "services/network_pool.h"
#include "services/preferences.h"
#include "services/server_reachability.h"
#include "utils/device_identity.h"

#include <QFile>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <stdexcept>

namespace {

// Ends every request still running, so the coroutine waiting on it resumes now,
// while the services it belongs to still stand.
void endRequests()
{
    // Aborting a reply lets its coroutine resume in runPostedEvents(), and that coroutine may send
    // another request, so the replies are looked up again each round. The loop ends after a round
    // that found nothing running; ten rounds cap a chain that keeps starting new ones.
    for (int round = 0; round < 10; ++round) {
        bool running = false;
        for (QNetworkReply *reply : NetworkPool::repliesUnderWay()) {
            if (reply->isRunning()) {
                reply->abort();
                running = true;
            }
        }
        test::runPostedEvents();
        if (!running)
            return;
    }
}

}  // namespace

TestContext::TestContext()
{
    test::session().clear();
    // What an earlier test's requests left of the server's reachability is not this test's.
    ServerReachability::instance().resetForTesting();
    if (!ServerConfig::setBaseUrl(server.baseUrl()))
        throw std::runtime_error("TestContext: base URL refused");
    preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
    auto secretStore = std::make_unique<FakeSecretStore>();
    // The plain pointer is taken before the move hands the fake to Platform, so a test can still
    // steer it; the two fakes below work alike.
    secrets = secretStore.get();
    Platform::setSecretStore(std::move(secretStore));
    auto deviceInfo = std::make_unique<FakeDeviceInfo>();
    device = deviceInfo.get();
    Platform::setDeviceInfo(std::move(deviceInfo));
    auto net = std::make_unique<FakeConnectivity>(true);
    connectivity = net.get();
    Platform::setConnectivity(std::move(net));
    resetDeviceInfoForTesting();
}

TestContext::~TestContext()
{
    // The services go while the fakes they were made with still stand.
    if (_services)
        endRequests();
    _services.reset();
    test::session().clear();
    Platform::reset();
}

AppServices &TestContext::services()
{
    if (!_services)
        _services = std::make_unique<AppServices>(cachePath);
    return *_services;
}

AppServices &TestContext::restartServices()
{
    if (_services)
        endRequests();
    _services.reset();
    return services();
}

LocalDatabase &TestContext::database()
{
    return services().database();
}

QByteArray TestContext::preferenceFileText() const
{
    QFile file(preferences->path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<AuthProvider> TestContext::signedIn(const QString &userId, const QString &token)
{
    auto auth = std::make_unique<AuthProvider>(*preferences);
    server.enqueueJson("POST", "/auth/login", 200,
                       QJsonObject{{"token", token}, {"user", QJsonObject{{"id", userId}, {"username", "tester"}}}});
    test::await(auth->login(QStringLiteral("tester"), QStringLiteral("secret1")));
    // The sign-in's own request is forgotten, so a test sees just the requests it causes
    // afterwards.
    server.clearRequests();
    return auth;
}

std::unique_ptr<AuthProvider> TestContext::restored()
{
    auto auth = std::make_unique<AuthProvider>(*preferences);
    test::await(auth->loadToken());
    return auth;
}
