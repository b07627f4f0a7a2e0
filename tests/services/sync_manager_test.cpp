/*
 * Tests the sync manager with a scripted server: device registration, then paged pulls table by
 * table, then one push of the rows edited locally. Pulled rows go into a local cache, where a row
 * flagged as locally updated wins over the server's copy until a push clears its flag. The tests
 * script replies per table and then compare the request log, the cache contents, the flags and the
 * captured log lines. Later tests cover triggers that start a sync, odd page contents, paging
 * limits and the cursor kept between syncs. The manager has static settings and outlives single
 * calls, so the fixture resets it around each test.
 */
#include "services/sync_manager.h"

#include "models/record_text.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/cache_schema.h"
#include "services/http_client.h"
#include "services/local_database.h"
#include "services/preferences.h"
#include "services/sqlite_connection.h"
#include "services/stable_device_id.h"
#include "services/sync_tables.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include "support/async_test.h"
#include "support/fake_connectivity.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/settle.h"
#include "support/table_dump.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// Collects console lines while alive.
class LogCapture {
public:
    LogCapture()
    {
        // The list is shared by all instances, so a new capture starts by dropping the lines of
        // the one before.
        lines().clear();
        _previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }

    static bool contains(const QString &part)
    {
        for (const QString &line : lines())
            if (line.contains(part))
                return true;
        return false;
    }
    static QStringList &lines()
    {
        // A Qt message handler is a plain function pointer without user data, so the lines must
        // live in static storage and not in the object.
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); }
    QtMessageHandler _previous = nullptr;
};

QJsonObject rec(const QString &id, const QString &updatedAt, QJsonObject fields = {})
{
    fields.insert("id", id);
    // An empty stamp leaves the key out altogether, which is how a test builds a page without
    // updated_at.
    if (!updatedAt.isEmpty())
        fields.insert("updated_at", updatedAt);
    return fields;
}

QJsonObject person(const QString &id, const QString &updatedAt, const QString &name = QStringLiteral("张三"))
{
    return rec(id, updatedAt, {{"user_id", "u1"}, {"name", name}, {"is_active", 1}});
}

QJsonObject task(const QString &id, const QString &updatedAt, const QString &title = QStringLiteral("买菜"))
{
    return rec(id, updatedAt, {{"user_id", "u1"}, {"title", title}, {"is_active", 1}});
}

// hasMore is a JSON value and not a bool, so a test can send a wrong type such as the text "true".
RestReply page(const QList<QJsonObject> &records, const QJsonValue &hasMore = false)
{
    QJsonArray list;
    for (const QJsonObject &r : records)
        list.append(r);
    return RestReply::json(200, toJsonBytes(QJsonObject{{"records", list}, {"has_more", hasMore}}));
}

class SyncManagerTest : public testing::Test {
protected:
    SyncManagerTest()
    {
        // The reset runs before the test scripts anything and again in the destructor, so that
        // state from one test does not reach the next. The destructor body runs while ctx still
        // exists, so manager() is still valid there.
        manager().resetForTesting();
        ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "reg-1"}, {"is_active", true}});
        // Pull replies are queued per table and handed out in order. When a table's queue is empty
        // it gets an empty page with has_more false, so a table that a test does not script ends
        // after one request.
        ctx.server.onHandler("POST", "/sync/pull", [this](const RestRequest &request) {
            const QString table = FakeServer::jsonBody(request).value("table_name").toString();
            QList<RestReply> &replies = pages[table];
            return replies.isEmpty() ? page({}) : replies.takeFirst();
        });
        ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 0}, {"conflicts", 0}});
    }
    ~SyncManagerTest() override { manager().resetForTesting(); }

    SyncManager &manager() { return ctx.services().sync(); }

    QList<QJsonObject> pullBodies(const QString &table) const
    {
        QList<QJsonObject> out;
        for (const RestRequest &r : ctx.server.requestsTo("POST", "/sync/pull")) {
            const QJsonObject body = FakeServer::jsonBody(r);
            if (body.value("table_name") == table)
                out.append(body);
        }
        return out;
    }
    QJsonArray pushedRecords() const
    {
        const auto pushes = ctx.server.requestsTo("POST", "/sync/push");
        // Looks at the latest push alone, so a test with two pushes sees the second one's records.
        // Without a push the array is empty.
        return pushes.isEmpty() ? QJsonArray() : FakeServer::jsonBody(pushes.last()).value("records").toArray();
    }
    QJsonObject pushedRecord(const QString &id) const
    {
        for (const QJsonValue &v : pushedRecords())
            if (v.toObject().value("id") == id)
                return v.toObject();
        // An unknown id gives an empty object, so a comparison on one of its fields fails as a
        // normal check.
        return {};
    }
    // A row edited on this device and not pushed yet.
    void localEdit(const QString &table, const QString &id, QJsonObject fields)
    {
        // The push selects rows by the signed-in user, so an edit without an owner would not be
        // sent. A test can pass another user_id to make a row that belongs to someone else.
        if (!fields.contains("user_id"))
            fields.insert("user_id", "u1");
        db.updateRecordLocally(table, id, fields);
    }

    TestContext ctx;
    // Bound from ctx, so ctx has to be declared before it.
    LocalDatabase &db = ctx.database();
    QHash<QString, QList<RestReply>> pages;
};

}  // namespace

TEST_F(SyncManagerTest, PullFollowsTheCursorAndStoresRepeatedIdsOnce)
{
    // The second page repeats "b" because the cursor is inclusive: it asks for records up to the
    // stamp of the last one received. Four records arrive, but three ids are counted and stored.
    pages["tasks"] = {page({task("a", "2024-03-02T10:00:00"), task("b", "2024-03-01T09:00:00")}, true),
                      page({task("b", "2024-03-01T09:00:00"), task("c", "2024-02-01T08:00:00")}, false)};
    auto auth = ctx.signedIn();

    const SyncPullResult result = test::await(manager().pullFromCloud());

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.pulled, 3);
    const auto bodies = pullBodies("tasks");
    ASSERT_EQ(bodies.size(), 2);
    // The first request of a pull without a kept cursor has no "since" key at all. The second
    // takes its value from "b", the oldest record on the first page.
    EXPECT_EQ(bodies[0], (QJsonObject{{"table_name", "tasks"}, {"limit", 500}}));
    EXPECT_EQ(bodies[1], (QJsonObject{{"table_name", "tasks"}, {"limit", 500}, {"since", "2024-03-01T09:00:00"}}));
    EXPECT_EQ(test::idsOf(db.getCachedTasks("u1")), (QStringList{"a", "b", "c"}));
    // Every table is asked, in the sync order, with the bearer token.
    QStringList asked;
    for (const RestRequest &r : ctx.server.requestsTo("POST", "/sync/pull")) {
        const QString table = FakeServer::jsonBody(r).value("table_name").toString();
        // Repeated requests for one table in a row collapse into one entry, so the two pages of
        // tasks count once. A table asked again after another one would show up twice and fail the
        // comparison.
        if (asked.isEmpty() || asked.last() != table)
            asked.append(table);
        EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(r.header("Content-Type"), QByteArray("application/json"));
    }
    EXPECT_EQ(asked, SyncTables::tables());
}

TEST_F(SyncManagerTest, PullStopRules)
{
    // Each case queues more replies than the pull should use. The request count then shows where
    // paging stopped, and the cached ids show that the pages before the stop were kept.
    struct Case {
        const char *name;
        QList<RestReply> replies;
        int requests;
        QStringList cached;
        bool signInDropped = false;
    };
    // In the case where the candidate equals the cursor, page one sets the cursor to "5" and page
    // two offers "5" again. Asking once more would repeat the same request, so paging ends after
    // two requests with "a" and "b" stored. The 401 and 500 cases keep "a" from the first page,
    // although the second request failed.
    const QList<Case> cases{
        {"has_more false", {page({person("a", "5")}, false), page({person("b", "4")})}, 1, {"a"}},
        {"has_more not exactly true", {page({person("a", "5")}, "true"), page({person("b", "4")})}, 1, {"a"}},
        {"no updated_at on the page", {page({person("a", "")}, true), page({person("b", "4")})}, 1, {"a"}},
        {"candidate equals the cursor",
         {page({person("a", "5")}, true), page({person("b", "5")}, true), page({person("c", "4")})},
         2,
         {"a", "b"}},
        {"empty page", {page({}, true), page({person("b", "4")})}, 1, {}},
        {"401", {page({person("a", "5")}, true), RestReply::json(401, "{}"), page({person("c", "4")})}, 2, {"a"}, true},
        {"500", {page({person("a", "5")}, true), RestReply::json(500, "{}"), page({person("c", "4")})}, 2, {"a"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate cache file per case keeps rows and cursors of one case out of the next.
        LocalDatabase cache(ctx.path(QStringLiteral("stop%1.db").arg(++n)));
        SyncManager syncing(cache, ctx.services().auth());
        pages.clear();
        pages["persons"] = c.replies;
        // The counts below are per case, so they rely on the request log being empty once
        // signedIn() returns.
        auto auth = ctx.signedIn();

        test::await(syncing.pullFromCloud());

        EXPECT_EQ(pullBodies("persons").size(), c.requests);
        EXPECT_EQ(test::idsOf(cache.getCachedPersons("u1")), c.cached);
        // The stored user entry shows whether the session survived: a 401 removes it, a 500 leaves
        // it.
        EXPECT_EQ(ctx.preferences->contains(AuthProvider::userKey), !c.signInDropped);
        // A 401 on one table does not stop the next ones.
        EXPECT_EQ(ctx.server.count("POST", "/sync/pull") - c.requests, SyncTables::tables().size() - 1);
    }
}

TEST_F(SyncManagerTest, AFailingTableIsLoggedAndTheOthersStillArrive)
{
    LogCapture log;
    // Valid JSON of the wrong shape and text that is no JSON must both count as a failure of that
    // one table.
    pages["persons"] = {RestReply::json(200, "[1, 2]")};
    pages["accounts"] = {RestReply::json(200, "not json")};
    // A category without its required columns cannot be stored: the whole table is dropped.
    pages["transaction_categories"] = {page({rec("cat", "1", {{"user_id", "u1"}})})};
    pages["tasks"] = {page({task("t1", "2024-01-01")})};
    auto auth = ctx.signedIn();

    const SyncPullResult result = test::await(manager().pullFromCloud());

    // A failed table does not make the whole pull fail. The result still says success and counts
    // just the one task that was stored, so the log lines are what reveal the three lost tables.
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.pulled, 1);
    EXPECT_EQ(test::idsOf(db.getCachedTasks("u1")), QStringList{"t1"});
    EXPECT_TRUE(LogCapture::contains("Sync pull persons error: "));
    EXPECT_TRUE(LogCapture::contains("Sync pull accounts error: "));
    EXPECT_TRUE(LogCapture::contains("Sync pull transaction_categories error: "));
    EXPECT_FALSE(LogCapture::contains("Sync pull tasks error"));
}

TEST_F(SyncManagerTest, FlaggedRowSurvivesThePullAndIsPushedInTheSameSync)
{
    // The row is cached first and then edited, so it exists with a server stamp and carries the
    // local flag. The server's copy below has a newer stamp, which shows that the flag and not the
    // date decides which version stays.
    db.cacheTasks({task("t1", "2024-01-01", "旧标题")});
    localEdit("tasks", "t1", {{"title", "本地修改"}});
    pages["tasks"] = {page({task("t1", "2024-05-01", "服务器标题"), task("t2", "2024-04-01", "新任务")})};
    ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 1}, {"conflicts", 0}});
    auto auth = ctx.signedIn();

    test::await(manager().sync(&auth->preferences()));

    QHash<QString, QString> titles;
    for (const QJsonObject &row : db.getCachedTasks("u1"))
        titles.insert(row.value("id").toString(), row.value("title").toString());
    EXPECT_EQ(titles.value("t1"), "本地修改");
    EXPECT_EQ(titles.value("t2"), "新任务");
    ASSERT_EQ(pushedRecords().size(), 1);
    EXPECT_EQ(pushedRecord("t1").value("title"), "本地修改");
    // The push reply reports no conflicts, so the flag is gone and a later pull may replace the
    // row.
    EXPECT_TRUE(db.getLocallyUpdatedIds("tasks").isEmpty());
    // Register, then all pulls, then the push.
    const auto &all = ctx.server.requests();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first().path, "/auth/devices/register");
    // The push being last matters: the pull has to see the flag while it is still set, or it would
    // overwrite the edit before it was sent.
    EXPECT_EQ(all.last().path, "/sync/push");
    EXPECT_EQ(ctx.server.count("POST", "/sync/push"), 1);
}

TEST_F(SyncManagerTest, PushRecordsCarryTheTablesFieldsAndDecodedLists)
{
    localEdit("tasks", "del", {{"title", "删掉的"}, {"is_active", 1}});
    // Marking the row for deletion changes the operation that is sent, while the row's fields
    // still go along, as the title check below shows.
    db.markRecordSyncNeeded("tasks", "del", QStringLiteral("delete"));
    // The list and the object are stored as JSON text here and must be sent decoded. The null
    // notes and the two device or server fields, created_at and reminder_notified_at, are there to
    // prove that they are left out.
    localEdit("tasks", "two",
              {{"title", "两人"},
               {"person_ids", "[\"p1\",\"p2\"]"},
               {"status", "IN_PROGRESS"},
               {"reminder", "{\"minutes_before\":15}"},
               {"reminder_notified_at", "2024-01-01T08:00:00"},
               {"created_at", "2024-01-01T00:00:00"},
               {"is_active", 1},
               {"notes", QJsonValue()}});
    // Edge values of the same columns: an empty person_ids becomes an empty list, a reminder that
    // does not parse becomes an explicit null, and an is_active of "0", even as text, turns the
    // operation into a delete.
    localEdit("tasks", "none", {{"title", "无人"}, {"person_ids", ""}, {"reminder", "not json"}, {"is_active", "0"}});
    // A bare id that is not a JSON list is sent as a list with that one id.
    localEdit("tasks", "odd", {{"title", "一人"}, {"person_ids", "p9"}, {"is_active", 1}});
    localEdit("persons", "pp",
              {{"name", "李四"},
               {"contacts", QJsonArray{QJsonObject{{"type", "qq"}}}},
               {"tags", QJsonArray{"同事"}},
               {"category", "VIP"},
               {"is_active", 1}});
    auto auth = ctx.signedIn();

    const SyncPushResult result = test::await(manager().pushToCloud());

    EXPECT_TRUE(result.success);
    ASSERT_EQ(pushedRecords().size(), 5);
    // Tables go in the sync order: persons before tasks.
    EXPECT_EQ(pushedRecords().first().toObject().value("table_name"), "persons");

    // This row was still active when it was edited, so the delete comes from the mark and not from
    // is_active.
    const QJsonObject del = pushedRecord("del");
    EXPECT_EQ(del.value("operation"), "delete");
    EXPECT_EQ(del.value("title"), "删掉的");
    EXPECT_EQ(del.value("table_name"), "tasks");
    EXPECT_TRUE(del.value("updated_at").isString());

    const QJsonObject two = pushedRecord("two");
    EXPECT_EQ(two.value("operation"), "update");
    EXPECT_EQ(two.value("person_ids"), (QJsonArray{"p1", "p2"}));
    EXPECT_EQ(two.value("reminder"), (QJsonObject{{"minutes_before", 15}}));
    EXPECT_EQ(two.value("status"), "in_progress");
    QStringList keys = two.keys();
    keys.sort();
    QStringList expected{"table_name", "id", "operation", "updated_at", "title", "person_ids", "status", "reminder"};
    expected.sort();
    EXPECT_EQ(keys, expected);  // no nulls, nothing the server owns

    const QJsonObject none = pushedRecord("none");
    EXPECT_EQ(none.value("operation"), "delete");
    EXPECT_EQ(none.value("person_ids"), QJsonArray());
    // Presence is checked first because a missing key also reads as something other than a value.
    // A null column such as notes is dropped, but an unreadable reminder is sent as null.
    ASSERT_TRUE(none.contains("reminder"));
    EXPECT_TRUE(none.value("reminder").isNull());

    EXPECT_EQ(pushedRecord("odd").value("person_ids"), QJsonArray{"p9"});

    const QJsonObject pp = pushedRecord("pp");
    // The lists of a person travel as JSON text, unlike person_ids of a task, which travels as a
    // real array. Decoding them in the same way for both tables would break this.
    EXPECT_EQ(pp.value("contacts"), "[{\"type\":\"qq\"}]");
    EXPECT_EQ(pp.value("tags"), "[\"同事\"]");
    EXPECT_EQ(pp.value("category"), "vip");

    for (const QJsonValue &v : pushedRecords())
        for (const char *owned : {"user_id", "is_active", "created_at", "locally_updated", "reminder_notified_at"})
            EXPECT_FALSE(v.toObject().contains(owned)) << owned;
}

TEST_F(SyncManagerTest, EveryTablesPushedFieldsAreItsCacheColumnsLessWhatTheServerOrTheDeviceOwns)
{
    // Columns that must not be pushed. A new cache column has to appear in the pushed fields or be
    // added here, otherwise this test fails, so a column cannot be forgotten silently.
    const QStringList owned{"id",         "user_id",         "is_active",           "created_at",
                            "updated_at", "locally_updated", "reminder_notified_at"};
    for (const QString &table : SyncTables::tables()) {
        const CacheSchema::Table *schema = CacheSchema::findTable(table);
        ASSERT_NE(schema, nullptr) << table.toStdString();
        QStringList expected = schema->columnNames();
        expected.removeIf([&](const QString &c) { return owned.contains(c); });
        // The lists are compared with their order, so the pushed fields have to follow the column
        // order of the schema.
        EXPECT_EQ(SyncTables::fieldsFor(table), expected) << table.toStdString();
    }
    // A name outside the synced tables gives an empty list.
    EXPECT_TRUE(SyncTables::fieldsFor("sync_log").isEmpty());
    EXPECT_EQ(SyncTables::fieldsFor("budgets"),
              (QStringList{"name", "category", "amount", "period", "start_date", "end_date"}));
}

TEST_F(SyncManagerTest, PushRepliesDecideWhichFlagsAreCleared)
{
    struct Case {
        const char *name;
        RestReply reply;
        bool success;
        int pushed;
        bool cleared;
        bool signInDropped = false;
    };
    // Flags are cleared for the whole push or not at all, since the reply has counts but names no
    // rows. Conflicts leave both flags set although the push itself succeeded. When conflicts is
    // not a number, the pushed count of 1 is already taken over, yet the result is a failure and
    // the flags stay.
    const QList<Case> cases{
        {"no conflicts", RestReply::json(200, R"({"pushed":2,"conflicts":0})"), true, 2, true},
        {"conflicts absent", RestReply::json(200, R"({"pushed":2})"), true, 2, true},
        {"conflicts", RestReply::json(200, R"({"pushed":0,"conflicts":2})"), true, 0, false},
        {"conflicts not a number", RestReply::json(200, R"({"pushed":1,"conflicts":"x"})"), false, 1, false},
        {"not an object", RestReply::json(200, "[]"), false, 0, false},
        {"500", RestReply::json(500, "{}"), false, 0, false},
        {"401", RestReply::json(401, "{}"), false, 0, false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalDatabase cache(ctx.path(QStringLiteral("push%1.db").arg(++n)));
        SyncManager syncing(cache, ctx.services().auth());
        // One edited row in each of two tables, so the checks can tell that clearing covers both
        // tables and not just the first.
        cache.updateRecordLocally("tasks", "a", {{"user_id", "u1"}, {"title", "甲"}});
        cache.updateRecordLocally("persons", "b", {{"user_id", "u1"}, {"name", "乙"}});
        ctx.server.on("POST", "/sync/push", c.reply);
        auto auth = ctx.signedIn();

        const SyncPushResult result = test::await(syncing.pushToCloud());

        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.pushed, c.pushed);
        EXPECT_EQ(cache.getLocallyUpdatedIds("tasks").isEmpty(), c.cleared);
        EXPECT_EQ(cache.getLocallyUpdatedIds("persons").isEmpty(), c.cleared);
        EXPECT_EQ(ctx.preferences->contains(AuthProvider::userKey), !c.signInDropped);
    }
}

TEST_F(SyncManagerTest, ARowEditedDuringThePushKeepsItsFlag)
{
    localEdit("tasks", "a", {{"title", "甲"}});
    localEdit("tasks", "b", {{"title", "乙"}});
    // The handler edits "a" after the request has been sent and before its reply is handled. The
    // reply then confirms a version that is already out of date, so clearing the flag of "a" would
    // lose the newer title. "b" did not change and is cleared.
    ctx.server.onHandler("POST", "/sync/push", [this](const RestRequest &) {
        localEdit("tasks", "a", {{"title", "甲（又改了）"}});
        return RestReply::json(200, R"({"pushed":2,"conflicts":0})");
    });
    auto auth = ctx.signedIn();

    test::await(manager().pushToCloud());

    EXPECT_EQ(db.getLocallyUpdatedIds("tasks"), QSet<QString>{"a"});
    // The next push sends the newer edit.
    ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 1}, {"conflicts", 0}});
    test::await(manager().pushToCloud());
    ASSERT_EQ(pushedRecords().size(), 1);
    EXPECT_EQ(pushedRecord("a").value("title"), "甲（又改了）");
    EXPECT_TRUE(db.getLocallyUpdatedIds("tasks").isEmpty());
}

TEST_F(SyncManagerTest, OfflineSendsNothing)
{
    localEdit("tasks", "a", {{"title", "甲"}});
    auto auth = ctx.signedIn();
    ctx.connectivity->setOnline(false);

    // Being offline is a quiet exit: the status returns to idle, the log stays empty and the edit
    // keeps its flag for a later sync.
    test::await(manager().sync(&auth->preferences()));

    EXPECT_TRUE(ctx.server.requests().isEmpty());
    EXPECT_EQ(manager().status(), SyncStatus::idle);
    EXPECT_EQ(db.getLocallyUpdatedIds("tasks"), QSet<QString>{"a"});
}

TEST_F(SyncManagerTest, AStalledRequestEndsTheSyncAndTheNextOneRetries)
{
    // The timeout is static and shared with other tests, so it is put back at the end. The checks
    // in between are non-fatal ones, so a failed check does not skip the restore.
    const int saved = SyncManager::requestTimeoutMs;
    SyncManager::requestTimeoutMs = test::scaledWait(500);
    db.cacheTasks({task("t1", "2024-01-01")});
    auto auth = ctx.signedIn();
    RestReply stalled = page({});
    // Ten minutes is far longer than the shortened timeout, so the request ends by timing out and
    // not by a late answer.
    stalled.delayMs = 600000;
    const RestReply pushed = RestReply::json(200, R"({"pushed":1,"conflicts":0})");

    const struct {
        const char *name;
        bool pushStalls;
        int pulls;  // sent before the sync gave up
    } cases[] = {{"pull", false, 1}, {"push", true, int(SyncTables::tables().size())}};
    // A timeout in a pull ends the sync at once, so one pull is sent and the other tables are not
    // asked. This differs from a 500, after which the next tables still follow. When the push
    // stalls, the pulls are already done, one for each table.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs again for the second case because the retry at the end of the first case clears the
        // flag.
        localEdit("tasks", "t1", {{"title", "离线修改"}});
        ctx.server.clearRequests();
        if (c.pushStalls)
            ctx.server.on("POST", "/sync/push", stalled);
        else
            pages[SyncTables::tables().first()] = {stalled};

        test::await(manager().sync(&auth->preferences()));
        EXPECT_EQ(manager().status(), SyncStatus::idle);
        EXPECT_EQ(ctx.server.count("POST", "/sync/pull"), c.pulls);
        // The edit must stay flagged after the timeout, because the client cannot know whether the
        // server took it.
        EXPECT_TRUE(db.getLocallyUpdatedIds("tasks").contains("t1"));

        // The next trigger runs a whole sync and pushes the edit.
        ctx.server.on("POST", "/sync/push", pushed);
        test::await(manager().sync(&auth->preferences()));
        EXPECT_EQ(pushedRecord("t1").value("title"), "离线修改");
        EXPECT_TRUE(db.getLocallyUpdatedIds("tasks").isEmpty());
    }
    SyncManager::requestTimeoutMs = saved;
}

TEST_F(SyncManagerTest, ASecondSyncWhileOneRunsIsDropped)
{
    auto auth = ctx.signedIn();

    // sync() runs up to its first wait before it returns, so the status is already syncing when
    // the second call is made.
    auto first = manager().sync(&auth->preferences());
    EXPECT_EQ(manager().status(), SyncStatus::syncing);
    auto second = manager().sync(&auth->preferences());
    // The dropped call is awaited first and has to finish by itself. The counts below show that it
    // added no requests: one registration and one pull per table come from the first call.
    test::await(std::move(second));
    test::await(std::move(first));

    EXPECT_EQ(manager().status(), SyncStatus::idle);
    EXPECT_EQ(ctx.server.count("POST", "/auth/devices/register"), 1);
    EXPECT_EQ(ctx.server.count("POST", "/sync/pull"), SyncTables::tables().size());
}

TEST_F(SyncManagerTest, WithoutASignedInUserOrUserIdNothingIsSent)
{
    localEdit("tasks", "a", {{"title", "甲"}});
    // Nobody is signed in at this point. Having nothing to do counts as success, so callers need
    // not treat a signed-out user as an error.
    EXPECT_TRUE(test::await(manager().pullFromCloud()).success);
    EXPECT_TRUE(test::await(manager().pushToCloud()).success);
    test::await(manager().sync());
    EXPECT_TRUE(ctx.server.requests().isEmpty());

    AuthProvider noId(*ctx.preferences);
    // The login reply has a token but a user without an id. The session exists, yet there is no
    // owner by which rows could be selected, so the push sends nothing.
    ctx.server.enqueueJson("POST", "/auth/login", 200,
                           QJsonObject{{"token", "tok"}, {"user", QJsonObject{{"username", "x"}}}});
    test::await(noId.login("x", "secret1"));
    // Removes the login request from the log, so that the empty check below speaks of the push
    // alone.
    ctx.server.clearRequests();
    const SyncPushResult pushed = test::await(manager().pushToCloud());

    EXPECT_TRUE(pushed.success);
    EXPECT_EQ(pushed.pushed, 0);
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(SyncManagerTest, ANumericUserIdPushesTheUsersRows)
{
    AuthProvider auth(*ctx.preferences);
    // The server sends the id as the number 7, while rows hold user_id as the text "7". Both forms
    // must match, or this user's edits would never leave the device.
    ctx.server.enqueueJson("POST", "/auth/login", 200,
                           QJsonObject{{"token", "tok"}, {"user", QJsonObject{{"id", 7}, {"username", "seven"}}}});
    test::await(auth.login("seven", "secret1"));
    localEdit("tasks", "mine", {{"title", "我的"}, {"user_id", "7"}});
    localEdit("tasks", "theirs", {{"title", "别人的"}, {"user_id", "8"}});
    ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 1}, {"conflicts", 0}});

    const SyncPushResult result = test::await(manager().pushToCloud());

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.pushed, 1);
    ASSERT_EQ(pushedRecords().size(), 1);
    EXPECT_EQ(pushedRecord("mine").value("title"), "我的");
    // The row of user 8 was not sent, so it keeps its flag.
    EXPECT_EQ(db.getLocallyUpdatedIds("tasks"), QSet<QString>{"theirs"});
}

TEST_F(SyncManagerTest, TheDeviceIsRegisteredBeforeTheSync)
{
    struct Case {
        std::optional<QString> hostname;
        QString expectedName;
    };
    // An empty host name and a missing one both fall back to the generic name, and a real one is
    // sent unchanged.
    for (const Case &c :
         {Case{QString(), "Web Browser"}, Case{std::nullopt, "Web Browser"}, Case{"desk-7", "desk-7"}}) {
        SCOPED_TRACE(c.expectedName.toStdString());
        ctx.device->hostname = c.hostname;
        auto auth = ctx.signedIn();

        test::await(manager().sync(&auth->preferences()));

        const auto regs = ctx.server.requestsTo("POST", "/auth/devices/register");
        ASSERT_EQ(regs.size(), 1);
        EXPECT_EQ(FakeServer::jsonBody(regs.first()),
                  (QJsonObject{{"device_id", stableDeviceId(*ctx.preferences)},
                               {"device_type", "windows"},
                               {"device_name", c.expectedName}}));
        EXPECT_EQ(regs.first().header("Authorization"), QByteArray("Bearer tok"));
    }
}

TEST_F(SyncManagerTest, AFailedRegistrationIsLoggedAndTheSyncGoesOn)
{
    LogCapture log;
    // A 200 status with an array as its body still counts as a failed registration, because the
    // reply is not an object. The failure is logged, and pulls and push go ahead.
    ctx.server.on("POST", "/auth/devices/register", RestReply::json(200, "[]"));
    localEdit("tasks", "a", {{"title", "甲"}});
    ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 1}, {"conflicts", 0}});
    auto auth = ctx.signedIn();

    test::await(manager().sync(&auth->preferences()));

    EXPECT_TRUE(LogCapture::contains("Device registration failed: "));
    EXPECT_EQ(ctx.server.count("POST", "/sync/pull"), SyncTables::tables().size());
    EXPECT_EQ(ctx.server.count("POST", "/sync/push"), 1);
}

TEST_F(SyncManagerTest, ComingBackOnlineStartsASyncWithTheStoredProvider)
{
    auto auth = ctx.signedIn();
    // init() hands over the preferences that a later, self-started sync will use, since no caller
    // is there to pass them.
    manager().init(auth->preferences());

    ctx.connectivity->setOnline(false);
    // Going offline must start nothing. Letting pending work run first makes the empty log
    // meaningful.
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(ctx.server.requests().isEmpty());

    ctx.connectivity->setOnline(true);
    // Waits for idle as well as for the pull count, since a trigger that arrives while a sync is
    // still running would be dropped.
    ASSERT_TRUE(test::spinUntil([&] {
        return ctx.server.count("POST", "/sync/pull") == SyncTables::tables().size()
            && manager().status() == SyncStatus::idle;
    }));
    EXPECT_EQ(ctx.server.count("POST", "/auth/devices/register"), 1);

    // A connectivity service put in place later is followed after the next init.
    auto replacement = std::make_unique<FakeConnectivity>(false);
    FakeConnectivity *net = replacement.get();
    Platform::setConnectivity(std::move(replacement));
    manager().init(auth->preferences());
    ctx.server.clearRequests();
    net->setOnline(true);
    EXPECT_TRUE(test::spinUntil([&] {
        return ctx.server.count("POST", "/sync/pull") == SyncTables::tables().size()
            && manager().status() == SyncStatus::idle;
    }));
    ctx.connectivity = nullptr;  // destroyed by the replacement
}

// The system counts as online all along while the server is down: the first
// request the server answers after ones it could not starts a sync, which
// pushes what was kept here meanwhile. Answers while it answered start nothing.
TEST_F(SyncManagerTest, TheServerAnsweringAgainStartsASyncThatPushesWhatWaits)
{
    auto auth = ctx.signedIn();
    manager().init(auth->preferences());
    localEdit("tasks", "a", {{"title", "离线时保存"}});
    ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 1}, {"conflicts", 0}});
    ctx.server.on("GET", "/down", RestReply{.drop = true});
    // A 404 is still an answer from the server. What matters for the trigger is that the request
    // got through, not that it succeeded.
    ctx.server.onJson("GET", "/up", 404, QJsonObject{{"detail", "no"}});
    // The dropped connection surfaces as a NetworkError, which is expected here and swallowed. Any
    // other exception still fails the test.
    const auto request = [](const char *path) {
        try {
            test::await(HttpClient::send("GET", ApiClient::url(QLatin1String(path)), {}));
        } catch (const NetworkError &) {}
    };
    const auto syncs = [this] { return ctx.server.count("POST", "/sync/pull"); };

    // An answer with no failure before it is not a return of the server, so no sync starts.
    request("/up");
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(syncs(), 0);

    // Failures alone start nothing either. Two in a row check that repeated failures still lead to
    // a single sync once the server answers.
    request("/down");
    request("/down");
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(syncs(), 0);

    request("/up");
    ASSERT_TRUE(test::spinUntil(
        [&] { return ctx.server.count("POST", "/sync/push") == 1 && manager().status() == SyncStatus::idle; }));
    EXPECT_EQ(pushedRecord("a").value("title"), QJsonValue("离线时保存"));
    EXPECT_TRUE(db.getPendingSync("u1", "tasks").isEmpty());

    ctx.server.clearRequests();
    // The failure before was used up by the sync that just ran, so a further answer counts as
    // normal operation.
    request("/up");
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(syncs(), 0);

    // Without init (or after a reset) the server's return starts nothing.
    manager().resetForTesting();
    request("/down");
    request("/up");
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(syncs(), 0);
}

namespace {

// The required columns of each table's rows, with enum texts in capitals.
QByteArray requiredFields(const QString &table)
{
    static const QHash<QString, QByteArray> fields{
        {"persons", R"("user_id":"u1","name":"张三","category":"ÄRZTIN")"},
        {"person_relation", R"("user_id":"u1","person_id":"p1","related_person_id":"p2","relation_type":"FRIEND")"},
        {"accounts", R"("user_id":"u1","name":"现金","account_type":"CASH")"},
        {"transaction_categories", R"("name":"餐饮","direction":"EXPENSE")"},
        {"transactions", R"("user_id":"u1","direction":"Expense","type":"EXPENSE","amount":12.5)"},
        {"tasks", R"("user_id":"u1","title":"买菜","status":"IN_PROGRESS","priority":"High")"},
        {"budgets", R"("user_id":"u1","name":"伙食","category":"FOOD","amount":800,"period":"MONTHLY")"},
    };
    return fields.value(table);
}

// Three pages of one table: repeated ids within and across pages (7, "7" and 7.0
// are one id, so are "c\u0031" and "c1"), elements that are no records, records
// without an id, escapes, lists, numbers and keys the table lacks.
QList<QByteArray> awkwardPages(const QString &table)
{
    // Of the first page, "a", 7, "f" and "g" count. The second adds just "c1", whose first form is
    // written with an escape. The third has a record with two id keys, where the later "e" wins,
    // then an empty id, which is a valid one, and a number too big for 64-bit signed integers.
    // That makes eight ids in total.
    QByteArray pages[] = {
        R"({"table_name":"T","records":[
            {"id":"a",BASE,"updated_at":"2024-03-05T10:00:00","tags":["同事","x"],"person_ids":["p1","p2"],
             "contacts":{"type":"qq","value":"1"},"reminder":{"minutes":5},"unknown":[1,{"b":2,"a":1}],
             "notes":"a\u0041\n\"q\"","importance":"LOW","recurrence_pattern":"WEEKLY","is_active":true},
            7, "a", null, [],
            {BASE,"updated_at":"2024-03-01T00:00:00"},
            {"id":null,BASE,"updated_at":"2024-03-04T00:00:00"},
            {"id":7,BASE,"updated_at":"2024-03-04T00:00:00","sort_order":3,"value_score":1E2},
            {"id":"a",BASE,"updated_at":"2024-03-04T00:00:00","notes":"second a"},
            {"id":"f",BASE,"updated_at":"2024-03-04T00:00:00","notes":"server f"},
            {"id":"g",BASE,"updated_at":"2024-03-03T00:00:00","notes":"server g"}
        ],"has_more":true})",
        R"({"has_more":false,"records":[
            {"id":"7",BASE,"updated_at":"2024-03-02T00:00:00","notes":"text seven"},
            {"id":"c\u0031",BASE,"updated_at":"2024-02-01T00:00:00","notes":"\ud83d\ude00 \u00e9"},
            {"id":"c1",BASE,"updated_at":"2024-02-02T00:00:00","notes":"plain c1"},
            {"id":7.0,BASE,"updated_at":"2024-02-03T00:00:00"},
            {"id":"g",BASE,"updated_at":"2024-02-04T00:00:00","notes":"g again"},
            {"id":"a",BASE,"updated_at":"2024-02-05T00:00:00"}
        ],"has_more":true})",
        R"({"records":[
            {"id":"x",BASE,"id":"e","updated_at":"2024-01-01T00:00:00","is_active":0,"person_ids":"p9"},
            {"id":"",BASE,"updated_at":"2024-01-02T00:00:00"},
            {"id":12345678901234567890,BASE,"updated_at":"2024-01-03T00:00:00","locally_updated":1}
        ],"has_more":false})",
    };
    QList<QByteArray> out;
    for (QByteArray &text : pages)
        out.append(text.replace("BASE", requiredFields(table)));
    return out;
}

using RecordsCall = void (LocalDatabase::*)(const QList<QJsonObject> &);

// Maps a table to the cache method that writes it. An unknown name gives a null member pointer,
// which must not be called, so a new synced table needs an entry here.
RecordsCall recordsCallFor(const QString &table)
{
    static const QHash<QString, RecordsCall> calls{
        {"persons", &LocalDatabase::cachePersons},
        {"person_relation", &LocalDatabase::cachePersonRelations},
        {"accounts", &LocalDatabase::cacheAccounts},
        {"transaction_categories", &LocalDatabase::cacheTransactionCategories},
        {"transactions", &LocalDatabase::cacheTransactions},
        {"tasks", &LocalDatabase::cacheTasks},
        {"budgets", &LocalDatabase::cacheBudgets},
    };
    return calls.value(table);
}

// What the pull stores for these pages written from parsed records: the first
// record of each id, no row flagged locally, enum texts lower-cased. Returns
// the records counted as pulled.
int writeAsParsed(LocalDatabase &cache, const QString &table, const QList<QByteArray> &bodies)
{
    QSet<QString> seen;
    QList<QJsonObject> records;
    for (const QByteArray &body : bodies) {
        for (const QJsonValue &element : QJsonDocument::fromJson(body).object().value("records").toArray()) {
            const QJsonValue id = element.toObject().value("id");
            // Ids are compared as text, which makes 7, "7" and 7.0 one record. The first one seen
            // wins, so the order of pages and records decides what is stored, not the stamps.
            if (!element.isObject() || id.isNull() || id.isUndefined() || seen.contains(jStr(id)))
                continue;
            seen.insert(jStr(id));
            records.append(element.toObject());
        }
    }
    // Flagged rows are left out after the records were collected, so "f" and "g" are not written
    // but still count as pulled in the returned number.
    const QSet<QString> flagged = cache.getLocallyUpdatedIds(table);
    QList<QJsonObject> rows;
    for (const QJsonObject &record : records) {
        if (!flagged.contains(jStr(record.value("id"))))
            rows.append(normalizeEnumFields(record));
    }
    (cache.*recordsCallFor(table))(rows);
    return int(records.size());
}

// Flags a row the way an offline edit does, without touching its values.
void flagRow(const QString &path, const QString &table, const QString &id)
{
    // Uses a connection of its own on the cache's file, so the flag appears from outside the cache
    // object under test. The table name goes into the text because SQLite cannot bind identifiers,
    // while the id is bound.
    SqliteConnection connection;
    connection.open(path);
    SqliteStatement statement =
        connection.prepare(QStringLiteral("UPDATE %1 SET locally_updated = 1 WHERE id = ?").arg(table));
    statement.bind(1, id);
    statement.execute();
}

// Rows the cache holds before the pull: "a" is replaced, "f" is flagged and "g"
// is flagged while the second page is on its way.
void seedCache(LocalDatabase &cache, const QString &table)
{
    QList<QJsonObject> rows;
    for (const char *id : {"a", "f", "g"}) {
        // The "local" notes tell a kept row from one replaced by the server's version, in tables
        // that have such a column.
        const QByteArray text = "{\"id\":\"" + QByteArray(id) + "\"," + requiredFields(table) + ",\"notes\":\"local\"}";
        rows.append(normalizeEnumFields(QJsonDocument::fromJson(text).object()));
    }
    (cache.*recordsCallFor(table))(rows);
    flagRow(cache.path(), table, "f");
}

}  // namespace

TEST_F(SyncManagerTest, PulledPagesAreStoredByteForByteAsTheirParsedRecordsWere)
{
    LocalDatabase parsed(ctx.path("parsed.db"));
    int expectedPulled = 0;
    for (const QString &table : SyncTables::tables()) {
        seedCache(db, table);
        seedCache(parsed, table);
        const QList<QByteArray> bodies = awkwardPages(table);
        for (const QByteArray &body : bodies)
            pages[table].append(RestReply::json(200, body));
        // Here "g" is flagged before the write, because the reference does not page. The pull has
        // to reach the same end although its flag appears midway.
        flagRow(parsed.path(), table, "g");
        expectedPulled += writeAsParsed(parsed, table, bodies);
    }
    ctx.server.onHandler("POST", "/sync/pull", [this](const RestRequest &request) {
        const QString table = FakeServer::jsonBody(request).value("table_name").toString();
        QList<RestReply> &replies = pages[table];
        // Three pages are queued, so a size of 2 means that the first was delivered and the second
        // is being asked for. "g" was on the first page, so the pull must look at the flags when
        // it stores and not when it starts.
        if (replies.size() == 2)
            flagRow(db.path(), table, "g");
        return replies.isEmpty() ? page({}) : replies.takeFirst();
    });
    auto auth = ctx.signedIn();

    const SyncPullResult result = test::await(manager().pullFromCloud());

    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.pulled, expectedPulled);
    EXPECT_EQ(expectedPulled, 7 * 8);  // a, 7, f, g, c1, e, "" and the big number in each table
    for (const QString &table : SyncTables::tables()) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(pullBodies(table).size(), 3);
        const QStringList stored = test::dumpTable(db.path(), table);
        // The seeded rows "a", "f" and "g", plus the new 7, "c1", "e", the empty id and the big
        // number.
        EXPECT_EQ(stored.size(), 8);
        EXPECT_EQ(stored, test::dumpTable(parsed.path(), table));
        const QSet<QString> flagged = db.getLocallyUpdatedIds(table);
        // Both flags must survive the pull, and the comparison below makes sure that no other row
        // gained one, even though one record carries locally_updated itself.
        EXPECT_TRUE(flagged.contains("f") && flagged.contains("g"));
        EXPECT_EQ(flagged, parsed.getLocallyUpdatedIds(table));
    }
}

TEST_F(SyncManagerTest, ABadLaterPageLeavesItsTableAsItWas)
{
    LogCapture log;
    const struct {
        const char *name;
        QByteArray secondPage;
    } cases[] = {
        {"not JSON", R"({"records":[)"},
        {"records not a list", R"({"records":{"id":"b"},"has_more":false})"},
        {"a bad escape in a record", R"({"records":[{"id":"b","user_id":"u1","name":"\x"}],"has_more":false})"},
        {"text after the reply", R"({"records":[],"has_more":false} x)"},
        {"a record the cache refuses", R"({"records":[{"id":"b","user_id":"u1"}],"has_more":false})"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalDatabase cache(ctx.path(QStringLiteral("bad%1.db").arg(++n)));
        SyncManager syncing(cache, ctx.services().auth());
        // An existing row with an old name. The good first page would replace it and add "c", so
        // any partial write shows up in the dump taken before and after.
        cache.cachePersons({person("a", "1", "旧")});
        const QStringList before = test::dumpTable(cache.path(), "persons");
        pages.clear();
        pages["persons"] = {page({person("a", "5", "新"), person("c", "4")}, true), RestReply::json(200, c.secondPage)};
        pages["tasks"] = {page({task("t1", "2024-01-01")})};
        auto auth = ctx.signedIn();

        const SyncPullResult result = test::await(syncing.pullFromCloud());

        EXPECT_TRUE(result.success);
        // The one counted record is the task. The two good persons of the first page are not
        // counted, because their table was given up as a whole.
        EXPECT_EQ(result.pulled, 1);
        EXPECT_EQ(pullBodies("persons").size(), 2);
        EXPECT_EQ(test::dumpTable(cache.path(), "persons"), before);
        EXPECT_EQ(test::idsOf(cache.getCachedTasks("u1")), QStringList{"t1"});
        EXPECT_TRUE(LogCapture::contains("Sync pull persons error: "));
        // The capture spans the whole loop, so without this a line from an earlier case could
        // satisfy the next case's check.
        LogCapture::lines().clear();
    }
}

namespace {

// A reply of one fresh record of `table`, older than the page before, and more to come.
RestReply endlessPage(const QString &table, int n)
{
    // The stamp falls as n grows: page 1 has "999999" and page 2 has "999998". Stamps of equal
    // length sort as text in the same order as numbers, so the cursor moves on with each page and
    // paging does not end on a repeated stamp. Callers start at n = 1.
    const QByteArray record = "{\"id\":\"" + table.toUtf8() + "-" + QByteArray::number(n) + "\","
        + requiredFields(table) + ",\"updated_at\":\"" + QByteArray::number(1000000 - n) + "\"}";
    return RestReply::json(200, "{\"records\":[" + record + "],\"has_more\":true}");
}

}  // namespace

TEST_F(SyncManagerTest, PagingEndsAtItsLimitsAndThePullSaysSo)
{
    const QString all = SyncTables::tables().join(',');
    const qint64 big = qint64(1) << 40;
    const struct {
        const char *name;
        SyncManager::PullLimits limits;
        QString endless;  // the tables whose server always has more
        QList<int> requests;  // per table, in the sync order
        QStringList cutShort;
        QString logged;
    } cases[] = {
        {"a table's pages",
         {3, big, 1000, big},
         "tasks",
         {1, 1, 1, 1, 1, 3, 1},
         {"tasks"},
         "Sync pull tasks stopped at a table's paging limit (pages: 3, bytes: "},
        {"a table's bytes",
         {1000, 1, 1000, big},
         "persons,tasks",
         {1, 1, 1, 1, 1, 1, 1},
         {"persons", "tasks"},
         "Sync pull persons stopped at a table's paging limit (pages: 1, bytes: "},
        {"the pull's pages",
         {3, big, 7, big},
         all,
         {3, 3, 1, 0, 0, 0, 0},
         SyncTables::tables(),
         "Sync pull transaction_categories not asked"},
        {"the pull's bytes",
         {1000, big, 1000, 1},
         all,
         {1, 0, 0, 0, 0, 0, 0},
         SyncTables::tables(),
         "Sync pull budgets not asked"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        LocalDatabase cache(ctx.path(QStringLiteral("endless%1.db").arg(++n)));
        SyncManager syncing(cache, ctx.services().auth());
        // The limits are static, so they are set on the class and read by the instance created
        // above.
        SyncManager::pullLimits = c.limits;
        const QStringList endless = c.endless.split(',');
        QHash<QString, int> served;
        ctx.server.clearRequests();
        ctx.server.onHandler("POST", "/sync/pull", [&](const RestRequest &request) {
            const QString table = FakeServer::jsonBody(request).value("table_name").toString();
            // The counter rises before its use, so a table's first page has number 1, and each
            // page brings a new id.
            return endless.contains(table) ? endlessPage(table, ++served[table]) : page({});
        });
        auto auth = ctx.signedIn();

        const SyncPullResult result = test::await(syncing.pullFromCloud());

        // Unlike a failed table, a pull that was cut short does not report success, and it names
        // the tables that may lack records, including those it did not reach.
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.cutShort, c.cutShort);
        int stored = 0;
        for (qsizetype t = 0; t < SyncTables::tables().size(); ++t) {
            const QString table = SyncTables::tables()[t];
            SCOPED_TRACE(table.toStdString());
            EXPECT_EQ(pullBodies(table).size(), c.requests[t]);
            // What came before the end is stored.
            const int rows = test::dumpTable(cache.path(), table).size();
            // Endless pages hold one record each, so the row count equals the number of requests
            // for that table.
            EXPECT_EQ(rows, endless.contains(table) ? c.requests[t] : 0);
            stored += rows;
        }
        EXPECT_EQ(result.pulled, stored);
        EXPECT_TRUE(LogCapture::contains(c.logged)) << LogCapture::lines().join('\n').toStdString();
    }
}

TEST_F(SyncManagerTest, AServerThatAlwaysHasMoreIsStoppedByTheNamedLimits)
{
    QHash<QString, int> served;
    ctx.server.onHandler("POST", "/sync/pull", [&](const RestRequest &request) {
        const QString table = FakeServer::jsonBody(request).value("table_name").toString();
        return endlessPage(table, ++served[table]);
    });
    auto auth = ctx.signedIn();

    const SyncResult result = test::await(manager().sync(&auth->preferences()));

    const SyncManager::PullLimits limits = SyncManager::defaultPullLimits;
    // The total reaches the limit for the whole sync while persons stops at the limit per table,
    // so both defaults are in effect in an ordinary sync.
    EXPECT_EQ(ctx.server.count("POST", "/sync/pull"), limits.pagesPerSync);
    EXPECT_EQ(pullBodies("persons").size(), limits.pagesPerTable);
    EXPECT_EQ(result.pullCutShort, SyncTables::tables());
    EXPECT_EQ(test::dumpTable(db.path(), "persons").size(), limits.pagesPerTable);
    // The push still follows.
    EXPECT_EQ(manager().status(), SyncStatus::idle);
}

namespace {

// A server table paged newest first, "since" inclusive, as the real one pages:
// records share their stamps in pairs, so a page's last stamp comes again.
class PagedTable {
public:
    explicit PagedTable(int count)
    {
        for (int n = 0; n < count; ++n) {
            const QString id = QStringLiteral("t-%1").arg(n, 5, 10, QLatin1Char('0'));
            // Two neighbours share n / 2 as their stamp: 1800 and 1801 both end in 000900. Zero
            // padding keeps the width fixed, so comparing stamps as text gives their time order.
            const QString stamp = QStringLiteral("2024-01-01T00:00:00.%1").arg(n / 2, 6, 10, QLatin1Char('0'));
            _records.prepend(task(id, stamp, QStringLiteral("任务%1").arg(n)));
        }
    }
    RestReply reply(const QJsonObject &body) const
    {
        const QString since = body.value("since").toString();
        const int limit = body.value("limit").toInt();
        QList<QJsonObject> rows;
        for (const QJsonObject &r : _records) {
            // The comparison includes the cursor's own stamp. Leaving it out would lose the second
            // record of a pair that a page boundary has split.
            if (since.isEmpty() || r.value("updated_at").toString() <= since)
                rows.append(r);
        }
        // More is reported when rows are left beyond the limit, so a remainder that exactly fills
        // a page ends the paging.
        return page(rows.mid(0, limit), rows.size() > limit);
    }
    const QList<QJsonObject> &records() const { return _records; }

private:
    QList<QJsonObject> _records;  // newest first
};

}  // namespace

TEST_F(SyncManagerTest, ATableCutAtItsLimitArrivesWholeOverTheNextSyncs)
{
    LogCapture log;
    const int count = 2300;  // more than four syncs' worth
    const PagedTable server(count);
    ctx.server.onHandler("POST", "/sync/pull", [&](const RestRequest &request) {
        const QJsonObject body = FakeServer::jsonBody(request);
        return body.value("table_name") == "tasks" ? server.reply(body) : page({});
    });
    // One page per table and sync, so each sync brings at most 500 tasks and has to leave a cursor
    // for the next.
    SyncManager::pullLimits = {1, qint64(1) << 40, 1000, qint64(1) << 40};
    // An older task edited offline: the pull that reaches it keeps the edit.
    const QJsonObject older = server.records()[1800];
    db.cacheTasks({older});
    localEdit("tasks", older.value("id").toString(), {{"title", "本地修改"}});
    auto auth = ctx.signedIn();

    int syncs = 0;
    qsizetype stored = 0;
    QStringList cutShort{"tasks"};
    // Runs until a pull is no longer cut short. The bound of 10 ends the loop if the cursor should
    // stop advancing.
    while (!cutShort.isEmpty() && syncs < 10) {
        SCOPED_TRACE(syncs);
        // Read through db while the pull uses another cache object on the same file, so the cursor
        // has to be stored in the file and not held in memory.
        const std::optional<QString> kept = db.pullCursor("u1", "tasks");
        ctx.server.clearRequests();
        // A fresh run over the same cache file, as after a restart.
        LocalDatabase cache(db.path());
        SyncManager syncing(cache, ctx.services().auth());
        cutShort = test::await(syncing.pullFromCloud()).cutShort;
        ++syncs;
        const QList<QJsonObject> bodies = pullBodies("tasks");
        ASSERT_EQ(bodies.size(), 1);
        EXPECT_EQ(bodies[0].value("since").toString(), kept.value_or(QString()));
        const qsizetype now = test::dumpTable(db.path(), "tasks").size();
        // Each sync must add rows. One that received nothing but repeats would make no progress.
        EXPECT_GT(now, stored);
        stored = now;
    }
    // The first sync brings records 2299 to 1800. The next three start from a shared stamp, repeat
    // two records and add 498 each, which makes 1994. The fifth receives 308 records, adds the
    // last 306 and reaches 2300.
    EXPECT_EQ(syncs, 5);
    EXPECT_TRUE(LogCapture::contains("Sync pull tasks stopped at a table's paging limit (pages: 1, bytes: "));
    EXPECT_TRUE(LogCapture::contains("the next sync goes on from \"2024-01-01T00:00:00.000900\""));
    // The kept cursor is removed once the table is complete. If it stayed, later pulls would start
    // from old stamps and miss newer records.
    EXPECT_FALSE(db.pullCursor("u1", "tasks"));
    // Every record once, as the server holds it; the offline edit kept and still flagged.
    QHash<QString, QString> titles;
    for (const QJsonObject &row : db.getCachedTasks("u1"))
        titles.insert(jStr(row.value("id")), jStr(row.value("title")));
    ASSERT_EQ(titles.size(), count);
    for (const QJsonObject &r : server.records()) {
        const QString id = jStr(r.value("id"));
        EXPECT_EQ(titles.value(id), id == jStr(older.value("id")) ? QStringLiteral("本地修改") : jStr(r.value("title")))
            << id.toStdString();
    }
    EXPECT_EQ(db.getLocallyUpdatedIds("tasks"), QSet<QString>{jStr(older.value("id"))});

    // Whole again: the next sync starts from the first page.
    ctx.server.clearRequests();
    test::await(manager().pullFromCloud());
    ASSERT_EQ(pullBodies("tasks").size(), 1);
    EXPECT_FALSE(pullBodies("tasks")[0].contains("since"));
}

TEST_F(SyncManagerTest, AKeptCursorBelongsToItsUserAndTable)
{
    db.keepPullCursor("u1", "tasks", QStringLiteral("2024-05-01"));
    // A second cursor for the same user and table replaces the first, even though its stamp is
    // older, since paging moves back in time.
    db.keepPullCursor("u1", "tasks", QStringLiteral("2024-04-01"));
    db.keepPullCursor("u2", "persons", QStringLiteral("2024-03-01"));

    EXPECT_EQ(db.pullCursor("u1", "tasks"), QStringLiteral("2024-04-01"));
    EXPECT_FALSE(db.pullCursor("u2", "tasks"));
    EXPECT_FALSE(db.pullCursor("u1", "persons"));
    EXPECT_EQ(db.pullCursor("u2", "persons"), QStringLiteral("2024-03-01"));
    // Passing no value removes the cursor of this user and table and leaves that of the other user
    // alone.
    db.keepPullCursor("u1", "tasks", std::nullopt);
    EXPECT_FALSE(db.pullCursor("u1", "tasks"));
    EXPECT_EQ(db.pullCursor("u2", "persons"), QStringLiteral("2024-03-01"));
}
