/*
 * Shows that one AppServices set shares a single cache and download state among its services, and
 * that separate sets share neither. The first test writes through three services, reads the rows
 * back through the context's database and lets sync push them to the fake server. The others put
 * two contexts or two sets side by side and check that what one stores stays out of the other.
 */
#include "services/app_services.h"

#include "providers/auth_provider.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace {

// Gathers the table names over every push request so far. Being a set, it hides how many records
// or requests there were; it only tells which tables were sent.
QSet<QString> pushedTables(const TestContext &ctx)
{
    QSet<QString> tables;
    for (const RestRequest &push : ctx.server.requestsTo("POST", "/sync/push"))
        for (const QJsonValue &record : FakeServer::jsonBody(push).value("records").toArray())
            tables.insert(record.toObject().value("table_name").toString());
    return tables;
}

}  // namespace

// What the services of a set write offline lands in the set's one cache, and
// the set's sync pushes it from there.
TEST(AppServicesTest, EveryServiceKeepsTheOneCacheOfItsSet)
{
    TestContext ctx;
    AppServices &services = ctx.services();
    // Set before the writes, because the pending rows are looked up under u1 below.
    test::session().setUserId(QStringLiteral("u1"));

    NewPerson person;
    person.name = QStringLiteral("张三");
    test::await(services.persons().createPerson(person));
    NewTask task;
    task.title = QStringLiteral("买菜");
    test::await(services.tasks().createTask(task));
    TransactionFields lunch;
    lunch.amount = 12;
    lunch.direction = QStringLiteral("expense");
    lunch.type = QStringLiteral("daily");
    lunch.date = QDateTime(QDate(2026, 12, 15), QTime(12, 0));
    test::await(services.transactions().createTransaction(lunch));

    LocalDatabase &cache = ctx.database();
    // Read from the context's database, not through the services, so a service with a cache of its
    // own would leave a count of 0 here.
    EXPECT_EQ(cache.getPendingSync(QStringLiteral("u1"), QStringLiteral("persons")).size(), 1);
    EXPECT_EQ(cache.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks")).size(), 1);
    EXPECT_EQ(cache.getPendingSync(QStringLiteral("u1"), QStringLiteral("transactions")).size(), 1);

    // Signing in comes only now, after the rows are waiting; the push then has three of them to
    // send.
    auto auth = ctx.signedIn(QStringLiteral("u1"));
    ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 3}, {"conflicts", 0}});
    const SyncPushResult pushed = test::await(services.sync().pushToCloud());
    EXPECT_TRUE(pushed.success);
    EXPECT_EQ(pushedTables(ctx), (QSet<QString>{"persons", "tasks", "transactions"}));
    // A successful push also clears the mark of a local change, so the task is no longer listed as
    // updated here.
    EXPECT_TRUE(cache.getLocallyUpdatedIds(QStringLiteral("tasks")).isEmpty());
}

// One set per test: what one test cached is not in the next one's cache.
TEST(AppServicesTest, EachTestHasACacheOfItsOwn)
{
    // Lives outside the block so that the path can still be compared once the first context is
    // gone.
    QString firstPath;
    {
        TestContext first;
        first.database().cacheTasks(
            {QJsonObject{{"id", "t1"}, {"user_id", "u1"}, {"title", "买菜"}, {"is_active", 1}}});
        // Proves that the row was stored; without this the empty result of the second context
        // would show nothing.
        ASSERT_EQ(first.database().getCachedTasks(QStringLiteral("u1")).size(), 1);
        firstPath = first.database().path();
    }
    TestContext second;
    EXPECT_NE(second.database().path(), firstPath);
    EXPECT_TRUE(second.database().getCachedTasks(QStringLiteral("u1")).isEmpty());
}

// The download, its state and the update folder belong to one set, not to the
// process: what one set follows, another does not see.
TEST(AppServicesTest, EachSetFollowsItsOwnDownload)
{
    TestContext ctx;
    // Two sets with database files of their own, next to the set that belongs to ctx.
    AppServices one(ctx.path(QStringLiteral("one.db")));
    AppServices two(ctx.path(QStringLiteral("two.db")));
    one.downloads().setUpdateFolderForTests(ctx.path(QStringLiteral("updates-one")));
    two.downloads().setUpdateFolderForTests(ctx.path(QStringLiteral("updates-two")));

    one.downloads().state().setActiveVersion(QStringLiteral("0.7.0"));
    one.downloads().setExitHandler([] {});
    EXPECT_EQ(one.downloads().state().activeVersion(), QStringLiteral("0.7.0"));
    // The version is optional: a set that follows no download has no value, not an empty text.
    EXPECT_FALSE(two.downloads().state().activeVersion());
    EXPECT_EQ(two.downloads().updateFolder(), ctx.path(QStringLiteral("updates-two")));
    EXPECT_EQ(one.downloads().updateFolder(), ctx.path(QStringLiteral("updates-one")));
}
