#include "support/test_context.h"

#include "support/async_test.h"
#include "support/test_session.h"

#include "config/server_config.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "services/preferences.h"
#include "utils/device_identity.h"

#include <QFile>
#include <QJsonObject>

#include <stdexcept>

TestContext::TestContext()
{
    test::session().clear();
    if (!ServerConfig::setBaseUrl(server.baseUrl()))
        throw std::runtime_error("TestContext: base URL refused");
    preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.json")));
    auto secretStore = std::make_unique<FakeSecretStore>();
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
    test::session().clear();
    Platform::reset();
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
    server.clearRequests();
    return auth;
}

std::unique_ptr<AuthProvider> TestContext::restored()
{
    auto auth = std::make_unique<AuthProvider>(*preferences);
    test::await(auth->loadToken());
    return auth;
}
