#include "app/quillmoss_app.h"
#include "app/start_up.h"
#include "models/pending_update.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/main_screen.h"
#include "services/download_service.h"
#include "services/local_database.h"
#include "services/preferences.h"
#include "services/sync_manager.h"
#include "widgets/navigator.h"

#include "support/async_test.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

class StartUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        SyncManager::instance().setDatabase(&db);
        // The shell's real pages start loads that would outlive this test's stores.
        MainScreen::setPageFactory([](int) { return new QWidget; });
    }
    void TearDown() override
    {
        MainScreen::setPageFactory({});
        SyncManager::instance().resetForTesting();
    }

    TestContext ctx;
    LocalDatabase db{ctx.path(QStringLiteral("cache.db"))};
};

QStringList paths(const QList<RestRequest> &requests)
{
    QStringList out;
    for (const auto &r : requests)
        out << r.path;
    return out;
}

}  // namespace

TEST_F(StartUpTest, RestoresTheSignInThenSyncsAndOpensTheShell)
{
    ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("tok"));
    ctx.preferences->setString(AuthProvider::userKey, QStringLiteral(R"({"id":"u1","username":"a"})"));
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "u1"}, {"username", "a"}});
    ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "d1"}, {"is_active", true}});
    ctx.server.onJson("POST", "/auth/refresh", 200, QJsonObject{{"token", "tok"}});
    ctx.server.onJson("POST", "/sync/pull", 200, QJsonObject{{"records", QJsonArray{}}, {"has_more", false}});

    StartUp startUp(*ctx.preferences);
    startUp.showWindow = false;
    test::await(startUp.run());
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/sync/pull") == 7; }));

    const QStringList order = paths(ctx.server.requests());
    EXPECT_EQ(order.first(), QStringLiteral("/auth/me"));
    EXPECT_LT(order.indexOf("/auth/me"), order.indexOf("/auth/devices/register"));
    EXPECT_LT(order.indexOf("/auth/devices/register"), order.indexOf("/sync/pull"));
    EXPECT_TRUE(order.contains("/auth/refresh"));
    EXPECT_EQ(startUp.window()->initialRoute(), QStringLiteral("/home"));
    EXPECT_EQ(startUp.window()->navigator()->currentRouteName(), QStringLiteral("/home"));
}

TEST_F(StartUpTest, WithoutASignInOpensTheSignInPageAndSendsNothing)
{
    StartUp startUp(*ctx.preferences);
    startUp.showWindow = false;
    test::await(startUp.run());
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(startUp.window()->navigator()->currentRouteName(), QStringLiteral("/"));
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(StartUpTest, GuardSendsASignedOutUserToTheSignInPage)
{
    StartUp startUp(*ctx.preferences);
    startUp.showWindow = false;
    test::await(startUp.run());
    // The route the profile pages use after a sign-out.
    startUp.window()->navigator()->pushReplacementNamed(QStringLiteral("/login"));
    ASSERT_TRUE(
        test::spinUntil([&] { return startUp.window()->navigator()->currentRouteName() == QLatin1String("/"); }));
}

namespace {

void writePendingUpdate(const QString &folder, const QString &version)
{
    QDir().mkpath(folder);
    PendingUpdate record;
    record.version = version;
    record.platform = QStringLiteral("windows");
    record.installPath = folder + QStringLiteral("/setup.exe");
    QFile installer(record.installPath);
    installer.open(QIODevice::WriteOnly);
    installer.write("MZ");
    installer.close();
    QFile file(folder + QStringLiteral("/pending-update.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(record.toJson()).toJson());
}

}  // namespace

TEST_F(StartUpTest, StalePendingUpdateIsClearedAndANewerOneStays)
{
    const struct {
        const char *version;
        bool kept;
    } cases[] = {{"0.6.8", false}, {"0.6.7", false}, {"0.6.9", true}};
    for (const auto &c : cases) {
        const QString folder = ctx.path(QStringLiteral("updates-") + QString::fromLatin1(c.version));
        DownloadService::setUpdateFolderForTests(folder);
        writePendingUpdate(folder, QString::fromLatin1(c.version));
        StartUp startUp(*ctx.preferences);
        startUp.showWindow = false;
        test::await(startUp.run());
        EXPECT_EQ(QFile::exists(folder + "/pending-update.json"), c.kept) << c.version;
        EXPECT_EQ(QFile::exists(folder + "/setup.exe"), c.kept) << c.version;
    }
    DownloadService::setUpdateFolderForTests(QString());
}
