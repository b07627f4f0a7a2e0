/*
 * Runs the sync manager against a development server over the full path: sign-in, an offline edit,
 * a push from one device and a pull on another. The two devices are simulated in one process by
 * separate preferences and separate cache files, while connectivity and the auth service are
 * shared. The server's request log shows what was sent, and its stored records show what arrived.
 */
#include "services/sync_manager.h"

#include "config/server_config.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "services/local_database.h"
#include "services/preferences.h"
#include "services/stable_device_id.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_context.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QUuid>

namespace {

class SyncEndToEndTest : public testing::Test {
protected:
    SyncEndToEndTest() : dev(DevServer::Options{.testMode = true})
    {
        // A start() result of 0 means failure. The constructor throws because googletest's fatal
        // assertions cannot be used in constructors, and no test may run without the server's
        // address in place.
        if (dev.start() == 0 || !ServerConfig::setBaseUrl(dev.baseUrl()))
            throw std::runtime_error("dev server did not start");
    }

    QList<RestRequest> syncRequests() const
    {
        QList<RestRequest> out;
        for (const RestRequest &r : dev.requests())
            if (r.path.startsWith("/sync/"))
                out.append(r);
        return out;
    }

    TestContext ctx;
    DevServer dev;
    AuthService auth;
};

}  // namespace

TEST_F(SyncEndToEndTest, AnOfflineTaskReachesTheServerAndASecondDevice)
{
    // First device: the password sign-in registers the new account.
    AuthProvider first(*ctx.preferences);
    test::await(first.login("moss_user", "secret123"));
    ASSERT_TRUE(first.isSignedIn()) << first.error().value_or("").toStdString();
    ASSERT_TRUE(first.isNewUser());
    const QString userId = *first.userId();

    LocalDatabase firstCache(ctx.path("first.db"));
    SyncManager firstSync(firstCache, auth);

    // Created while offline: only the cache knows it, and a sync sends nothing.
    ctx.connectivity->setOnline(false);
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString now = LocalDatabase::localTimestamp();
    // Lists and objects are given as JSON values here, and the checks below expect the same
    // structures on the server and in the second cache, not their text form.
    firstCache.updateRecordLocally("tasks", id,
                                   {{"user_id", userId},
                                    {"title", "离线创建的任务"},
                                    {"status", "pending"},
                                    {"priority", "high"},
                                    {"person_ids", QJsonArray{"p1", "p2"}},
                                    {"reminder", QJsonObject{{"minutes_before", 30}}},
                                    {"is_active", 1},
                                    {"created_at", now}});
    // The edit stays flagged in the cache after this offline attempt, which is what lets the
    // online sync below find and push it.
    test::await(firstSync.sync(&first.preferences()));
    EXPECT_TRUE(syncRequests().isEmpty());

    ctx.connectivity->setOnline(true);
    test::await(firstSync.sync(&first.preferences()));

    const QJsonArray onServer = dev.records(userId, "tasks");
    ASSERT_EQ(onServer.size(), 1);
    const QJsonObject stored = onServer.first().toObject();
    EXPECT_EQ(stored.value("id"), id);
    EXPECT_EQ(stored.value("title"), "离线创建的任务");
    EXPECT_EQ(stored.value("person_ids"), (QJsonArray{"p1", "p2"}));
    EXPECT_EQ(stored.value("reminder"), (QJsonObject{{"minutes_before", 30}}));
    // An empty set means the push was accepted and the flag cleared, so the next sync would not
    // send the task again.
    EXPECT_TRUE(firstCache.getLocallyUpdatedIds("tasks").isEmpty());

    // Second device: its own preferences and cache, the same account.
    Preferences secondPreferences(ctx.path("second-preferences.json"));
    AuthProvider second(secondPreferences);
    test::await(second.login("moss_user", "secret123"));
    ASSERT_TRUE(second.isSignedIn()) << second.error().value_or("").toStdString();
    EXPECT_FALSE(second.isNewUser());
    EXPECT_EQ(second.userId(), userId);

    LocalDatabase secondCache(ctx.path("second.db"));
    SyncManager secondSync(secondCache, auth);
    // Clearing the log after the second sign-in limits the checks below to the second device's
    // sync. Without it the first device's push and registration would be counted too.
    dev.clearRequests();
    test::await(secondSync.sync(&second.preferences()));

    const QList<QJsonObject> pulled = secondCache.getCachedTasks(userId);
    ASSERT_EQ(pulled.size(), 1);
    EXPECT_EQ(pulled.first().value("id"), id);
    EXPECT_EQ(pulled.first().value("title"), "离线创建的任务");
    EXPECT_EQ(pulled.first().value("person_ids"), (QJsonArray{"p1", "p2"}));
    EXPECT_EQ(pulled.first().value("reminder"), (QJsonObject{{"minutes_before", 30}}));
    EXPECT_TRUE(secondCache.getLocallyUpdatedIds("tasks").isEmpty());
    // Nothing was flagged there: the second device pushes nothing.
    for (const RestRequest &r : syncRequests())
        EXPECT_EQ(r.path, "/sync/pull");
    // The second device registered itself under its own stable id.
    const auto registrations = dev.requestsTo("POST", "/auth/devices/register");
    ASSERT_EQ(registrations.size(), 1);
    EXPECT_EQ(FakeServer::jsonBody(registrations.first()).value("device_id"), stableDeviceId(secondPreferences));
    // The id depends on the preferences store, so two stores for one account must give two
    // different devices.
    EXPECT_NE(stableDeviceId(secondPreferences), stableDeviceId(*ctx.preferences));
}
