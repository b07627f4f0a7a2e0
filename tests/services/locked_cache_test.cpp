#include "services/app_services.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/retry_while_locked.h"
#include "services/sqlite_connection.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/table_dump.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstddef>
#include <functional>

namespace {

// User u1 without a token, so every save is a cache write; the cache holds a
// task, a person and a transaction of u1.
class LockedCacheTest : public testing::Test {
protected:
    LockedCacheTest()
    {
        test::session().setUserId(QStringLiteral("u1"));
        db.cacheTasks({{{"id", "t1"}, {"user_id", "u1"}, {"title", "买菜"}, {"is_active", 1}}});
        db.cachePersons({{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}, {"is_active", 1}}});
        db.cacheTransactions({{{"id", "x1"},
                               {"user_id", "u1"},
                               {"direction", "expense"},
                               {"type", "daily"},
                               {"amount", 12.5},
                               {"is_active", 1}}});
    }

    // Holds the cache file's write lock, as another process writing to it would.
    void lockFromOutside()
    {
        other.open(db.path());
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }

    TestContext ctx;
    LocalDatabase &db = ctx.database();
    SqliteConnection other;
};

}  // namespace

TEST_F(LockedCacheTest, AStatementUnderAnotherConnectionsLockFailsAsLockedAtOnce)
{
    lockFromOutside();
    try {
        db.updateRecordLocally(QStringLiteral("tasks"), QStringLiteral("t1"), {{"title", "改"}});
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.isLocked()) << error.what();
    }
    // Reads go on: the lock is for writing.
    EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), 1);
    other.exec(QStringLiteral("ROLLBACK"));
    db.updateRecordLocally(QStringLiteral("tasks"), QStringLiteral("t1"), {{"title", "改"}});
    EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("tasks")), QSet<QString>{"t1"});
}

namespace {

// While it lives, connections open over SQLite's own file system but only
// count the naps they ask for while they wait for a lock, and take none: how
// long a statement would hold its thread is read without waiting for it.
class CountedSleeps {
public:
    CountedSleeps() : _real(sqlite3_vfs_find(nullptr))
    {
        _counting.vfs = *_real;
        _counting.vfs.zName = "counted-sleeps";
        _counting.vfs.xSleep = [](sqlite3_vfs *vfs, int microseconds) {
            reinterpret_cast<Counting *>(vfs)->slept += microseconds;
            return microseconds;
        };
        sqlite3_vfs_register(&_counting.vfs, 1);
    }
    ~CountedSleeps()
    {
        sqlite3_vfs_unregister(&_counting.vfs);
        sqlite3_vfs_register(_real, 1);
    }
    CountedSleeps(const CountedSleeps &) = delete;
    CountedSleeps &operator=(const CountedSleeps &) = delete;

    qint64 milliseconds() const { return _counting.slept / 1000; }

private:
    struct Counting {
        sqlite3_vfs vfs;  // first: the callback finds the count from it
        qint64 slept = 0;
    };
    static_assert(offsetof(Counting, vfs) == 0);

    sqlite3_vfs *_real;
    Counting _counting;
};

}  // namespace

// Its own set-up: the cache must open over the counting file system.
TEST(LockedCacheWait, TheCachesConnectionWaitsOnlyBrieflyForAnotherConnectionsLock)
{
    const CountedSleeps sleeps;  // outlives every connection below
    QTemporaryDir dir;
    LocalDatabase db(dir.filePath(QStringLiteral("cache.db")));
    db.cacheTasks({{{"id", "t1"}, {"user_id", "u1"}, {"title", "买菜"}, {"is_active", 1}}});
    SqliteConnection other;
    other.open(db.path());
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    const qint64 before = sleeps.milliseconds();
    try {
        db.updateRecordLocally(QStringLiteral("tasks"), QStringLiteral("t1"), {{"title", "改"}});
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.isLocked()) << error.what();
    }
    // The cache is used on the UI thread: a lock held for a moment is waited
    // out, a longer one gives the window back within a tenth of a second.
    const qint64 waited = sleeps.milliseconds() - before;
    EXPECT_GT(waited, 0);
    EXPECT_LE(waited, 100);
    other.exec(QStringLiteral("ROLLBACK"));
}

TEST_F(LockedCacheTest, PulledPagesAreSetAsideUnderTheLockAndTheTableWaitsForIt)
{
    lockFromOutside();
    const QStringList before = test::dumpTable(db.path(), QStringLiteral("tasks"));
    db.beginPagedRecords(QStringLiteral("tasks"));
    db.addPagedRecords(QStringLiteral("tasks"), {R"([{"id":"t2","user_id":"u1","title":"新"}])", {}});
    try {
        db.writePagedRecords(QStringLiteral("tasks"));
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.isLocked()) << error.what();
    }
    other.exec(QStringLiteral("ROLLBACK"));
    EXPECT_EQ(test::dumpTable(db.path(), QStringLiteral("tasks")), before);
}

namespace {

struct Save {
    const char *name;
    std::function<QCoro::Task<void>()> save;
    std::function<bool()> kept;
};

// Every save of a record the cache holds, each with what shows it was kept.
std::vector<Save> everySave(AppServices &services, LocalDatabase &db)
{
    const auto pending = [&db](const char *table) {
        QStringList ids;
        for (const QJsonObject &row : db.getPendingSync(QStringLiteral("u1"), QLatin1String(table)))
            ids.append(row.value("id").toString());
        ids.sort();
        return ids;
    };
    return {
        {"a new task",
         [&services]() -> QCoro::Task<void> {
             NewTask task;
             task.title = QStringLiteral("新任务");
             const QJsonValue created = co_await services.tasks().createTask(task);
             Q_UNUSED(created)
         },
         [pending] { return pending("tasks").size() == 1; }},
        {"a task's change",
         [&services]() -> QCoro::Task<void> {
             TaskChanges changes;
             changes.title = QStringLiteral("改");
             const QJsonValue updated = co_await services.tasks().updateTask(QStringLiteral("t1"), changes);
             Q_UNUSED(updated)
         },
         [pending] { return pending("tasks").contains("t1"); }},
        {"a person's change",
         [&services]() -> QCoro::Task<void> {
             PersonChanges changes;
             changes.name = QStringLiteral("李四");
             const PersonWrite written =
                 co_await services.persons().updatePerson(QStringLiteral("p1"), std::nullopt, changes);
             Q_UNUSED(written)
         },
         [pending] { return pending("persons") == QStringList{"p1"}; }},
        {"a person deleted",
         [&services]() -> QCoro::Task<void> {
             const auto deleted = co_await services.persons().deletePerson(QStringLiteral("p1"));
             Q_UNUSED(deleted)
         },
         [&db] { return db.getCachedPersons(QStringLiteral("u1")).isEmpty(); }},
        {"a transaction's change",
         [&services]() -> QCoro::Task<void> {
             TransactionChanges changes;
             changes.amount = 20.0;
             const QJsonValue updated =
                 co_await services.transactions().updateTransaction(QStringLiteral("x1"), changes);
             Q_UNUSED(updated)
         },
         [pending] { return pending("transactions") == QStringList{"x1"}; }},
        {"a transaction deleted",
         [&services]() -> QCoro::Task<void> {
             const QJsonValue deleted = co_await services.transactions().deleteTransaction(QStringLiteral("x1"));
             Q_UNUSED(deleted)
         },
         [&db] { return db.getCachedTransactions(QStringLiteral("u1")).isEmpty(); }},
    };
}

}  // namespace

TEST_F(LockedCacheTest, EverySaveWaitsOutTheLockOnTheTimers)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    for (const Save &c : everySave(ctx.services(), db)) {
        SCOPED_TRACE(c.name);
        lockFromOutside();
        bool done = false;
        const auto run = [&]() -> QCoro::Task<void> {
            co_await c.save();
            done = true;
        };
        auto running = run();
        // The try that met the lock came back at once; the save waits on a timer.
        ASSERT_TRUE(test::spinUntil([&] { return timers.activeCount() == 1; }));
        EXPECT_FALSE(done);
        EXPECT_FALSE(c.kept());

        other.exec(QStringLiteral("ROLLBACK"));
        other.close();
        timers.advance(lockedRetryDelayMs);
        ASSERT_TRUE(test::spinUntil([&] { return done; }));
        EXPECT_TRUE(c.kept());
    }
}

// Only a lock is waited out: a save that fails for another reason fails at
// once, with no timer started.
TEST_F(LockedCacheTest, ASaveThatFailsForAnotherReasonFailsAtOnce)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    const std::vector<Save> saves = everySave(ctx.services(), db);
    // From now on every write of these tables fails as no lock does.
    for (const char *table : {"tasks", "persons", "transactions"})
        test::dropTable(db.path(), QLatin1String(table));
    for (const Save &c : saves) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        const auto run = [&]() -> QCoro::Task<void> {
            try {
                co_await c.save();
            } catch (const DatabaseError &error) {
                failed = !error.isLocked();
            }
        };
        auto running = run();
        ASSERT_TRUE(test::spinUntil([&] { return failed || timers.activeCount() > 0; }));
        EXPECT_TRUE(failed);
        EXPECT_EQ(timers.activeCount(), 0);
    }
}
