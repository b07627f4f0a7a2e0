/*
 * Checks the store behind the task list: what it loads from the server or, failing that, from the
 * SQLite cache, how its own edits change the list, and which signals it sends. Each test scripts a
 * fake server, awaits calls on the store, then compares the tasks, the flags and the recorded
 * signals. Dropped replies play an outage, in which edits go to the cache. Later tests cover
 * cached lists that arrive in batches, and users, stores or services that go while a read is under
 * way.
 */
#include "providers/task_provider.h"

#include "models/task_meta.h"
#include "services/app_services.h"
#include "services/cache_reader.h"
#include "services/local_database.h"
#include "services/network_pool.h"
#include "services/retry_while_locked.h"
#include "services/sqlite_connection.h"
#include "services/task_service.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/pushed.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace {

// An active task of u1 with a fixed reminder time; it counts as open for the schedule unless the
// status or is_active says otherwise.
QJsonObject serverTask(const QString &id, const QString &title, const QString &status = QStringLiteral("pending"))
{
    return QJsonObject{{"id", id},
                       {"user_id", "u1"},
                       {"title", title},
                       {"status", status},
                       {"next_reminder_at", "2030-01-01T09:00:00Z"},
                       {"is_active", true}};
}

NewTask newTask(const QString &title)
{
    NewTask task;
    task.title = title;
    return task;
}

class TaskProviderTest : public testing::Test {
protected:
    TaskProviderTest()
    {
        // Signed in unless a test signs out.
        test::session().setToken(QStringLiteral("tok"));
        test::session().setUserId(QStringLiteral("u1"));
    }
    // The session is shared beyond this fixture, so the sign-in must not stay behind for the next
    // test.
    ~TaskProviderTest() override { test::session().clear(); }
    void serveList(const QJsonArray &tasks) { ctx.server.onJson("GET", "/tasks/", 200, tasks); }
    void loadFromServer() { loadFromServer(store); }
    // Taking the store as an argument lets a test fill one of its own. The two tasks stay the
    // server's standing reply, so later loads get them as well until a test scripts another.
    void loadFromServer(TaskProvider &into)
    {
        serveList({serverTask("t1", "First"), serverTask("t2", "Second")});
        test::await(into.loadTasks());
    }

    // The context comes first because the database reference and the store both draw on it; in
    // reverse order, the store is destroyed before the services it uses.
    TestContext ctx;
    LocalDatabase &db = ctx.database();
    TaskProvider store{ctx.services().tasks()};
};

}  // namespace

TEST_F(TaskProviderTest, UnfilteredServerLoadFeedsTheReminderSchedule)
{
    // Attached before the load, since the signal comes while the load runs.
    QSignalSpy reminders(&store, &TaskProvider::remindersSourceChanged);
    loadFromServer();

    EXPECT_EQ(test::idsOf(store.tasks()), (QStringList{"t1", "t2"}));
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.isOffline());
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(test::idsOf(reminders.at(0).at(0).value<QList<Task>>()), (QStringList{"t1", "t2"}));

    // Changes to a list that carries the reminders reschedule as well.
    ctx.server.onJson("POST", "/tasks/", 201, serverTask("t3", "Third"));
    EXPECT_TRUE(test::await(store.addTask(newTask("Third"))));
    ASSERT_EQ(reminders.size(), 2);
    // The added task stands first in the list, and the schedule gets the same order.
    EXPECT_EQ(test::idsOf(reminders.at(1).at(0).value<QList<Task>>()), (QStringList{"t3", "t1", "t2"}));
}

TEST_F(TaskProviderTest, CompletedOrDeletedTasksLeaveTheSchedule)
{
    serveList({serverTask("t1", "First"), serverTask("t2", "Second"), serverTask("t3", "Third")});
    test::await(store.loadTasks());
    QSignalSpy reminders(&store, &TaskProvider::remindersSourceChanged);
    // With both connections dropped, the edits are made offline; the schedule has to follow them
    // all the same.
    ctx.server.on("PUT", "/tasks/*", RestReply{.drop = true});
    ctx.server.on("DELETE", "/tasks/*", RestReply{.drop = true});

    EXPECT_TRUE(test::await(store.updateTask(QStringLiteral("t1"), QStringLiteral("completed"), {})));
    ASSERT_EQ(reminders.size(), 1);
    EXPECT_EQ(test::idsOf(reminders.last().at(0).value<QList<Task>>()), (QStringList{"t2", "t3"}));

    EXPECT_TRUE(test::await(store.deleteTask(QStringLiteral("t2"))));
    ASSERT_EQ(reminders.size(), 2);
    EXPECT_EQ(test::idsOf(reminders.last().at(0).value<QList<Task>>()), (QStringList{"t3"}));
    // The store still shows the finished task.
    EXPECT_EQ(test::idsOf(store.tasks()), (QStringList{"t1", "t3"}));
}

// After each kind of change the schedule is fed the open tasks of the whole
// list, in list order.
TEST_F(TaskProviderTest, EachChangeFeedsTheScheduleTheOpenTasksOfTheWholeList)
{
    // The flag is the number 0 rather than false, and the task still has to count as inactive and
    // stay out of the schedule.
    QJsonObject inactive = serverTask("t4", "Gone");
    inactive.insert("is_active", 0);
    serveList({serverTask("t1", "First"), serverTask("t2", "Second", "completed"),
               serverTask("t3", "Third", "cancelled"), inactive, serverTask("t5", "Fifth")});
    test::await(store.loadTasks());
    // Echoes only the fields that were sent, plus the id, so the store has to lay the reply over
    // the record it holds. In "/tasks/t1" the leading slash makes section 0 empty, section 1
    // "tasks" and section 2 "t1".
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &request) {
        QJsonObject body = QJsonDocument::fromJson(request.body).object();
        body.insert("id", request.path.section('/', 2, 2));
        return RestReply::json(200, QJsonDocument(body).toJson());
    });
    ctx.server.onJson("POST", "/tasks/", 201, serverTask("t6", "Sixth"));
    ctx.server.onJson("DELETE", "/tasks/*", 200, QJsonObject());
    QSignalSpy reminders(&store, &TaskProvider::remindersSourceChanged);

    auto tick = [this](const char *id, const char *status) {
        return [this, id, status] { EXPECT_TRUE(test::await(store.updateTask(id, QString(status), {}))); };
    };
    auto rename = [this] {
        EXPECT_TRUE(test::await(store.updateTask("t2", std::nullopt, {.title = QStringLiteral("Renamed")})));
    };
    // The new list shares no task with the old one, so anything kept from before the load would
    // show up in the schedule.
    auto reload = [this] {
        // Pushed by then: the tasks saved above no longer stand over the server's list.
        test::markPushed(ctx.services().database(), QStringLiteral("tasks"));
        serveList({serverTask("t7", "Seventh", "completed"), serverTask("t8", "Eighth")});
        test::await(store.loadTasks());
    };
    // The cases build on each other. At first t1 and t5 are open: completing t1 leaves t5,
    // reopening t2 puts it before t5 as in the list, and cancelling t5 leaves t2. After the reload
    // only t8 is open, and completing it must still send a signal, with an empty list.
    const struct {
        const char *name;
        std::function<void()> change;
        QStringList scheduled;
    } cases[] = {
        {"completed", tick("t1", "completed"), {"t5"}},
        {"reopened", tick("t2", "pending"), {"t2", "t5"}},
        {"cancelled", tick("t5", "cancelled"), {"t2"}},
        {"renamed", rename, {"t2"}},
        {"cancelled one resumed", tick("t3", "in_progress"), {"t2", "t3"}},
        {"added", [this] { EXPECT_TRUE(test::await(store.addTask(newTask("Sixth")))); }, {"t6", "t2", "t3"}},
        {"deleted", [this] { EXPECT_TRUE(test::await(store.deleteTask("t2"))); }, {"t6", "t3"}},
        {"completed after a delete", tick("t3", "completed"), {"t6"}},
        {"reloaded", reload, {"t8"}},
        {"completed after a reload", tick("t8", "completed"), {}},
    };
    for (const auto &c : cases) {
        reminders.clear();
        c.change();
        // At least one signal is required and the last one is compared, so a change may feed the
        // schedule more than once.
        ASSERT_FALSE(reminders.isEmpty()) << c.name;
        EXPECT_EQ(test::idsOf(reminders.last().at(0).value<QList<Task>>()), c.scheduled) << c.name;
        // The store's records as they stand, not copies from before the change.
        for (const Task &fed : reminders.last().at(0).value<QList<Task>>()) {
            const auto held = std::find_if(store.tasks().cbegin(), store.tasks().cend(),
                                           [&](const Task &task) { return task.id() == fed.id(); });
            ASSERT_NE(held, store.tasks().cend()) << c.name;
            // Shared data is a stricter test than equal ids: a stale copy would have the same id
            // but the former status or title.
            EXPECT_TRUE(JsonModel::sharesData(*held, fed)) << c.name << " " << fed.id().toStdString();
        }
    }
}

TEST_F(TaskProviderTest, CachedListsShowAsOfflineUntilTheNextServerRead)
{
    loadFromServer();
    EXPECT_FALSE(store.isOffline());
    // No answer at all and an error answer both lead to the list that the first load left in the
    // cache.
    for (const RestReply &reply : {RestReply{.drop = true}, RestReply::json(500, R"({"detail":"boom"})")}) {
        ctx.server.on("GET", "/tasks/", reply);
        test::await(store.loadTasks());
        EXPECT_EQ(test::idsOf(store.tasks()), (QStringList{"t1", "t2"}));
        EXPECT_TRUE(store.isOffline());
    }
    // Scripts a good reply again in place of the failing one; a successful read is what ends the
    // offline state.
    loadFromServer();
    EXPECT_FALSE(store.isOffline());
}

TEST_F(TaskProviderTest, FilteredCachedOrRejectedListsLeaveTheScheduleAlone)
{
    db.cacheTasks({serverTask("c1", "Cached")});
    // In each case the last load brings something other than a full list from the server: a
    // filtered one, one made without a token, or a 500. The add that follows must not reschedule
    // either, as the list on show does not carry the reminders.
    const struct {
        const char *name;
        std::optional<QString> token;
        std::optional<QString> status;
        int replyStatus;
    } cases[] = {
        {"status filter", QStringLiteral("tok"), QStringLiteral("completed"), 200},
        {"cache", std::nullopt, std::nullopt, 200},
        {"rejected", QStringLiteral("tok"), std::nullopt, 500},
    };
    for (const auto &c : cases) {
        // The token returns first, so that each case starts from a full server list. The spy is
        // made after that load and counts only what the case itself sends.
        test::session().setToken(QStringLiteral("tok"));
        loadFromServer();
        test::session().setToken(c.token);
        QSignalSpy reminders(&store, &TaskProvider::remindersSourceChanged);
        ctx.server.onJson("GET", "/tasks/", c.replyStatus, QJsonArray{serverTask("d1", "Done", "completed")});
        test::await(store.loadTasks(c.status));
        ctx.server.onJson("POST", "/tasks/", 201, serverTask("n1", "New"));
        test::await(store.addTask(newTask("New")));
        EXPECT_EQ(reminders.size(), 0) << c.name;
    }
}

TEST_F(TaskProviderTest, OfflineAddPutsTheClientTaskFirstAndCountsIt)
{
    loadFromServer();
    ctx.server.on("POST", "/tasks/", RestReply{.drop = true});
    QSignalSpy changed(&store, &TaskProvider::changed);

    EXPECT_TRUE(test::await(store.addTask(newTask("Offline"))));

    // The load before left the version at 0; each offline add raises it by one, to 1 here and 2
    // below.
    EXPECT_EQ(store.dataVersion(), 1);
    EXPECT_EQ(store.tasks().size(), 3);
    EXPECT_EQ(store.tasks().first().title(), QStringLiteral("Offline"));
    // The new task was given a title only, so the owner comes from the signed-in session.
    EXPECT_EQ(store.tasks().first().value("user_id"), QJsonValue("u1"));
    // Made in the cache because the server could not be reached: still offline.
    EXPECT_TRUE(store.isOffline());
    EXPECT_FALSE(store.error());
    // The number of signals is left open above two, so only a lower bound is checked.
    EXPECT_GE(changed.size(), 2);

    EXPECT_TRUE(test::await(store.addTask(newTask("Another"))));
    EXPECT_EQ(store.dataVersion(), 2);
}

TEST_F(TaskProviderTest, AddWithEmptyReplyAddsNothing)
{
    // A 201 without a body is a success that brings no record: the add returns true, but there is
    // nothing to show or to count.
    ctx.server.on("POST", "/tasks/", RestReply::empty(201));
    EXPECT_TRUE(test::await(store.addTask(newTask("x"))));
    EXPECT_TRUE(store.tasks().isEmpty());
    EXPECT_EQ(store.dataVersion(), 0);
}

TEST_F(TaskProviderTest, FailedWritesReportFailureWithTheirTexts)
{
    // A cache that cannot be opened: its folder is a file.
    QFile blocker(ctx.path(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path runs through a plain file as if it were a folder, so SQLite cannot create the
    // database there.
    LocalDatabase broken(ctx.path(QStringLiteral("blocked/cache.db")));
    TaskService brokenService(broken);
    TaskProvider store(brokenService);  // this test's, over the cache that fails
    // The load still shows the server's two tasks although the cache cannot store them, which
    // gives the failing edits below something to leave untouched.
    loadFromServer(store);

    EXPECT_FALSE(test::await(store.addTask(newTask("x"))));
    EXPECT_EQ(store.error(), TaskProvider::addFailedText);
    // The server was asked and answered; the cache failed: no outage.
    EXPECT_FALSE(store.isOffline());
    EXPECT_EQ(store.dataVersion(), 0);

    EXPECT_FALSE(test::await(store.updateTask(QStringLiteral("t1"), QStringLiteral("completed"))));
    EXPECT_EQ(store.error(), TaskProvider::updateFailedText);
    // A failed update must not leave its new status on screen: the list changes only once the
    // write has succeeded.
    EXPECT_EQ(store.tasks().first().value("status"), QJsonValue("pending"));

    EXPECT_FALSE(test::await(store.deleteTask(QStringLiteral("t1"))));
    EXPECT_EQ(store.error(), TaskProvider::deleteFailedText);
    EXPECT_EQ(store.tasks().size(), 2);
    EXPECT_FALSE(store.isLoading());
}

TEST_F(TaskProviderTest, OfflineUpdateIsLaidOverTheShownTask)
{
    loadFromServer();
    ctx.server.on("PUT", "/tasks/t1", RestReply{.drop = true});

    EXPECT_TRUE(test::await(store.updateTask(QStringLiteral("t1"), QStringLiteral("completed"))));

    const Task shown = store.tasks().first();
    // Only the status came with the edit; the title and the reminder time must survive from the
    // record already shown.
    EXPECT_EQ(shown.title(), QStringLiteral("First"));
    EXPECT_EQ(shown.value("status"), QJsonValue("completed"));
    EXPECT_EQ(shown.value("next_reminder_at"), QJsonValue("2030-01-01T09:00:00Z"));
    EXPECT_TRUE(store.isOffline());
}

TEST_F(TaskProviderTest, OfflineUpdateOfATaskMissingFromTheCacheStoresItWhole)
{
    loadFromServer();
    // The list came from the server but the cache has lost the task.
    SqliteConnection raw;
    // A connection of its own goes round LocalDatabase, so the store and its service are not told
    // that the rows are gone.
    raw.open(db.path());
    raw.exec(QStringLiteral("DELETE FROM tasks"));
    raw.close();

    TaskChanges changes;
    // A cleared field is an edit in itself, unlike a field left out of the changes, which stays as
    // it is.
    changes.description = FieldEdit<QString>::cleared();
    EXPECT_TRUE(test::await(store.updateTask(QStringLiteral("t2"), QStringLiteral("in_progress"), changes)));

    const auto pending = db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks"));
    ASSERT_EQ(pending.size(), 1);
    // The edit carried no title, and the cache had no row to take it from. "Second" can only come
    // from the record the store was showing, so the whole task was stored and not just the
    // changes.
    EXPECT_EQ(pending[0].value("title"), QJsonValue("Second"));
    EXPECT_EQ(pending[0].value("status"), QJsonValue("in_progress"));
    EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), 1) << "active, so it shows offline";
}

TEST_F(TaskProviderTest, UpdateSendsClearedFieldsAndUnknownIdChangesNothing)
{
    loadFromServer();
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        reply.insert("id", r.path.section('/', 2, 2));
        return RestReply::json(200, toJsonBytes(reply));
    });
    TaskChanges changes;
    // What clearing sends depends on the field: null for the reminder, an empty array for the list
    // of persons. The body holds just these two keys, so a status of nullopt and the untouched
    // fields are not sent at all.
    changes.reminder = FieldEdit<TaskReminderSetting>::cleared();
    changes.personIds = FieldEdit<QStringList>::cleared();

    EXPECT_TRUE(test::await(store.updateTask(QStringLiteral("t2"), std::nullopt, changes)));
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("PUT", "/tasks/t2").first()),
              (QJsonObject{{"reminder", QJsonValue::Null}, {"person_ids", QJsonArray()}}));
    EXPECT_TRUE(store.tasks()[1].value("reminder").isNull());

    const QList<Task> before = store.tasks();
    // The server accepts the update, so the call succeeds, but no task on show has this id: the
    // list must neither change nor gain an entry.
    EXPECT_TRUE(test::await(store.updateTask(QStringLiteral("zz"), QStringLiteral("completed"))));
    EXPECT_EQ(test::idsOf(store.tasks()), test::idsOf(before));
    EXPECT_FALSE(store.isOffline());
}

TEST_F(TaskProviderTest, OfflineDeleteRemovesTheTask)
{
    loadFromServer();
    // Puts t1 in the cache directly as well, so the delete has a stored row to work on.
    db.cacheTasks({serverTask("t1", "First")});
    EXPECT_TRUE(test::await(store.deleteTask(QStringLiteral("t1"))));
    EXPECT_EQ(test::idsOf(store.tasks()), (QStringList{"t2"}));
    EXPECT_FALSE(store.isOffline());
}

TEST_F(TaskProviderTest, AnOvertakenLoadDropsItsResult)
{
    // Queued replies are handed out in the order of the requests: the first load gets "old" after
    // 300 ms, the second gets "new" without delay.
    ctx.server.enqueue(
        "GET", "/tasks/",
        RestReply{.status = 200, .body = toJsonBytes(QJsonArray{serverTask("old", "Old")}), .delayMs = 300});
    ctx.server.enqueueJson("GET", "/tasks/", 200, QJsonArray{serverTask("new", "New")});

    QCoro::Task<void> slow = store.loadTasks();
    // The second load may start only once the first request has arrived; otherwise it could be the
    // one to take the delayed reply.
    test::spinUntil([&] { return ctx.server.count("GET", "/tasks/") == 1; });
    test::await(store.loadTasks());
    // The slow load is awaited to its end, so its late result has had its chance to overwrite the
    // newer list before the check.
    test::await(std::move(slow));

    EXPECT_EQ(test::idsOf(store.tasks()), (QStringList{"new"}));
}

TEST(TaskMeta, StatusAndPriorityDisplay)
{
    EXPECT_EQ(kTaskStatusOrder, (QStringList{"pending", "in_progress", "completed", "cancelled"}));
    ASSERT_EQ(kTaskStatusLabels.size(), 4);
    EXPECT_EQ(kTaskStatusLabels[1], (QPair<QString, QString>{"in_progress", "进行中"}));
    EXPECT_EQ(taskStatusLabel(QStringLiteral("completed")), QStringLiteral("已完成"));
    // An unknown status falls back to a label, and a null status or priority to a colour; a null
    // priority looks the same as "medium".
    EXPECT_EQ(taskStatusLabel(QStringLiteral("done")), QStringLiteral("待办"));
    EXPECT_EQ(taskStatusColor(QStringLiteral("cancelled")), 0xFF9E9E9Eu);
    EXPECT_EQ(taskStatusColor(QJsonValue()), 0xFFFFB74Du);
    EXPECT_EQ(taskPriorityColor(QJsonValue()), taskPriorityColor(QStringLiteral("medium")));
    EXPECT_NE(taskPriorityColor(QStringLiteral("high")), taskPriorityColor(QStringLiteral("medium")));
}

TEST_F(TaskProviderTest, ASaveThatMeetsAnotherProcesssLockWaitsOnTheTimersNotOnTheLock)
{
    loadFromServer();
    ctx.server.on("PUT", "/tasks/t1", RestReply{.drop = true});
    // Time on these timers moves only when the test advances it, so the delays between tries can
    // be checked exactly.
    FakeTimerSource &timers = FakeTimerSource::install();
    // The retry's timer alone, once the save's request (with timers of its own) has ended.
    const auto onlyTheRetryWaits = [&] {
        // Timers of the network request would spoil the count, so no reply may be under way when
        // the single timer is taken for the retry's.
        return NetworkPool::repliesUnderWay().isEmpty() && timers.activeCount() == 1;
    };
    // Another process writes to the cache file and keeps its lock.
    SqliteConnection other;
    other.open(db.path());
    // BEGIN IMMEDIATE takes SQLite's write lock at once: others can still read the file, but a
    // write from another connection finds it locked.
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));

    // The order matters: the first round never releases the lock, so the second begins with it
    // still held and rolls back partway through.
    for (const bool released : {false, true}) {
        SCOPED_TRACE(released ? "the lock goes" : "the lock stays");
        std::optional<bool> saved;
        const auto save = [&]() -> QCoro::Task<void> {
            saved = co_await store.updateTask(QStringLiteral("t1"), QStringLiteral("completed"));
        };
        const qint64 start = timers.elapsed();
        auto running = save();

        // The try that met the lock returned at once: the save waits on a timer,
        // and the event loop goes on meanwhile.
        ASSERT_TRUE(test::spinUntil(onlyTheRetryWaits));
        EXPECT_FALSE(saved);
        // One delay on, the second try meets the lock too, and the save goes back to waiting on a
        // timer.
        timers.advance(lockedRetryDelayMs);
        ASSERT_TRUE(test::spinUntil(onlyTheRetryWaits));
        EXPECT_FALSE(saved);
        if (released)
            other.exec(QStringLiteral("ROLLBACK"));

        // The limit allows one delay per try. That is enough for both outcomes, since the last try
        // comes after lockedTries - 1 delays.
        ASSERT_TRUE(timers.advanceUntil([&] { return saved.has_value(); }, lockedRetryDelayMs,
                                        qint64(lockedRetryDelayMs) * lockedTries));
        EXPECT_EQ(*saved, released);
        if (released) {
            // The tries fall at zero, one and two delays. The rollback came after the second, so
            // the third succeeds at exactly two.
            EXPECT_EQ(timers.elapsed() - start, 2 * lockedRetryDelayMs);
            EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("tasks")), QSet<QString>{"t1"});
        } else {
            // Every try met the lock: the save ends in its failure text.
            EXPECT_EQ(timers.elapsed() - start, qint64(lockedRetryDelayMs) * (lockedTries - 1));
            EXPECT_EQ(store.error(), TaskProvider::updateFailedText);
            EXPECT_EQ(store.tasks().first().value("status"), QJsonValue("pending"));
        }
    }
}

TEST_F(TaskProviderTest, EachChangeSaysWhichTasksItTouchedBeforeItsChange)
{
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        reply.insert("id", r.path.section('/', 2, 2));
        return RestReply::json(200, toJsonBytes(reply));
    });
    ctx.server.onJson("POST", "/tasks/", 201, serverTask("n1", "New"));
    ctx.server.on("DELETE", "/tasks/*", RestReply::empty(204));
    using Operation = std::function<void(TaskProvider &)>;
    // Each list gives the exact order of signals. Where places change, listReplaced() or
    // tasksReplaced() comes after a first changed() and before the next one, so a listener knows
    // what was touched by the time it hears of the change.
    const struct {
        const char *name;
        Operation operation;
        QStringList said;
    } cases[] = {
        {"an update lays a record over its place",
         [](TaskProvider &s) { test::await(s.updateTask("t2", QStringLiteral("completed"))); },
         {"changed", "replaced 1", "changed"}},
        {"an unknown id touches nothing",
         [](TaskProvider &s) { test::await(s.updateTask("zz", QStringLiteral("completed"))); },
         {"changed", "changed"}},
        {"an add lays the list out anew",
         [](TaskProvider &s) { test::await(s.addTask(newTask("New"))); },
         {"changed", "list", "changed", "changed"}},
        {"so does a delete", [](TaskProvider &s) { test::await(s.deleteTask("t1")); }, {"changed", "list", "changed"}},
        {"and a load", [](TaskProvider &s) { test::await(s.loadTasks()); }, {"changed", "list", "changed"}},
    };
    for (const auto &c : cases) {
        // Every case starts again from t1 and t2, which is why updating t2 reports place 1. The
        // signals of this load are not recorded, as the spies are connected after it.
        loadFromServer();
        QStringList said;
        const QList<QMetaObject::Connection> spies{
            QObject::connect(&store, &TaskProvider::changed, [&] { said << QStringLiteral("changed"); }),
            QObject::connect(&store, &TaskProvider::listReplaced, [&] { said << QStringLiteral("list"); }),
            QObject::connect(&store, &TaskProvider::tasksReplaced, [&](const QList<qsizetype> &places) {
                for (const qsizetype place : places)
                    said << QStringLiteral("replaced %1").arg(place);
            })};
        c.operation(store);
        // The slots refer to `said`, which lives for one pass only, so they must be gone before
        // the next case loads again.
        for (const QMetaObject::Connection &spy : spies)
            QObject::disconnect(spy);
        EXPECT_EQ(said, c.said) << c.name;
    }
}

TEST_F(TaskProviderTest, AfterEachChangeATickFindsItsTaskWhereTheListHoldsIt)
{
    ctx.server.onHandler("PUT", "/tasks/*", [](const RestRequest &r) {
        QJsonObject reply = FakeServer::jsonBody(r);
        reply.insert("id", r.path.section('/', 2, 2));
        return RestReply::json(200, toJsonBytes(reply));
    });
    // Counts up across all the steps, so the added tasks are n1, n2 and n3, ids that the later
    // steps can name.
    int added = 0;
    ctx.server.onHandler("POST", "/tasks/", [&added](const RestRequest &) {
        return RestReply::json(201, toJsonBytes(serverTask(QStringLiteral("n%1").arg(++added), "New")));
    });
    ctx.server.on("DELETE", "/tasks/*", RestReply::empty(204));
    using Operation = std::function<void(TaskProvider &)>;
    auto load = [this](const QStringList &ids) {
        return [this, ids](TaskProvider &s) {
            QJsonArray list;
            for (const QString &id : ids)
                list.append(serverTask(id, id));
            serveList(list);
            test::await(s.loadTasks());
        };
    };
    // One list through every change in turn: each step starts from the last.
    const struct {
        // With the two adds in front the list is n2, n1, t1, t2, t3, t4. Deleting t2 moves t3 and
        // t4 up one place, and the next load puts t4 first and n2 second. Each step thus shifts
        // ids to new places.
        const char *name;
        Operation operation;
    } steps[] = {
        {"a load", load({"t1", "t2", "t3", "t4"})},
        {"an add puts a task first", [](TaskProvider &s) { test::await(s.addTask(newTask("New"))); }},
        {"a second add", [](TaskProvider &s) { test::await(s.addTask(newTask("New"))); }},
        {"a delete moves the tasks below", [](TaskProvider &s) { test::await(s.deleteTask("t2")); }},
        {"a load in another order", load({"t4", "n2", "t1", "t3"})},
        {"an add after it", [](TaskProvider &s) { test::await(s.addTask(newTask("New"))); }},
        {"a delete of the first", [](TaskProvider &s) { test::await(s.deleteTask("n3")); }},
        {"a shorter load", load({"t3", "t1"})},
    };
    for (const auto &step : steps) {
        step.operation(store);
        QStringList ids;
        for (const Task &task : store.tasks())
            ids << task.id();
        // Every task is ticked after every step, not just the one that moved: a place remembered
        // from before the step would be reported wrongly for some id.
        for (qsizetype place = 0; place < ids.size(); ++place) {
            QList<qsizetype> replaced;
            const QMetaObject::Connection spy = QObject::connect(
                &store, &TaskProvider::tasksReplaced, [&](const QList<qsizetype> &places) { replaced << places; });
            EXPECT_TRUE(test::await(store.updateTask(ids[place], QStringLiteral("completed")))) << step.name;
            QObject::disconnect(spy);
            // Exactly one place may be reported, and it has to be the one where the list holds the
            // task; the next check shows that the record there really changed.
            EXPECT_EQ(replaced, QList<qsizetype>{place}) << step.name << " " << ids[place].toStdString();
            EXPECT_EQ(store.tasks().at(place).status(), TaskStatus::completed) << step.name;
        }
    }
}

namespace {

// `n` active tasks of the user, "<prefix>0" on, cached in that order.
void cacheTasksOf(LocalDatabase &db, const QString &userId, int n, const QString &prefix)
{
    QList<QJsonObject> tasks;
    for (int i = 0; i < n; ++i) {
        QJsonObject task = serverTask(prefix + QString::number(i), QStringLiteral("任务%1").arg(i));
        // serverTask() writes u1 as the owner; replacing it lets several users' lists lie side by
        // side in one cache.
        task.insert("user_id", userId);
        tasks.append(task);
    }
    db.cacheTasks(tasks);
}

}  // namespace

TEST_F(TaskProviderTest, ACachedListShowsItsFirstRowsFirstAndFillsAsTheRestCome)
{
    cacheTasksOf(db, QStringLiteral("u1"), 1000, QStringLiteral("c"));
    // The error sends the load to the cache, where the 1000 rows take more than one batch.
    ctx.server.on("GET", "/tasks/", RestReply::json(500, R"({"detail":"boom"})"));
    struct Shown {
        qsizetype tasks;
        bool loading;
    };
    QList<Shown> shown;
    QObject::connect(&store, &TaskProvider::changed, [&] { shown.append({store.tasks().size(), store.isLoading()}); });
    QList<qsizetype> appendedFrom;
    QObject::connect(&store, &TaskProvider::tasksAppended, [&](qsizetype first) { appendedFrom.append(first); });

    test::await(store.loadTasks());

    // Signals sent while the list was still empty say nothing about batches, so they are left out.
    QList<Shown> withRows;
    std::copy_if(shown.cbegin(), shown.cend(), std::back_inserter(withRows),
                 [](const Shown &s) { return s.tasks > 0; });
    ASSERT_GE(withRows.size(), 2);
    EXPECT_EQ(withRows.first().tasks, CacheReader::firstBatchRows);
    EXPECT_TRUE(withRows.first().loading) << "the rest is still to come";
    // The list may only grow from one signal to the next; a drop would mean that rows already
    // shown were taken away during the read.
    for (qsizetype i = 1; i < withRows.size(); ++i)
        EXPECT_GE(withRows[i].tasks, withRows[i - 1].tasks);
    EXPECT_EQ(withRows.last().tasks, 1000);
    EXPECT_FALSE(withRows.last().loading);
    ASSERT_FALSE(appendedFrom.isEmpty());
    // The signal gives the place of the first new row, which equals the number of rows shown
    // before it: here the size of the first batch.
    EXPECT_EQ(appendedFrom.first(), CacheReader::firstBatchRows);
    EXPECT_TRUE(store.isOffline());
    EXPECT_FALSE(store.error().has_value());
    // Put together from batches, the list must have the same order as the service's own cached
    // list.
    EXPECT_EQ(test::idsOf(store.tasks()), test::idsOf(test::await(ctx.services().tasks().cachedTasks())));
}

TEST_F(TaskProviderTest, ASignOutWhileTheCacheIsReadShowsNoneOfThatUsersTasksToTheNext)
{
    cacheTasksOf(db, QStringLiteral("u1"), 1000, QStringLiteral("a"));
    cacheTasksOf(db, QStringLiteral("u2"), 150, QStringLiteral("b"));
    ctx.server.on("GET", "/tasks/", RestReply::json(500, R"({"detail":"boom"})"));
    std::optional<QCoro::Task<void>> next;
    QStringList seenAfter;  // the users of the tasks shown once u1 signed out
    QObject::connect(&store, &TaskProvider::changed, [&] {
        // Two phases share this slot. Until `next` is set, the first sight of u1's rows triggers
        // the switch of user; after that, the owner of each task shown is recorded. An empty list
        // in between, as after clear(), matches neither branch.
        if (next) {
            for (const Task &task : store.tasks())
                seenAfter.append(task.value(QStringLiteral("user_id")).toString());
        } else if (!store.tasks().isEmpty()) {
            // u1's first rows are on screen and the rest still on their way.
            store.clear();
            test::session().setUserId(QStringLiteral("u2"));
            // The new load starts from within a signal of the old one, so u1's read is certain to
            // be unfinished at that point.
            next.emplace(store.loadTasks());
        }
    });

    test::await(store.loadTasks());
    ASSERT_TRUE(next.has_value());
    test::await(std::move(*next));
    // Gives any batch of u1's read that is still on its way time to arrive and be noticed.
    test::spin(20);

    EXPECT_FALSE(seenAfter.contains(QStringLiteral("u1")));
    EXPECT_EQ(store.tasks().size(), 150);
    for (const Task &task : store.tasks())
        EXPECT_EQ(task.value(QStringLiteral("user_id")).toString(), QStringLiteral("u2"));
    EXPECT_FALSE(store.isLoading());
}

TEST_F(TaskProviderTest, TheCachedListIsReadOnceUntilTheCacheChanges)
{
    cacheTasksOf(db, QStringLiteral("u1"), 300, QStringLiteral("c"));
    ctx.server.on("GET", "/tasks/", RestReply::json(500, R"({"detail":"boom"})"));
    int appended = 0;
    QObject::connect(&store, &TaskProvider::tasksAppended, [&] { ++appended; });
    test::await(store.loadTasks());
    // Copying a QList shares its data, so isSharedWith() can later tell the very same list from an
    // equal one that was read again.
    const QList<Task> first = store.tasks();
    ASSERT_EQ(first.size(), 300);
    // Makes sure that the first read did come in batches; without that, a count of 0 on the second
    // load would prove nothing.
    ASSERT_GT(appended, 0);

    // Opened again: the tasks read before, not read again.
    appended = 0;
    test::await(store.loadTasks());
    EXPECT_TRUE(store.tasks().isSharedWith(first));
    EXPECT_EQ(appended, 0);
    EXPECT_TRUE(store.isOffline());
    EXPECT_FALSE(store.isLoading());

    // After a write the cache is read again, and shows it.
    db.updateRecordLocally(QStringLiteral("tasks"), QStringLiteral("c7"), {{"title", "改过"}});
    // The write goes straight to the cache and not through the store, so the next load has to find
    // out by itself that its list is out of date.
    test::await(store.loadTasks());
    EXPECT_FALSE(store.tasks().isSharedWith(first));
    const auto c7 = std::find_if(store.tasks().cbegin(), store.tasks().cend(),
                                 [](const Task &task) { return task.id() == QStringLiteral("c7"); });
    ASSERT_NE(c7, store.tasks().cend());
    EXPECT_EQ(c7->title(), QStringLiteral("改过"));

    // Another user's cached list is theirs.
    store.clear();
    test::session().setUserId(QStringLiteral("u2"));
    test::await(store.loadTasks());
    // u2 has no cached tasks; a list kept without regard to the user would show u1's 300 here.
    EXPECT_TRUE(store.tasks().isEmpty());
}

TEST_F(TaskProviderTest, TwoOpensDuringOneReadShareIt)
{
    cacheTasksOf(db, QStringLiteral("u1"), 1000, QStringLiteral("c"));
    ctx.server.on("GET", "/tasks/", RestReply::json(500, R"({"detail":"boom"})"));
    int firsts = 0;
    QObject::connect(&store, &TaskProvider::listReplaced, [&] { ++firsts; });
    std::optional<QCoro::Task<void>> second;
    // The first appended batch marks a moment when the read is partway, and the second load starts
    // right there. The check on `second` keeps later batches from starting more.
    QObject::connect(&store, &TaskProvider::tasksAppended, [&] {
        if (!second)
            second.emplace(store.loadTasks());
    });
    test::await(store.loadTasks());
    ASSERT_TRUE(second.has_value());
    test::await(std::move(*second));
    EXPECT_EQ(store.tasks().size(), 1000);
    // listReplaced() is counted over both loads: the second joins the read under way and does not
    // lay the list out again.
    EXPECT_EQ(firsts, 1) << "one read, laid out once";
    EXPECT_FALSE(store.isLoading());
}

TEST_F(TaskProviderTest, TheServicesGoWhileAStoreReadsTheCache)
{
    // As at the app's close: the stores go, then the services, a read in flight.
    auto services = std::make_unique<AppServices>(ctx.path(QStringLiteral("closing.db")));
    // With 3000 rows, the rest of the read is still to come when the first rows are shown.
    cacheTasksOf(services->database(), QStringLiteral("u1"), 3000, QStringLiteral("c"));
    ctx.server.on("GET", "/tasks/", RestReply::json(500, R"({"detail":"boom"})"));
    auto closing = std::make_unique<TaskProvider>(services->tasks());
    bool closed = false;
    QObject::connect(closing.get(), &TaskProvider::changed, [&] {
        // reset() nulls the pointer before it deletes the store, so the check on `closing` covers
        // a signal sent while the store is being destroyed. `closed` lets the shutdown be
        // scheduled only once.
        if (closing && !closing->tasks().isEmpty() && !closed) {
            closed = true;
            EXPECT_TRUE(closing->isLoading());
            // A zero timer puts the shutdown off until the slot has returned, because destroying
            // the store here would pull it out from under the signal it is still sending.
            QTimer::singleShot(0, [&] {
                // The store goes before the services, since it was built on a service they own.
                closing.reset();
                services.reset();
            });
        }
    });
    QCoro::Task<void> loading = closing->loadTasks();
    ASSERT_TRUE(test::spinUntil([&] { return !services; }));
    // With the reader gone nothing could resume the load any more, so it must have ended by the
    // time the services are destroyed.
    EXPECT_TRUE(loading.isReady());
    test::spin(20);
}

TEST_F(TaskProviderTest, AStoreThatGoesDuringItsCachedReadLeavesTheReaderToTheNext)
{
    cacheTasksOf(db, QStringLiteral("u1"), 3000, QStringLiteral("c"));
    ctx.server.on("GET", "/tasks/", RestReply::json(500, R"({"detail":"boom"})"));
    auto going = std::make_unique<TaskProvider>(ctx.services().tasks());
    // More than one batch may schedule a reset before the first timer fires; a further reset()
    // finds a null pointer and does nothing.
    QObject::connect(going.get(), &TaskProvider::tasksAppended, [&] {
        // Its first rows are shown and the rest on their way.
        QTimer::singleShot(0, [&] { going.reset(); });
    });
    QCoro::Task<void> loading = going->loadTasks();
    ASSERT_TRUE(test::spinUntil([&] { return !going; }));
    // The task object outlives its store, and the load still has to come to an end instead of
    // staying suspended.
    ASSERT_TRUE(test::spinUntil([&] { return loading.isReady(); }));

    // Its load ended with the read it left; the reader serves the next store.
    test::await(store.loadTasks());
    // The reader belongs to the services, which stay, so a read abandoned by one store must not
    // block or shorten the next one's.
    EXPECT_EQ(store.tasks().size(), 3000);
    EXPECT_FALSE(store.isLoading());
}

TEST_F(TaskProviderTest, AReloadOverAShownListReplacesItOnceWhole)
{
    // What the cache took between two reads of a user's 1000 tasks "<user>0"...,
    // and what the list on show is told.
    struct Case {
        const char *user;
        bool oneMore;  // a task more besides the changed one
        bool ticked;  // the change completes the task: the cache orders it last
        int laidOut;  // listReplaced()
        bool changedTold;  // tasksReplaced() with the changed task's place
        bool movedTold;  // taskMoved() from its place to the last, with that place
    };
    // A single changed place or a single move can be told as such. Once a task has been added as
    // well, the list is laid out anew whatever else changed: u4's completed task is not reported
    // as a move.
    const Case cases[] = {
        {"u1", false, false, 0, true, false},  // only the changed place
        {"u2", true, false, 1, false, false},  // laid out anew
        {"u3", false, true, 0, false, true},  // one task moved
        {"u4", true, true, 1, false, false},
    };
    ctx.server.on("GET", "/tasks/", RestReply::json(500, R"({"detail":"boom"})"));
    for (const Case &c : cases) {
        // A user for each case keeps the earlier cases' rows and edits out of the list under test.
        const QString user = QString::fromLatin1(c.user);
        const QString changedId = user + QStringLiteral("7");
        SCOPED_TRACE(c.user);
        store.clear();
        test::session().setUserId(user);
        cacheTasksOf(db, user, 1000, user);
        test::await(store.loadTasks());
        ASSERT_EQ(store.tasks().size(), 1000);
        if (c.oneMore)
            cacheTasksOf(db, user, 1, user + QStringLiteral("z"));
        QJsonObject change{{"title", "改过"}};
        if (c.ticked)
            change.insert("status", "completed");
        db.updateRecordLocally(QStringLiteral("tasks"), changedId, change);
        // Taken from the list on show before the reload, as the place a move must be reported
        // from.
        const qsizetype changedWas = std::find_if(store.tasks().cbegin(), store.tasks().cend(),
                                                  [&](const Task &task) { return task.id() == changedId; })
            - store.tasks().cbegin();

        QList<qsizetype> shown;
        int replaced = 0;
        int appended = 0;
        QList<qsizetype> changedPlaces;
        QStringList moves;
        const QMetaObject::Connection connections[] =
            {
                QObject::connect(
                    &store, &TaskProvider::taskMoved,
                    [&](qsizetype from, qsizetype to, const QList<qsizetype> &places) {
            // value(0, -1) gives -1 for an empty list of places, so a move told without a place
            // shows up in the text instead of reading out of range.
            moves << QStringLiteral("%1 to %2 at %3").arg(from).arg(to).arg(places.value(0, -1));
                    }),
                QObject::connect(&store, &TaskProvider::changed, [&] { shown.append(store.tasks().size()); }),
                QObject::connect(&store, &TaskProvider::listReplaced, [&] { ++replaced; }),
                QObject::connect(&store, &TaskProvider::tasksAppended, [&] { ++appended; }),
                QObject::connect(&store, &TaskProvider::tasksReplaced,
                                 [&](const QList<qsizetype> &places) { changedPlaces += places; }),
        };
        test::await(store.loadTasks());
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);

        // The list on show stays whole until the new one has come, then is replaced once.
        ASSERT_FALSE(shown.isEmpty());
        // Every signal but the last must still show the full 1000 rows, so neither an empty nor a
        // half-filled list appears during the reload. Only the last may show 1001, where a task
        // was added.
        EXPECT_EQ(shown.mid(0, shown.size() - 1), QList<qsizetype>(shown.size() - 1, 1000));
        EXPECT_EQ(shown.last(), c.oneMore ? 1001 : 1000);
        EXPECT_EQ(replaced, c.laidOut);
        EXPECT_EQ(appended, 0);
        EXPECT_TRUE(store.isOffline());
        const auto changed = std::find_if(store.tasks().cbegin(), store.tasks().cend(),
                                          [&](const Task &task) { return task.id() == changedId; });
        ASSERT_NE(changed, store.tasks().cend());
        EXPECT_EQ(changed->title(), QStringLiteral("改过"));
        const qsizetype changedAt = changed - store.tasks().cbegin();
        if (c.changedTold)
            EXPECT_EQ(changedPlaces, QList<qsizetype>{changedAt});
        else
            EXPECT_TRUE(changedPlaces.isEmpty());
        if (c.movedTold) {
            EXPECT_EQ(changedAt, store.tasks().size() - 1);
            // The second argument fills both %2 marks. A task that stood at place 7 of 1000 gives
            // "7 to 999 at 999": it leaves 7, arrives at 999 and is reported as changed at its new
            // place.
            EXPECT_EQ(moves, QStringList{QStringLiteral("%1 to %2 at %2").arg(changedWas).arg(changedAt)});
        } else {
            EXPECT_TRUE(moves.isEmpty());
        }
        // The list the store holds is the one a fresh read gives.
        TaskProvider fresh{ctx.services().tasks()};
        test::await(fresh.loadTasks());
        // Each row is compared by id, title and status, in order, so a patched list that has the
        // right rows in the wrong places fails too.
        QStringList held;
        QStringList read;
        for (const Task &task : store.tasks())
            held << task.id() + task.title() + TaskStatuses::wire(task.status());
        for (const Task &task : fresh.tasks())
            read << task.id() + task.title() + TaskStatuses::wire(task.status());
        EXPECT_EQ(held, read);
    }
}
