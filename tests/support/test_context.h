#pragma once

#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/fake_secret_store.h"
#include "support/fake_server.h"

#include <QTemporaryDir>

#include <memory>

class AuthProvider;
class Preferences;

// What most service and store tests need: a scripted server the app points at,
// preferences in a temporary folder, and fake platform services installed.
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

    QTemporaryDir dir;
    FakeServer server;
    std::unique_ptr<Preferences> preferences;
    FakeSecretStore *secrets = nullptr;
    FakeDeviceInfo *device = nullptr;
    FakeConnectivity *connectivity = nullptr;
};
