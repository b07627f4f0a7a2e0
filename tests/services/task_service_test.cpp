/*
 * Runs TaskService against a fake HTTP server and a real cache database, and checks both what is
 * sent and what the cache holds afterwards. Requests that succeed write the server's record to the
 * cache; lists, creates, updates and deletes that cannot be served fall back to the cache, while
 * quadrants, repeats and lunar dates pass the failure on. Tests switch between online and offline
 * by setting or dropping the session's token while the user id stays, because cache reads need it.
 * Cached state is seen through two helpers, one for rows waiting for a push and one for rows a
 * list would show.
 */
#include "services/task_service.h"

#include "models/record_text.h"
#include "platform/platform.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/sync_manager.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace {

// The form of a random (version 4) UUID in lower case: the third group starts with 4 and the
// fourth with 8, 9, a or b.
const QString kUuidPattern = QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

// The least a test row needs to be cached and listed: an owner, a title and is_active 1, since
// deactivated rows are left out of the cached list.
QJsonObject row(const QString &id, const QString &endDate, const QString &status = QStringLiteral("pending"),
                const QString &userId = QStringLiteral("u1"))
{
    return QJsonObject{{"id", id},         {"user_id", userId},   {"title", "task " + id},
                       {"status", status}, {"end_date", endDate}, {"is_active", 1}};
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList idsOf(const QList<Task> &tasks)
{
    QStringList ids;
    for (const Task &t : tasks)
        ids.append(t.id());
    return ids;
}

class TaskServiceTest : public testing::Test {
protected:
    // Tests start signed in as u1. The session is reached through a free function and outlives the
    // fixture, which is why the destructor clears it.
    TaskServiceTest()
    {
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
    }
    ~TaskServiceTest() override { test::session().clear(); }
    TaskService &service() { return ctx.services().tasks(); }

    // Two cached tasks of u1 (a completed one due first) and one of another user.
    void seedCache()
    {
        db.cacheTasks(
            {row("b", "2026-05-02"), row("a", "2026-05-01", "completed"), row("x", "2026-01-01", "pending", "u2")});
    }
    // Finds a row flagged for a push, deactivated ones included, which is how the delete tests see
    // an offline delete. An empty object means that nothing of that id waits.
    QJsonObject pendingRow(const QString &id)
    {
        for (const QJsonObject &r : db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks"))) {
            if (r.value("id").toString() == id)
                return r;
        }
        return {};
    }
    // Finds a row among the active cached tasks of u1, flagged or not. An empty object means the
    // row is absent, deactivated or owned by another user.
    QJsonObject cachedRow(const QString &id)
    {
        for (const QJsonObject &r : db.getCachedTasks(QStringLiteral("u1"))) {
            if (r.value("id").toString() == id)
                return r;
        }
        return {};
    }

    // Must come before db, which is a reference to the database this context owns.
    TestContext ctx;
    LocalDatabase &db = ctx.database();
};

}  // namespace

TEST_F(TaskServiceTest, ListQueryNamesEveryFilterAndBareKeysForEmptyOnes)
{
    // An absent filter and an empty text both travel as a bare key. In "p 1+&2" the space, plus
    // and ampersand are escaped to %20, %2B and %26; a raw ampersand would end the value and start
    // another key.
    const struct {
        std::optional<QString> status;
        std::optional<QString> personId;
        const char *query;
    } cases[] = {
        {{}, {}, "status&priority&person_id&start_date&end_date&skip=0&limit=200"},
        {QStringLiteral("pending"), {}, "status=pending&priority&person_id&start_date&end_date&skip=0&limit=200"},
        {QStringLiteral(""), QStringLiteral("p 1+&2"),
         "status&priority&person_id=p%201%2B%262&start_date&end_date&skip=0&limit=200"},
    };
    ctx.server.onJson("GET", "/tasks/", 200, QJsonArray());
    for (const auto &c : cases) {
        // Drops the requests of earlier cases, so that first() below is the request of this one.
        ctx.server.clearRequests();
        test::await(service().fetchTasks(c.status, c.personId));
        ASSERT_EQ(ctx.server.count("GET", "/tasks/"), 1) << c.query;
        const RestRequest request = ctx.server.requests().first();
        EXPECT_EQ(request.query.toString(QUrl::FullyEncoded), QString::fromLatin1(c.query));
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    }
}

// A task as the server sends one: enum texts in any case, lists and a map, a key without a column.
QJsonObject serverTask(const QString &id)
{
    // The end date takes the last character of the id: t1 is due 2026-05-01 and t2 2026-05-02. Ids
    // need a final digit wherever the date matters. next_reminder_at is the key the cache has no
    // column for.
    return QJsonObject{{"id", id},
                       {"user_id", "u1"},
                       {"title", "Plan " + id},
                       {"status", "COMPLETED"},
                       {"priority", "High"},
                       {"importance", "IMPORTANT"},
                       {"urgency", "URGENT"},
                       {"recurrence_pattern", "Weekly"},
                       {"person_ids", QJsonArray{"p1", "p2"}},
                       {"reminder", QJsonObject{{"minutes", 15}, {"type", "APP"}}},
                       {"budget_amount", 12.5},
                       {"is_all_day", true},
                       {"end_date", "2026-05-0" + id.right(1)},
                       {"is_active", true},
                       {"next_reminder_at", "2026-05-01T09:00:00Z"}};
}

// The three bodies carry the same two tasks in different wrappings, so they must give the same
// list and the same rows.
TEST_F(TaskServiceTest, ServerListIsNormalisedAndCachedAsItsRecords)
{
    const QJsonArray tasks{serverTask("t1"), serverTask("t2")};
    const struct {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"array", toJsonBytes(tasks)},
        {"object with items", toJsonBytes(QJsonObject{{"total", 2}, {"items", tasks}})},
        {"array after white space", "\r\n\t " + toJsonBytes(tasks)},
    };
    // What the cache held when every record went through the parsed write.
    LocalDatabase reference(ctx.path(QStringLiteral("reference.db")));
    // The reference rows are normalised before they are cached, so the comparison below covers
    // every column and not just those checked by name.
    reference.cacheTasks({normalizeEnumFields(serverTask("t1")), normalizeEnumFields(serverTask("t2"))});
    const QList<QJsonObject> expected = reference.getCachedTasks(QStringLiteral("u1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each shape; rows left by an earlier shape would otherwise satisfy the
        // checks.
        LocalDatabase fresh(ctx.path(QStringLiteral("%1.db").arg(QString::fromLatin1(c.name))));
        TaskService tasks(fresh);
        ctx.server.on("GET", "/tasks/", RestReply::json(200, c.body));

        const TaskList list = test::await(tasks.fetchTasks());

        EXPECT_EQ(list.source, TaskListSource::Server);
        // Stops the case if the ids differ, because the lines below index into the list.
        ASSERT_EQ(idsOf(list.tasks), (QStringList{"t1", "t2"}));
        EXPECT_EQ(list.tasks[0].value("status"), QJsonValue("completed"));
        EXPECT_EQ(list.tasks[0].value("priority"), QJsonValue("high"));
        // Normalising lowers the case of status and priority but leaves urgency as the server
        // wrote it.
        EXPECT_EQ(list.tasks[0].value("urgency"), QJsonValue("URGENT"));
        // The list is made from the reply and keeps this key, although it cannot come back from
        // the cache.
        EXPECT_EQ(list.tasks[0].value("next_reminder_at"), QJsonValue("2026-05-01T09:00:00Z"));
        const QList<QJsonObject> cached = fresh.getCachedTasks(QStringLiteral("u1"));
        EXPECT_EQ(cached, expected);
        ASSERT_EQ(cached.size(), 2);
        EXPECT_EQ(cached[0].value("status"), QJsonValue("completed"));
        EXPECT_EQ(cached[0].value("person_ids"), QJsonValue(QJsonArray{"p1", "p2"}));
        // Read back, the cache gives the list the server gave.
        EXPECT_EQ(idsOf(test::await(tasks.cachedTasks())), idsOf(list.tasks));
    }
}

// One verdict per task. A task without an id was shown while the list went
// uncached, so offline and at the next start the list was another: now a task
// the cache cannot keep (no id) is not shown either, and the rest of the list
// is shown and cached, one without a title as untitled. A list the cache
// cannot read as one (the array given twice) is answered from the cache.
TEST_F(TaskServiceTest, AListLeavesOutTheTasksTheCacheCannotKeep)
{
    seedCache();
    // Without its id the record has no key to be stored under, whereas the null title of t3 below
    // can be stored as an empty text.
    QJsonObject noId = serverTask("t2");
    noId.remove("id");
    QJsonObject noTitle = serverTask("t3");
    noTitle.insert("title", QJsonValue::Null);
    ctx.server.onJson("GET", "/tasks/", 200, QJsonArray{serverTask("t1"), noId, noTitle, serverTask("t4")});

    const TaskList list = test::await(service().fetchTasks());

    EXPECT_EQ(list.source, TaskListSource::Server);
    EXPECT_EQ(idsOf(list.tasks), (QStringList{"t1", "t3", "t4"}));
    const QStringList cached = idsOf(test::await(service().cachedTasks()));
    // The rows a and b seeded earlier are still there: a server list adds to the cache and does
    // not remove the tasks it leaves out.
    EXPECT_EQ(QSet<QString>(cached.begin(), cached.end()), (QSet<QString>{"a", "b", "t1", "t3", "t4"}));
    EXPECT_EQ(cachedRow("t3").value("title"), QJsonValue(""));

    // Repeating a key is still parsable JSON, so this reply fails on its shape and not on its
    // syntax. Neither of the two lists may be stored, not even the first one read.
    const QByteArray twice =
        R"({"items":[{"id":"t5","user_id":"u1","title":"甲"}],"items":[{"id":"t6","user_id":"u1","title":"乙"}]})";
    ctx.server.on("GET", "/tasks/", RestReply::json(200, twice));
    const TaskList fallback = test::await(service().fetchTasks());
    EXPECT_EQ(fallback.source, TaskListSource::Cache);
    EXPECT_TRUE(cachedRow("t5").isEmpty());
    EXPECT_TRUE(cachedRow("t6").isEmpty());
}

// A list read never overwrites a task edited offline and not yet pushed.
TEST_F(TaskServiceTest, ListKeepsTheCachedTasksThatWaitForAPush)
{
    seedCache();
    // A local update flags the row as waiting for a push, and that flag is what protects it from
    // the list below.
    db.updateRecordLocally(QStringLiteral("tasks"), QStringLiteral("b"), {{"title", "edited here"}});
    QJsonObject b = serverTask("b");
    b.insert("title", "from the server");
    ctx.server.onJson("GET", "/tasks/", 200, QJsonArray{b, serverTask("c")});

    test::await(service().fetchTasks());

    EXPECT_EQ(pendingRow("b").value("title"), QJsonValue("edited here"));
    // The task beside it in the same reply is stored, so the protection works row by row and does
    // not refuse the whole list.
    EXPECT_EQ(cachedRow("c").value("title"), QJsonValue("Plan c"));
}

TEST_F(TaskServiceTest, UnreachableServerGivesAllCachedTasksOfTheUser)
{
    seedCache();
    // A well-formed list of one task, only too long.
    QByteArray oversized = QJsonDocument(QJsonArray{row("z", "2026-05-03")}).toJson(QJsonDocument::Compact);
    // The spaces go in just after the opening bracket, where JSON allows them. The body stays
    // valid and exceeds the limit by the length of the task itself, so its size is the one reason
    // to refuse it.
    oversized.insert(1, QByteArray(ReplyLimit::list, ' '));
    // The case without a token has a good empty list waiting. If the server were asked, the source
    // would be Server and the list empty, which the checks below would catch.
    const struct {
        const char *name;
        bool token;
        RestReply reply;
    } cases[] = {
        {"no token", false, RestReply::json(200, "[]")},
        {"connection dropped", true, RestReply{.drop = true}},
        {"not JSON", true, RestReply{.status = 200, .body = "<html>", .contentType = "text/html"}},
        {"element not a map", true, RestReply::json(200, "[1]")},
        {"over the size limit", true, RestReply::json(200, oversized)},
    };
    for (const auto &c : cases) {
        ctx.server.on("GET", "/tasks/", c.reply);
        // Takes away the token and keeps the user id, since the fallback must still know whose
        // rows to read.
        if (c.token)
            test::session().setToken(QStringLiteral("tok"));
        else
            test::session().setToken(std::nullopt);
        // The filters do not apply to cached rows.
        const TaskList list = test::await(service().fetchTasks(QStringLiteral("pending"), QStringLiteral("p9")));
        // The row x of the other user is due before both and must not appear.
        EXPECT_EQ(list.source, TaskListSource::Cache) << c.name;
        // In the task list's order: the finished task last.
        EXPECT_EQ(idsOf(list.tasks), (QStringList{"b", "a"})) << c.name;
    }
    // The refused body left the cache as it was.
    EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), 2);
    EXPECT_TRUE(cachedRow("z").isEmpty());
    // Clears the user id along with the token, so there is no owner to read cached rows for and
    // the list is empty.
    test::session().clear();
    EXPECT_TRUE(test::await(service().fetchTasks()).tasks.isEmpty()) << "no user to read for";
}

TEST_F(TaskServiceTest, RejectedListFallsBackToTheCacheAndLeavesIt)
{
    seedCache();
    // These refusals leave the sign-in in place, so the user keeps seeing the cached tasks.
    for (int status : {500, 404, 403}) {
        ctx.server.onJson("GET", "/tasks/", status, QJsonObject{{"detail", "no"}});
        const TaskList list = test::await(service().fetchTasks());
        EXPECT_EQ(list.source, TaskListSource::Cache) << status;
        EXPECT_EQ(idsOf(list.tasks), (QStringList{"b", "a"})) << status;
    }
    // A 401 drops the sign-in: nothing is shown.
    ctx.server.onJson("GET", "/tasks/", 401, QJsonObject{{"detail", "no"}});
    const TaskList unauthorized = test::await(service().fetchTasks());
    // Rejected tells the caller that the list is empty because of the sign-in, not because the
    // user has no tasks.
    EXPECT_EQ(unauthorized.source, TaskListSource::Rejected);
    EXPECT_TRUE(unauthorized.tasks.isEmpty());
    // The rows are hidden but not deleted by the 401.
    EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), 2);
}

TEST_F(TaskServiceTest, QuadrantsKeepTheirShapeAndFailuresReachTheCaller)
{
    // One quadrant is a map with tasks and a count, the other a bare list. Both shapes must come
    // through as they are, and so must the upper-case status.
    const QJsonObject reply{
        {"quadrants",
         QJsonObject{
             {"important_urgent",
              QJsonObject{{"tasks", QJsonArray{QJsonObject{{"id", "t1"}, {"status", "PENDING"}}}}, {"count", 1}}},
             {"unimportant_urgent", QJsonArray{QJsonObject{{"id", "t2"}}}}}},
        {"total", 2}};
    ctx.server.onJson("GET", "/tasks/quadrants", 200, reply);

    // Not normalised: the Today screen does that for itself.
    EXPECT_EQ(test::await(service().getQuadrants()), QJsonValue(reply));

    ctx.server.onJson("GET", "/tasks/quadrants", 500, QJsonObject{{"detail", "down"}});
    // Quadrants have no cached substitute, so the failure itself reaches the caller.
    EXPECT_THROW(test::await(service().getQuadrants()), ApiFailure);
}

TEST_F(TaskServiceTest, CreateSendsTheWholeBodyAndCachesTheServerRecordFlagged)
{
    // Answers with the body it received plus the fields a server adds. The cached row can then be
    // traced to the reply by its id srv-1, which the client did not choose.
    ctx.server.onHandler("POST", "/tasks/", [](const RestRequest &r) {
        QJsonObject created = FakeServer::jsonBody(r);
        created.insert("id", "srv-1");
        created.insert("user_id", "u1");
        created.insert("is_active", true);
        return RestReply::json(201, toJsonBytes(created));
    });
    NewTask task;
    task.title = QStringLiteral("Call mum");
    task.description = QStringLiteral("Sunday");
    task.status = QStringLiteral("pending");
    task.priority = QStringLiteral("high");
    task.importance = QStringLiteral("important");
    task.urgency = QStringLiteral("urgent");
    task.budgetAmount = 12.5;
    // The time of day is dropped on the way out: 15:30 on 7 March is sent as start_date
    // 2026-03-07, with start_time null and is_all_day true.
    task.startDate = QDateTime(QDate(2026, 3, 7), QTime(15, 30));
    task.endDate = QDateTime(QDate(2026, 3, 8), QTime(0, 0));
    task.reminder = TaskReminderSetting::onDueDay(QStringLiteral("09:00"), QStringLiteral("2026-03-08"));
    task.isRecurring = true;
    task.recurrencePattern = QStringLiteral("daily");
    task.recurrenceInterval = 3;
    task.notes = QStringLiteral("n");

    const QJsonValue result = test::await(service().createTask(task));

    const QJsonObject body = FakeServer::jsonBody(ctx.server.requestsTo("POST", "/tasks/").first());
    // Compares the whole body, because a create names fields that were not given too: person_id
    // goes as null, person_ids as an empty list and calendar_type as solar.
    EXPECT_EQ(body,
              (QJsonObject{{"title", "Call mum"},
                           {"description", "Sunday"},
                           {"status", "pending"},
                           {"priority", "high"},
                           {"importance", "important"},
                           {"urgency", "urgent"},
                           {"person_id", QJsonValue::Null},
                           {"person_ids", QJsonArray()},
                           {"budget_amount", 12.5},
                           {"start_date", "2026-03-07"},
                           {"end_date", "2026-03-08"},
                           {"start_time", QJsonValue::Null},
                           {"end_time", QJsonValue::Null},
                           {"is_all_day", true},
                           {"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", "2026-03-08"}}},
                           {"is_recurring", true},
                           {"recurrence_pattern", "daily"},
                           {"recurrence_interval", 3},
                           {"calendar_type", "solar"},
                           {"lunar_month", QJsonValue::Null},
                           {"lunar_day", QJsonValue::Null},
                           {"notes", "n"}}));
    EXPECT_EQ(result.toObject().value("id"), QJsonValue("srv-1"));
    // Looked up among the rows that wait for a push: a create the server accepted is flagged all
    // the same.
    const QJsonObject cached = pendingRow(QStringLiteral("srv-1"));
    EXPECT_EQ(cached.value("title"), QJsonValue("Call mum"));
    EXPECT_EQ(cached.value("locally_updated"), QJsonValue(1));
}

TEST_F(TaskServiceTest, CreatePersonIdsRule)
{
    ctx.server.onJson("POST", "/tasks/", 201, QJsonObject{{"id", "s"}});
    // A given list of people wins over the single person; without a list the single person becomes
    // a list of one; with neither, the list is empty.
    const struct {
        std::optional<QString> personId;
        std::optional<QStringList> personIds;
        QJsonArray sent;
    } cases[] = {
        {QStringLiteral("p1"), QStringList{"p2", "p3"}, QJsonArray{"p2", "p3"}},
        {QStringLiteral("p1"), {}, QJsonArray{"p1"}},
        {{}, {}, QJsonArray()},
    };
    for (const auto &c : cases) {
        ctx.server.clearRequests();
        NewTask task;
        task.title = QStringLiteral("t");
        task.personId = c.personId;
        task.personIds = c.personIds;
        test::await(service().createTask(task));
        const QJsonObject body = FakeServer::jsonBody(ctx.server.requests().first());
        EXPECT_EQ(body.value("person_ids"), QJsonValue(c.sent));
        // The single person is sent as given even when the list does not contain it, as p1 beside
        // p2 and p3 in the first case.
        EXPECT_EQ(body.value("person_id"), c.personId ? QJsonValue(*c.personId) : QJsonValue(QJsonValue::Null));
    }
}

TEST_F(TaskServiceTest, CreateOfflineMakesAClientRecordInTheCache)
{
    const struct {
        const char *name;
        bool token;
    } cases[] = {
        {"no token", false},
        {"rejected", true},
    };
    // Matters for the signed-in case, where the refused request must lead to the same client
    // record as having no token.
    ctx.server.onJson("POST", "/tasks/", 500, QJsonObject{{"detail", "down"}});
    for (const auto &c : cases) {
        if (c.token)
            test::session().setToken(QStringLiteral("tok"));
        else
            test::session().setToken(std::nullopt);
        NewTask task;
        task.title = QStringLiteral("offline");
        const QJsonObject record = test::await(service().createTask(task)).toObject();

        // No server gave an id, so the client made one. It has to be unique by itself, because the
        // record is pushed later under it.
        EXPECT_TRUE(QRegularExpression(kUuidPattern).match(record.value("id").toString()).hasMatch()) << c.name;
        EXPECT_EQ(record.value("user_id"), QJsonValue("u1")) << c.name;
        EXPECT_EQ(record.value("locally_updated"), QJsonValue(1));
        EXPECT_EQ(record.value("is_active"), QJsonValue(1));
        // The returned record holds a JSON true here, while is_active above is the number 1, so
        // callers have to accept both forms of a flag.
        EXPECT_EQ(record.value("is_all_day"), QJsonValue(true));
        EXPECT_EQ(record.value("calendar_type"), QJsonValue("solar"));
        EXPECT_EQ(record.value("recurrence_interval"), QJsonValue(1));
        EXPECT_FALSE(record.value("created_at").toString().isEmpty());
        // The local creation stamp carries no UTC mark, so it must not be read as one that does.
        EXPECT_FALSE(record.value("created_at").toString().endsWith('Z'));

        const auto pending = db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks"));
        // Matches the id as well as the title, because the second case runs on the same database
        // and would otherwise find the row of the first.
        const bool cached = std::any_of(pending.begin(), pending.end(), [&](const QJsonObject &r) {
            return r.value("id") == record.value("id") && r.value("title") == QJsonValue("offline");
        });
        EXPECT_TRUE(cached) << c.name;
    }
}

TEST_F(TaskServiceTest, CreateWithEmptyReplyGivesNoneAndCachesNothing)
{
    // A 201 without a body means the server took the task but gave no record. This is not treated
    // as a failure, so no client record is made.
    ctx.server.on("POST", "/tasks/", RestReply::empty(201));
    NewTask task;
    task.title = QStringLiteral("t");
    EXPECT_TRUE(test::await(service().createTask(task)).isNull());
    EXPECT_TRUE(db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks")).isEmpty());
}

TEST_F(TaskServiceTest, UpdateSendsOnlyGivenFieldsAndOfflineGivesThemBack)
{
    db.cacheTasks({row("t1", "2026-05-01")});
    // The reply holds the full task although the request carries one field, so what the caller
    // gets online can be told apart from what was sent.
    ctx.server.onJson("PUT", "/tasks/t1", 200,
                      QJsonObject{{"id", "t1"}, {"user_id", "u1"}, {"title", "task t1"}, {"status", "completed"}});
    TaskChanges changes;
    changes.status = QStringLiteral("completed");

    const QJsonObject online = test::await(service().updateTask(QStringLiteral("t1"), changes)).toObject();
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("PUT", "/tasks/t1").first()),
              (QJsonObject{{"status", "completed"}}));
    EXPECT_EQ(online.value("title"), QJsonValue("task t1"));
    // The online update leaves the row flagged too, in the same way as an accepted create.
    EXPECT_EQ(pendingRow("t1").value("status"), QJsonValue("completed"));

    test::session().setToken(std::nullopt);
    changes.status = QStringLiteral("in_progress");
    const QJsonObject offline = test::await(service().updateTask(QStringLiteral("t1"), changes)).toObject();
    // Offline the caller gets the id and the changed fields and no more. Code that needs the rest
    // must merge the result into the record it already has.
    EXPECT_EQ(offline, (QJsonObject{{"id", "t1"}, {"status", "in_progress"}}));
    EXPECT_EQ(pendingRow("t1").value("status"), QJsonValue("in_progress"));
    // The change is merged into the cached row: the title, which was not part of it, is still
    // there.
    EXPECT_EQ(pendingRow("t1").value("title"), QJsonValue("task t1"));
}

TEST_F(TaskServiceTest, ClearedFieldsTravelAsNullOrEmptyListAndLeaveTheCache)
{
    // Every field cleared below starts with a value, so an edit that ignored the clearing would
    // leave that value to be seen.
    QJsonObject stored = row("t1", "2026-05-01");
    stored.insert("description", "old note");
    stored.insert("person_ids", QJsonArray{"p1"});
    stored.insert("budget_amount", 30.0);
    stored.insert("reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}});
    db.cacheTasks({stored});
    // Echoes the body, so the nulls and the empty list come back and reach the cache through the
    // server's reply.
    ctx.server.onHandler("PUT", "/tasks/t1", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        reply.insert("id", "t1");
        return RestReply::json(200, toJsonBytes(reply));
    });
    TaskChanges changes;
    changes.description = FieldEdit<QString>::cleared();
    changes.personIds = FieldEdit<QStringList>::cleared();
    changes.budgetAmount = FieldEdit<double>::cleared();
    changes.reminder = FieldEdit<TaskReminderSetting>::cleared();
    // A field that is set goes along with the cleared ones. Its time of 18:00 is lost, and the
    // date alone is sent and cached.
    changes.endDate = QDateTime(QDate(2026, 6, 9), QTime(18, 0));

    // The online pass runs first, and the offline pass then works on the row it left.
    for (bool online : {true, false}) {
        if (online)
            test::session().setToken(QStringLiteral("tok"));
        else
            test::session().setToken(std::nullopt);
        test::await(service().updateTask(QStringLiteral("t1"), changes));
        const QJsonObject cached = cachedRow(QStringLiteral("t1"));
        EXPECT_TRUE(cached.value("description").isNull()) << online;
        EXPECT_TRUE(cached.value("budget_amount").isNull()) << online;
        EXPECT_TRUE(cached.value("reminder").isNull()) << online;
        EXPECT_EQ(cached.value("person_ids"), QJsonValue(QJsonArray())) << online;
        EXPECT_EQ(cached.value("end_date"), QJsonValue("2026-06-09")) << online;
    }
    // The people are cleared with an empty list and the other fields with null. The offline pass
    // sent nothing, so the first request is the online one.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("PUT", "/tasks/t1").first()),
              (QJsonObject{{"description", QJsonValue::Null},
                           {"person_ids", QJsonArray()},
                           {"budget_amount", QJsonValue::Null},
                           {"end_date", "2026-06-09"},
                           {"reminder", QJsonValue::Null}}));
}

// A task holding a value in every field an edit can change.
QJsonObject fullTaskRow(const QString &id)
{
    // Each value differs from the one the edit cases set for it, for example interval 2 against 3
    // and lunar month 8 against 12, so a change that was not written shows up. A new editable
    // field needs a value here.
    return QJsonObject{{"id", id},
                       {"user_id", "u1"},
                       {"title", "旧标题"},
                       {"description", "旧描述"},
                       {"status", "pending"},
                       {"priority", "high"},
                       {"importance", "important"},
                       {"urgency", "urgent"},
                       {"person_id", "p1"},
                       {"person_ids", QJsonArray{"p1"}},
                       {"budget_amount", 30.0},
                       {"start_date", "2026-05-01"},
                       {"end_date", "2026-05-02"},
                       {"is_all_day", true},
                       {"reminder", QJsonObject{{"type", "time"}, {"time", "09:00"}, {"date", "2026-05-02"}}},
                       {"is_recurring", true},
                       {"recurrence_pattern", "daily"},
                       {"recurrence_interval", 2},
                       {"calendar_type", "solar"},
                       {"lunar_month", 8},
                       {"lunar_day", 15},
                       {"notes", "旧备注"},
                       {"is_active", 1}};
}

// Every state of every field of an edit: left as it is (not sent), set, or
// cleared (sent as null, [] for the people). The body and the cached row are
// the same online and offline.
TEST_F(TaskServiceTest, EachFieldOfAnEditSendsAndCachesItsState)
{
    const QJsonValue null(QJsonValue::Null);
    const QJsonObject atTime{{"type", "time"}, {"time", "10:30"}, {"date", "2026-06-09"}};
    // The zero is a real value and must be sent; a check that took 0 for not given would lose it.
    const QJsonObject daysBefore{{"type", "before"}, {"value", 0}, {"unit", "day"}, {"time", "08:00"}};
    // Cleared values for the table below. A field a case does not name keeps its default state,
    // which means unchanged and not sent.
    const auto text = FieldEdit<QString>::cleared();
    const auto number = FieldEdit<double>::cleared();
    const auto whole = FieldEdit<int>::cleared();
    const auto date = FieldEdit<QDateTime>::cleared();
    const auto flag = FieldEdit<bool>::cleared();
    const struct {
        const char *name;
        TaskChanges changes;
        QJsonObject sent;
    } cases[] = {
        {"nothing", {}, {}},
        {"title set", {.title = QStringLiteral("新标题")}, {{"title", "新标题"}}},
        {"description set", {.description = QStringLiteral("新描述")}, {{"description", "新描述"}}},
        {"description cleared", {.description = text}, {{"description", null}}},
        {"status set", {.status = QStringLiteral("completed")}, {{"status", "completed"}}},
        {"status cleared", {.status = text}, {{"status", null}}},
        {"priority set", {.priority = QStringLiteral("low")}, {{"priority", "low"}}},
        {"priority cleared", {.priority = text}, {{"priority", null}}},
        {"importance set", {.importance = QStringLiteral("unimportant")}, {{"importance", "unimportant"}}},
        {"importance cleared", {.importance = text}, {{"importance", null}}},
        {"urgency set", {.urgency = QStringLiteral("not_urgent")}, {{"urgency", "not_urgent"}}},
        {"urgency cleared", {.urgency = text}, {{"urgency", null}}},
        {"person set", {.personId = QStringLiteral("p2")}, {{"person_id", "p2"}}},
        {"person cleared", {.personId = text}, {{"person_id", null}}},
        {"people set", {.personIds = QStringList{"p2", "p3"}}, {{"person_ids", QJsonArray{"p2", "p3"}}}},
        {"people set to none", {.personIds = QStringList()}, {{"person_ids", QJsonArray()}}},
        {"people cleared", {.personIds = FieldEdit<QStringList>::cleared()}, {{"person_ids", QJsonArray()}}},
        {"budget set", {.budgetAmount = 45.5}, {{"budget_amount", 45.5}}},
        {"budget cleared", {.budgetAmount = number}, {{"budget_amount", null}}},
        {"start set", {.startDate = QDateTime(QDate(2026, 6, 1), QTime(8, 0))}, {{"start_date", "2026-06-01"}}},
        {"start cleared", {.startDate = date}, {{"start_date", null}}},
        {"due set", {.endDate = QDate(2026, 6, 9).startOfDay()}, {{"end_date", "2026-06-09"}}},
        {"due cleared", {.endDate = date}, {{"end_date", null}}},
        {"all day set", {.isAllDay = false}, {{"is_all_day", false}}},
        {"reminder set at a time",
         {.reminder = TaskReminderSetting::onDueDay("10:30", "2026-06-09")},
         {{"reminder", atTime}}},
        {"reminder set days before", {.reminder = TaskReminderSetting::before(0, "08:00")}, {{"reminder", daysBefore}}},
        {"reminder cleared", {.reminder = FieldEdit<TaskReminderSetting>::cleared()}, {{"reminder", null}}},
        {"recurring set", {.isRecurring = false}, {{"is_recurring", false}}},
        {"recurring cleared", {.isRecurring = flag}, {{"is_recurring", null}}},
        {"pattern set", {.recurrencePattern = QStringLiteral("monthly")}, {{"recurrence_pattern", "monthly"}}},
        {"pattern cleared", {.recurrencePattern = text}, {{"recurrence_pattern", null}}},
        {"interval set", {.recurrenceInterval = 3}, {{"recurrence_interval", 3}}},
        {"calendar set", {.calendarType = QStringLiteral("lunar")}, {{"calendar_type", "lunar"}}},
        {"lunar month set", {.lunarMonth = 12}, {{"lunar_month", 12}}},
        {"lunar month cleared", {.lunarMonth = whole}, {{"lunar_month", null}}},
        {"lunar day set", {.lunarDay = 30}, {{"lunar_day", 30}}},
        {"lunar day cleared", {.lunarDay = whole}, {{"lunar_day", null}}},
        {"notes set", {.notes = QStringLiteral("新备注")}, {{"notes", "新备注"}}},
        {"notes cleared", {.notes = text}, {{"notes", null}}},
    };
    // One handler serves the ids of all passes and echoes the fields it was sent.
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        // Splitting /tasks/t1 at the slashes gives an empty part, tasks and t1, so part 2 is the
        // id.
        reply.insert("id", r.path.section('/', 2, 2));
        return RestReply::json(200, toJsonBytes(reply));
    });
    // The stamp depends on when a write ran, so it is left out of the comparison on both sides.
    const auto withoutStamp = [](QJsonObject record) {
        record.remove("updated_at");
        return record;
    };
    int n = 0;
    for (const auto &c : cases) {
        for (const bool online : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (online ? " online" : " offline"));
            // Each pass edits a row of its own (t1 online and t2 offline for the first case, then
            // t3), so no pass inherits the changes or the push flag of another.
            const QString id = QStringLiteral("t%1").arg(++n);
            db.cacheTasks({fullTaskRow(id)});
            // The row takes what was sent; the cache keeps a flag as 0 or 1.
            QJsonObject expected = withoutStamp(cachedRow(id));
            ASSERT_FALSE(expected.isEmpty());
            // A cleared flag is null and not a bool, so it is expected as null and not as 0.
            for (auto it = c.sent.begin(); it != c.sent.end(); ++it)
                expected.insert(it.key(), it->isBool() ? QJsonValue(it->toBool() ? 1 : 0) : *it);
            // Holds for the case without changes too: an empty edit still flags the row, and
            // online it still sends a request with an empty body.
            expected.insert("locally_updated", 1);
            test::session().setToken(online ? std::optional<QString>(QStringLiteral("tok")) : std::nullopt);
            ctx.server.clearRequests();

            const QJsonObject result = test::await(service().updateTask(id, c.changes)).toObject();

            // Online this is the server's echo, offline it is built from the changes; callers
            // cannot tell the two apart.
            QJsonObject echoed = c.sent;
            echoed.insert("id", id);
            EXPECT_EQ(result, echoed);
            const auto puts = ctx.server.requestsTo("PUT", "/tasks/" + id);
            // Stops before first() is called on an empty list, and shows that the offline pass
            // sent nothing.
            ASSERT_EQ(puts.size(), online ? 1 : 0);
            if (online) {
                EXPECT_EQ(FakeServer::jsonBody(puts.first()), c.sent);
            }
            EXPECT_EQ(withoutStamp(cachedRow(id)), expected);
        }
    }
}

TEST_F(TaskServiceTest, OfflineUpdateOfAnUncachedTaskWritesTheKnownRecordOrFails)
{
    test::session().setToken(std::nullopt);
    TaskChanges changes;
    changes.status = QStringLiteral("completed");

    // With neither a cached row nor a known record there is nothing to apply the change to. The
    // caller gets the error, and no partial row with just a status is left to be pushed.
    EXPECT_THROW(test::await(service().updateTask(QStringLiteral("new"), changes)), DatabaseError);
    EXPECT_TRUE(db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks")).isEmpty());

    // The record as a screen would hold it. It has a key without a column, which must not keep the
    // row from being written.
    const QJsonObject known{
        {"id", "new"}, {"user_id", "u1"}, {"title", "Shown"}, {"next_reminder_at", "2026-01-01T00:00:00Z"}};
    const QJsonObject result = test::await(service().updateTask(QStringLiteral("new"), changes, known)).toObject();
    // The known record fills the row but not the result, which still names just the id and the
    // change.
    EXPECT_EQ(result, (QJsonObject{{"id", "new"}, {"status", "completed"}}));
    const QJsonObject cached = cachedRow(QStringLiteral("new"));
    EXPECT_EQ(cached.value("title"), QJsonValue("Shown"));
    EXPECT_EQ(cached.value("status"), QJsonValue("completed"));
    EXPECT_EQ(cached.value("locally_updated"), QJsonValue(1));
}

// The store reads its tasks without their null columns. Edited offline, a task
// known only that way is written, kept through a pull and pushed exactly as one
// known with every column, whether or not the cache still holds its row.
TEST_F(TaskServiceTest, AnOfflineEditOfTheStoresRecordIsWrittenPulledOverAndPushedAsTheWholeRowIs)
{
    // Mixes a null with values that are easily taken for one: the flag 0 and the empty notes.
    // Dropping the null columns must not drop those two.
    QJsonObject stored = row("src", "2026-05-01");
    stored.insert("person_ids", QJsonArray{"p1"});
    stored.insert("is_recurring", 0);
    stored.insert("notes", "");
    stored.insert("description", QJsonValue::Null);
    db.cacheTasks({stored});
    const QJsonObject whole = cachedRow(QStringLiteral("src"));
    const QList<QJsonObject> leanRows = db.getCachedTasks(QStringLiteral("u1"), LocalDatabase::NullColumns::Dropped);
    ASSERT_EQ(leanRows.size(), 1);
    const QJsonObject lean = leanRows.first();
    // Makes sure some columns were dropped; if the two records were equal, the comparisons below
    // would prove nothing.
    ASSERT_LT(lean.size(), whole.size());

    test::session().setToken(std::nullopt);
    TaskChanges changes;
    changes.status = QStringLiteral("completed");
    // Clearing goes along with a set field, because a null made by the edit has to be told from a
    // column missing in the lean record.
    changes.notes = FieldEdit<QString>::cleared();
    const struct {
        const char *name;
        bool cached;
    } cases[] = {{"row in the cache", true}, {"row not in the cache", false}};
    QList<std::pair<QString, QString>> pairs;  // edited from the whole row, from the store's record
    for (const auto &c : cases) {
        const QString fromWhole = QStringLiteral("%1-whole").arg(c.cached ? "cached" : "uncached");
        const QString fromLean = QStringLiteral("%1-lean").arg(c.cached ? "cached" : "uncached");
        if (c.cached) {
            // The rows are cached under both ids before the edits. In the uncached case this is
            // skipped, and the known record is all the service has.
            QJsonObject a = stored;
            a.insert("id", fromWhole);
            QJsonObject b = stored;
            b.insert("id", fromLean);
            db.cacheTasks({a, b});
        }
        // The known records still carry the id src, while the edit names another task. The row
        // must be written under the id passed first, which the lookups by that id rely on later.
        test::await(service().updateTask(fromWhole, changes, whole));
        test::await(service().updateTask(fromLean, changes, lean));
        pairs.append({fromWhole, fromLean});
    }

    // The server's copies come in with a pull; the flagged rows stay as edited.
    QJsonArray serverCopies;
    // Each of the four edited tasks gets a server copy with another title, due date and stamp, so
    // a row overwritten by the pull could not be missed.
    for (const auto &[a, b] : std::as_const(pairs)) {
        for (const QString &id : {a, b}) {
            QJsonObject copy = row(id, "2026-07-01");
            copy.insert("title", "服务器标题");
            copy.insert("updated_at", "2026-07-01T00:00:00");
            serverCopies.append(copy);
        }
    }
    // The pull asks for one table at a time. The tasks get the copies, other tables an empty list,
    // and has_more false ends the paging after one page.
    ctx.server.onHandler("POST", "/sync/pull", [serverCopies](const RestRequest &request) {
        const bool tasks = FakeServer::jsonBody(request).value("table_name") == QLatin1String("tasks");
        return RestReply::json(
            200, toJsonBytes(QJsonObject{{"records", tasks ? serverCopies : QJsonArray()}, {"has_more", false}}));
    });
    ctx.server.onJson("POST", "/sync/push", 200, QJsonObject{{"pushed", 4}, {"conflicts", 0}});
    // The edits were made without a token; syncing needs one again.
    test::session().setToken(QStringLiteral("tok"));
    SyncManager &sync = ctx.services().sync();
    sync.resetForTesting();
    test::await(sync.pullFromCloud());

    const auto withoutStamps = [](QJsonObject record) {
        record.remove("id");
        record.remove("updated_at");
        return record;
    };
    for (const auto &[a, b] : std::as_const(pairs)) {
        SCOPED_TRACE(a.toStdString());
        const QJsonObject pendingA = pendingRow(a);
        // Without this stop, two missing rows would compare as equal below.
        ASSERT_FALSE(pendingA.isEmpty());
        EXPECT_EQ(pendingA.value("status"), QJsonValue("completed"));
        // The title is that of the source row and not the server's, so the pull left the waiting
        // edit alone.
        EXPECT_EQ(pendingA.value("title"), QJsonValue("task src"));
        // The id and the stamp are taken out because they differ by design; all other columns must
        // match.
        EXPECT_EQ(withoutStamps(pendingRow(b)), withoutStamps(pendingA));
    }

    test::await(sync.pushToCloud());
    const auto pushes = ctx.server.requestsTo("POST", "/sync/push");
    // The four edits go out together in a single request.
    ASSERT_EQ(pushes.size(), 1);
    QHash<QString, QJsonObject> pushed;
    for (const QJsonValue &v : FakeServer::jsonBody(pushes.first()).value("records").toArray())
        pushed.insert(v.toObject().value("id").toString(), v.toObject());
    // Two cases with two edits each. The row src was cached but not edited, so it is not flagged
    // and not among them.
    ASSERT_EQ(pushed.size(), 4);
    for (const auto &[a, b] : std::as_const(pairs)) {
        SCOPED_TRACE(a.toStdString());
        EXPECT_EQ(pushed.value(a).value("status"), QJsonValue("completed"));
        EXPECT_EQ(withoutStamps(pushed.value(b)), withoutStamps(pushed.value(a)));
    }
    // Done again at the end, so the sync manager is not left as this run made it.
    sync.resetForTesting();
}

TEST_F(TaskServiceTest, OnlineUpdateWhoseCacheWriteFailsStillGivesTheServersRecord)
{
    // No row and a reply the cache cannot store (no user): only the cache write fails.
    ctx.server.onJson("PUT", "/tasks/x1", 200, QJsonObject{{"id", "x1"}, {"title", "服务器"}, {"status", "completed"}});
    TaskChanges changes;
    changes.status = QStringLiteral("completed");

    const QJsonObject result = test::await(service().updateTask(QStringLiteral("x1"), changes)).toObject();

    // The title was not part of the edit and is in no cached row, so it can have come from the
    // reply alone.
    EXPECT_EQ(result.value("title"), QJsonValue("服务器"));
    EXPECT_EQ(result.value("status"), QJsonValue("completed"));
    EXPECT_TRUE(cachedRow(QStringLiteral("x1")).isEmpty());
    // A failed cache write does not make the service send the update a second time.
    EXPECT_EQ(ctx.server.count("PUT", "/tasks/x1"), 1);
}

TEST_F(TaskServiceTest, DeleteOfflineFlagsAndOnlineAcceptedDeactivatesWithoutFlag)
{
    db.cacheTasks({row("off", "2026-05-01"), row("on", "2026-05-02")});

    test::session().setToken(std::nullopt);
    EXPECT_EQ(test::await(service().deleteTask(QStringLiteral("off"))),
              QJsonValue(QJsonObject{{"id", "off"}, {"status", "deleted_locally"}}));
    // The row stays, deactivated and flagged, so that a later push can tell the server about the
    // delete.
    EXPECT_EQ(pendingRow("off").value("is_active"), QJsonValue(0));

    test::session().setToken(QStringLiteral("tok"));
    // After the server accepted the delete nothing has to be pushed, so the row is deactivated
    // without the flag. With it, the same delete would go out again.
    ctx.server.onJson("DELETE", "/tasks/on", 200, QJsonObject{{"id", "on"}, {"status", "deleted"}});
    EXPECT_EQ(test::await(service().deleteTask(QStringLiteral("on"))).toObject().value("status"),
              QJsonValue("deleted"));
    EXPECT_TRUE(cachedRow("on").isEmpty()) << "the deleted task must not come back offline";
    EXPECT_TRUE(pendingRow("on").isEmpty()) << "nothing left to push";

    // A rejected delete is made in the cache.
    db.cacheTasks({row("rej", "2026-05-03")});
    // A server that answers with an error is handled like no connection: the delete is kept in the
    // cache and waits for a push.
    ctx.server.onJson("DELETE", "/tasks/rej", 500, QJsonObject{{"detail", "x"}});
    EXPECT_EQ(test::await(service().deleteTask(QStringLiteral("rej"))).toObject().value("status"),
              QJsonValue("deleted_locally"));
    EXPECT_EQ(pendingRow("rej").value("is_active"), QJsonValue(0));
}

TEST_F(TaskServiceTest, OfflineDeleteOfAnUncachedTaskFails)
{
    // Tries both ways into the cache path: first without a token, then with a token and a dropped
    // connection. Neither finds a row, and a delete of an unknown task must not be reported as
    // done.
    test::session().setToken(std::nullopt);
    EXPECT_THROW(test::await(service().deleteTask(QStringLiteral("nowhere"))), DatabaseError);
    test::session().setToken(QStringLiteral("tok"));
    ctx.server.on("DELETE", "/tasks/*", RestReply{.drop = true});
    EXPECT_THROW(test::await(service().deleteTask(QStringLiteral("nowhere"))), DatabaseError);
    EXPECT_TRUE(db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks")).isEmpty());
}

TEST_F(TaskServiceTest, RepeatPostsWithoutBodyAndPassesFailures)
{
    // The id contains a slash. It is escaped as %2F in the raw path, so it stays one path segment;
    // the handler is registered under the decoded path.
    ctx.server.onJson("POST", "/tasks/a/b/repeat", 200, QJsonObject{{"id", "next"}});
    EXPECT_EQ(test::await(service().repeatTask(QStringLiteral("a/b"))).toObject().value("id"), QJsonValue("next"));
    const RestRequest request = ctx.server.requests().first();
    EXPECT_EQ(request.rawPath, QByteArray("/tasks/a%2Fb/repeat"));
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));

    ctx.server.onJson("POST", "/tasks/x/repeat", 400, QJsonObject{{"detail", "not recurring"}});
    // Repeating is left to the server, so a refusal is not replaced by a local copy.
    EXPECT_THROW(test::await(service().repeatTask(QStringLiteral("x"))), ApiFailure);
}

TEST_F(TaskServiceTest, LunarToSolarSendsTheDateAndTheSessionsToken)
{
    ctx.server.onJson("GET", "/tasks/lunar-to-solar", 200, QJsonObject{{"solar_date", "2026-09-25"}});
    // Another token than the one the fixture set, so the header shows that the session is read at
    // the time of the call.
    test::session().setToken(QStringLiteral("own"));

    EXPECT_EQ(test::await(service().lunarToSolar(2026, 8, 15)).toObject().value("solar_date"),
              QJsonValue("2026-09-25"));
    test::session().setToken(std::nullopt);
    // Signed out, the request is still sent, just without an Authorization header. The task list
    // in contrast goes to the cache without a token.
    test::await(service().lunarToSolar(2026, 1, 1));

    const auto requests = ctx.server.requestsTo("GET", "/tasks/lunar-to-solar");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].query.toString(), QStringLiteral("year=2026&month=8&day=15"));
    EXPECT_EQ(requests[0].header("Authorization"), QByteArray("Bearer own"));
    EXPECT_EQ(requests[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_TRUE(requests[1].header("Authorization").isEmpty());

    ctx.server.onJson("GET", "/tasks/lunar-to-solar", 404, QJsonObject{{"detail", "unknown"}});
    EXPECT_THROW(test::await(service().lunarToSolar(2030, 2, 2)), ApiFailure);
}

// The first date shows that a late hour does not round up to the next day. Years below 1000 are
// not padded: 987 gives 987-11-12, so such texts do not sort or parse like ones with four digits.
// No date gives no text.
TEST(TaskServiceDates, FormatsYearMonthDay)
{
    EXPECT_EQ(TaskService::fmtDate(QDateTime(QDate(2026, 3, 7), QTime(23, 59))), QStringLiteral("2026-03-07"));
    EXPECT_EQ(TaskService::fmtDate(QDateTime(QDate(987, 11, 12), QTime(0, 0))), QStringLiteral("987-11-12"));
    EXPECT_EQ(TaskService::fmtDate(std::nullopt), std::nullopt);
}

// The cached list comes most urgent first, as the task list orders it: by the
// score of status, priority and days to the end date (today 2026-05-10), and
// among equal scores by end date (none first), then the newest created.
TEST_F(TaskServiceTest, CachedTasksComeInTheListsOrder)
{
    // The score counts days from today, so the clock is fixed to keep the expected orders the same
    // on any day the test runs.
    Platform::setClock(std::make_unique<FakeClock>(QDateTime(QDate(2026, 5, 10), QTime(9, 0))));
    // Status, priority and end date are JSON values and not texts, so that rows can hold null or a
    // number as well.
    struct Row {
        const char *id;
        QJsonValue status;
        QJsonValue priority;
        QJsonValue endDate;
        const char *createdAt;
    };
    const QJsonValue none(QJsonValue::Null);
    // In the first case the task two days overdue comes first, then the one due today, then the
    // one due in three days. The completed task is last although it is overdue and of high
    // priority. In the second, c comes before b with the same end date because it was created a
    // month later.
    const struct {
        const char *name;
        std::vector<Row> rows;
        QStringList order;
    } cases[] = {
        {"by status, priority and days to the end",
         {{"later", "pending", "medium", "2026-06-30", "2026-01-01"},
          {"noEnd", "pending", "high", none, "2026-01-01"},
          {"done", "completed", "high", "2026-05-08", "2026-01-01"},
          {"over", "pending", "high", "2026-05-08", "2026-01-01"},
          {"soon", "in_progress", "low", "2026-05-13", "2026-01-01"},
          {"today", "pending", "medium", "2026-05-10T18:00:00", "2026-01-01"},
          {"gone", "cancelled", "low", none, "2026-01-01"}},
         {"over", "today", "soon", "later", "noEnd", "gone", "done"}},
        {"equal scores by end date, then the newest created",
         {{"b", "pending", "low", "2026-05-20", "2026-01-01"},
          {"c", "pending", "low", "2026-05-20", "2026-02-01"},
          {"a", "pending", "low", "2026-05-25", "2026-03-01"},
          {"d", "pending", "low", none, "2026-01-01"},
          {"e", "pending", "low", "not a date", "2026-01-01"}},
         {"c", "b", "a", "d", "e"}},
        {"texts in any case, and numbers the columns keep as texts",
         {{"low", "Pending", "LOW", "2026-05-10", "2026-01-01"},
          {"high", "PENDING", "High", "2026-05-10", "2026-01-01"},
          {"closed", "Completed", "high", "2026-05-09", "2026-01-01"},
          {"number", "pending", 1, 20260509, "2026-01-01"}},
         {"number", "high", "low", "closed"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The position of the case names the file (order-0.db, order-1.db and so on), which gives
        // each case an empty cache.
        LocalDatabase fresh(ctx.path(QStringLiteral("order-%1.db").arg(&c - cases)));
        TaskService tasks(fresh);
        QList<QJsonObject> rows;
        for (const Row &r : c.rows)
            rows.append(QJsonObject{{"id", r.id},
                                    {"user_id", "u1"},
                                    {"title", QStringLiteral("task %1").arg(r.id)},
                                    {"status", r.status},
                                    {"priority", r.priority},
                                    {"end_date", r.endDate},
                                    {"created_at", r.createdAt},
                                    {"is_active", 1}});
        // The rows are written in an order other than the expected one, so a list returned as
        // stored would fail.
        fresh.cacheTasks(rows);
        EXPECT_EQ(idsOf(test::await(tasks.cachedTasks())), c.order);
    }
    // The clock was set for the whole process; without this, later tests would go on living on
    // 2026-05-10.
    Platform::reset();
}
