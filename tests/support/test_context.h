#pragma once

#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"

#include <QTemporaryDir>

#include <memory>

class AppServices;
class AuthProvider;
class LocalDatabase;
class Preferences;

// What most service and store tests need: a scripted server the app points at,
// preferences in a temporary folder, fake platform services installed, and the
// app's services over a cache of this test's own.
class TestContext {
public:
    TestContext();
    ~TestContext();

    QString path(const QString &name) const { return dir.filePath(name); }
    // The preference file's raw text (to prove no secret is in it).
    QByteArray preferenceFileText() const;

    // An AuthProvider signed in as `userId` with `token` through a scripted sign-in.
    std::unique_ptr<AuthProvider> signedIn(const QString &userId = QStringLiteral("u1"),
                                           const QString &token = QStringLiteral("tok"));
    // An AuthProvider that restored what the secret store and the preferences
    // hold, as at a start: signed out when they hold nothing.
    std::unique_ptr<AuthProvider> restored();

    // The services and their cache (at cachePath), made on first use, so they
    // take the fakes the test has put in place by then. One set per test: no
    // test's cache reaches the next.
    AppServices &services();
    LocalDatabase &database();
    // A new set of services over the same cache file, as at the next start: the
    // old set goes first, its requests ended. Stores made over it must be gone.
    AppServices &restartServices();

    QTemporaryDir dir;
    // Where services() keeps the cache; a test may point it elsewhere before.
    QString cachePath = dir.filePath(QStringLiteral("cache.db"));
    FakeServer server;
    std::unique_ptr<Preferences> preferences;
    FakeSecretStore *secrets = nullptr;
    FakeDeviceInfo *device = nullptr;
    FakeConnectivity *connectivity = nullptr;

private:
    std::unique_ptr<AppServices> _services;
};
