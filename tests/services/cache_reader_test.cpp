/*
 * Runs the cache's reader against real database files and records what it hands over. A test fills
 * a LocalDatabase, starts a read whose taker appends each batch to a shared Seen, and spins the
 * event loop until readInto has stored the read's end there. The spinning is needed because the
 * batches are delivered on the test's own thread. The cases go from batch sizes and row order,
 * through reads cut short by their taker, receiver or owner, to files that are damaged or moved
 * away during a read.
 */
#include "services/cache_reader.h"

#include "models/task.h"
#include "models/task_due.h"
#include "platform/platform.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/sqlite_connection.h"
#include "services/task_service.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/record_ids.h"
#include "support/server_records.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <memory>

// The cache's reader reads on a thread of its own and hands the rows back on
// the thread that asked, a batch at a time, in order; a read ends when its
// taker wants no more, goes, or the reader stops.

namespace {

// The is_active flag matters: the people queries leave out a row where it is 0, as the test that
// rewrites p950 relies on.
QJsonObject person(const QString &id, const QString &userId = QStringLiteral("u1"))
{
    return QJsonObject{{"id", id}, {"user_id", userId}, {"name", QStringLiteral("人") + id}, {"is_active", 1}};
}

// People "p1" .. "p<n>" of the user, cached in that order.
void cachePeople(LocalDatabase &db, int n, const QString &userId = QStringLiteral("u1"))
{
    QList<QJsonObject> people;
    for (int i = 1; i <= n; ++i)
        people.append(person(QStringLiteral("p%1").arg(i), userId));
    db.cachePersons(people);
}

// The rows themselves: what the reader builds from each.
CacheQuery<QJsonObject> rowsOf(CacheRows::Query rows)
{
    // The record function gives each row back unchanged, so the tests compare what the query
    // returned and not a model built from it.
    return {std::move(rows), [](const QJsonObject &row) { return row; }, {}};
}

// What a read handed over, batch by batch, and how it ended.
struct Seen {
    QList<QList<QJsonObject>> batches;
    // Empty while the read is still going; the tests take its being set as the sign that the read
    // is over.
    std::optional<CacheReadEnd> end;

    QList<QJsonObject> rows() const
    {
        QList<QJsonObject> all;
        for (const QList<QJsonObject> &batch : batches)
            all.append(batch);
        return all;
    }
};

// Runs the read while the test spins the event loop, keeping what it hands over.
QCoro::Task<void> readInto(QCoro::Task<CacheReadEnd> reading, std::shared_ptr<Seen> seen)
{
    // Both parameters are taken by value, so the coroutine's frame keeps the task and the Seen
    // alive while it is suspended here.
    const CacheReadEnd end = co_await reading;
    seen->end = end;
}

class CacheReaderTest : public testing::Test {
protected:
    // A read of `query` whose batches go to `seen`, each first to `onBatch`
    // (false ends the read); it runs until the test awaits its end.
    QCoro::Task<void> startRead(CacheRows::Query query, const QObject *receiver,
                                std::function<bool(const QList<QJsonObject> &)> onBatch = {})
    {
        // The taker copies the current `seen` pointer. A test may therefore put a new Seen in the
        // member for its next read without the earlier read writing into it.
        const std::function<bool(QList<QJsonObject>)> take = [seen = seen, onBatch](QList<QJsonObject> batch) {
            // Recorded before onBatch runs, so a callback sees the batch it is being given already
            // counted, and a batch answered with false is kept too.
            seen->batches.append(batch);
            return !onBatch || onBatch(batch);
        };
        return readInto(db.reader().read(rowsOf(std::move(query)), receiver, take), seen);
    }
    bool ended()
    {
        // Looks through `this` at whichever Seen the member holds now, so it waits for the read
        // started last with it.
        return test::spinUntil([this] { return seen->end.has_value(); });
    }

    // Declared before `db`, which refers to the database inside it, and destroyed after the other
    // members.
    TestContext ctx;
    LocalDatabase &db = ctx.database();
    QObject receiver;
    std::shared_ptr<Seen> seen = std::make_shared<Seen>();
};

}  // namespace

TEST_F(CacheReaderTest, BatchesComeInOrderFromAFirstScreenfulUp)
{
    cachePeople(db, 1000);
    QCoro::Task<void> reading = startRead(LocalDatabase::personKeysQuery(QStringLiteral("u1")), &receiver);
    ASSERT_TRUE(ended());

    EXPECT_EQ(seen->end, CacheReadEnd::complete);
    // The expected order is that of caching, not of text: p2 comes before p10.
    QStringList expected;
    for (int i = 1; i <= 1000; ++i)
        expected.append(QStringLiteral("p%1").arg(i));
    EXPECT_EQ(test::idsOf(seen->rows()), expected);
    // The 1000 rows come as 100, 200, 400 and 300. The fourth batch could have held 800, but only
    // 300 rows are left after the first 700.
    QList<qsizetype> sizes;
    for (const QList<QJsonObject> &batch : std::as_const(seen->batches))
        sizes.append(batch.size());
    // The first fills a screen; each next one is twice the one before.
    EXPECT_EQ(sizes, (QList<qsizetype>{CacheReader::firstBatchRows, 200, 400, 300}));
}

TEST_F(CacheReaderTest, AnUnorderedReadComesInBatchesToo)
{
    cachePeople(db, 250);
    QCoro::Task<void> reading = startRead(LocalDatabase::personsQuery(QStringLiteral("u1")), &receiver);
    ASSERT_TRUE(ended());

    EXPECT_EQ(seen->end, CacheReadEnd::complete);
    EXPECT_EQ(seen->rows().size(), 250);
    // 100 rows and then the remaining 150, which do not fill the 200 of a second batch; no empty
    // batch follows them.
    ASSERT_EQ(seen->batches.size(), 2);
    EXPECT_EQ(seen->batches.first().size(), CacheReader::firstBatchRows);
}

TEST_F(CacheReaderTest, AReadWithoutRowsHandsOverOneEmptyBatch)
{
    QCoro::Task<void> reading = startRead(LocalDatabase::personKeysQuery(QStringLiteral("u1")), &receiver);
    ASSERT_TRUE(ended());
    EXPECT_EQ(seen->end, CacheReadEnd::complete);
    // The taker is called once even when nothing was found, so it can tell an empty result from
    // one still on its way.
    ASSERT_EQ(seen->batches.size(), 1);
    EXPECT_TRUE(seen->batches.first().isEmpty());
}

TEST_F(CacheReaderTest, AReadIsOfOneUsersRows)
{
    QList<QJsonObject> people;
    // Odd numbers belong to u1 and even ones to u2, so the two users' rows alternate in the table
    // and each has 150 of the 300. That is more than a first batch holds, so the filter is also
    // checked beyond it.
    for (int i = 0; i < 300; ++i)
        people.append(person(QStringLiteral("x%1").arg(i), i % 2 ? QStringLiteral("u1") : QStringLiteral("u2")));
    db.cachePersons(people);
    for (const CacheRows::Query &query :
         {LocalDatabase::personKeysQuery(QStringLiteral("u2")), LocalDatabase::personsQuery(QStringLiteral("u2"))}) {
        // A fresh record for each query; otherwise the second count would include the first
        // query's 150 rows.
        seen = std::make_shared<Seen>();
        QCoro::Task<void> reading = startRead(query, &receiver);
        ASSERT_TRUE(ended());
        EXPECT_EQ(seen->rows().size(), 150);
        for (const QJsonObject &row : seen->rows())
            EXPECT_EQ(row.value("user_id"), "u2") << row.value("id").toString().toStdString();
    }
}

TEST_F(CacheReaderTest, CachedTasksComeInTheListsOrder)
{
    // Statuses, priorities and end dates the list orders by; tasks of equal
    // rank keep the cache's order (by end date).
    QList<QJsonObject> tasks;
    const QStringList statuses{"pending", "completed", "in_progress", "cancelled"};
    const QStringList priorities{"low", "medium", "high", "urgent"};
    // Status changes with each task and priority with every fourth, so all 16 pairs occur within
    // 16 tasks. Task 5, for example, is "completed" and "medium".
    for (int i = 0; i < 400; ++i) {
        QJsonObject fields{
            {"status", statuses[i % 4]}, {"priority", priorities[(i / 4) % 4]}, {"user_id", "u1"}, {"is_active", 1}};
        // Every third task has no end date. The others get a month from their number: task 4 gives
        // 1 + 4 % 12 = 5, so 2024-05-10.
        if (i % 3)
            fields.insert("end_date", QStringLiteral("2024-%1-10T09:00:00").arg(1 + i % 12, 2, 10, QChar('0')));
        tasks.append(test::taskRecord(QStringLiteral("t%1").arg(i), QStringLiteral("任务%1").arg(i), fields));
    }
    db.cacheTasks(tasks);
    // The expected list starts from the cache's own order, which the sort below must keep among
    // tasks of equal score; hence stable_sort, with the higher score first.
    QList<Task> expected;
    for (const QJsonObject &row : db.getCachedTasks(QStringLiteral("u1")))
        expected.append(Task(row));
    // One moment for the whole sort: a comparison that asked the clock each time could change its
    // answer midway and break the ordering the sort depends on.
    const QDateTime now = Platform::clock().now();
    std::stable_sort(expected.begin(), expected.end(),
                     [&now](const Task &a, const Task &b) { return taskSortScore(a, now) > taskSortScore(b, now); });

    test::session().setToken(QStringLiteral("tok"));
    test::session().setUserId(QStringLiteral("u1"));
    const QList<Task> read = test::await(ctx.services().tasks().cachedTasks());
    EXPECT_EQ(test::idsOf(read), test::idsOf(expected));
}

TEST_F(CacheReaderTest, EachBatchReadsTheRowsAsCommittedThen)
{
    cachePeople(db, 1000);
    // While the first batch is taken, the next one at most is being read: the
    // rows further on are read after these writes.
    QCoro::Task<void> reading =
        startRead(LocalDatabase::personKeysQuery(QStringLiteral("u1")), &receiver, [this](const QList<QJsonObject> &) {
            // Only on the first batch. Both rows written here lie beyond p700, where the first
            // three batches (100 + 200 + 400) end, so they belong to the fourth, which has not
            // been read yet.
            if (seen->batches.size() == 1) {
                db.updateRecordLocally(QStringLiteral("persons"), QStringLiteral("p900"), {{"name", "改名"}});
                QJsonObject gone = person(QStringLiteral("p950"));
                // The same id is cached again as inactive, which takes p950 out of the rows still
                // to come.
                gone.insert("is_active", 0);
                db.cachePersons({gone});
            }
            return true;
        });
    ASSERT_TRUE(ended());

    EXPECT_EQ(seen->end, CacheReadEnd::complete);
    const QList<QJsonObject> rows = seen->rows();
    // The 1000 people less p950.
    EXPECT_EQ(rows.size(), 999);
    // A row that is not there gives an empty name. No cached person has one, since the names made
    // by person() begin with 人, so an empty name means the row was not read.
    const auto named = [&rows](const QString &id) {
        const auto it = std::find_if(rows.cbegin(), rows.cend(),
                                     [&id](const QJsonObject &row) { return row.value("id").toString() == id; });
        return it == rows.cend() ? QString() : it->value("name").toString();
    };
    EXPECT_EQ(named(QStringLiteral("p900")), QStringLiteral("改名"));
    EXPECT_EQ(named(QStringLiteral("p950")), QString());  // no longer active
    EXPECT_EQ(named(QStringLiteral("p1")), QStringLiteral("人p1"));
}

TEST_F(CacheReaderTest, ATakerThatWantsNoMoreEndsTheRead)
{
    cachePeople(db, 1000);
    QCoro::Task<void> reading = startRead(LocalDatabase::personKeysQuery(QStringLiteral("u1")), &receiver,
                                          [](const QList<QJsonObject> &) { return false; });
    ASSERT_TRUE(ended());
    // `ended` and not `complete`, because rows were left unread. The refused batch is still
    // counted, as it was recorded before the taker answered.
    EXPECT_EQ(seen->end, CacheReadEnd::ended);
    EXPECT_EQ(seen->batches.size(), 1);

    // The reader goes on with the next read.
    seen = std::make_shared<Seen>();
    QCoro::Task<void> next = startRead(LocalDatabase::personsQuery(QStringLiteral("u1")), &receiver);
    ASSERT_TRUE(ended());
    EXPECT_EQ(seen->end, CacheReadEnd::complete);
    EXPECT_EQ(seen->rows().size(), 1000);
}

TEST_F(CacheReaderTest, AReadWhoseReceiverWentHandsOverNoMore)
{
    cachePeople(db, 1000);
    // The receiver is on the heap so that the taker can destroy it in the middle of the read.
    auto going = std::make_unique<QObject>();
    QCoro::Task<void> reading = startRead(LocalDatabase::personKeysQuery(QStringLiteral("u1")), going.get(),
                                          [&going](const QList<QJsonObject> &) {
        // The taker still answers true after this, so the only thing that can end the read is the
        // receiver's going.
        going.reset();
        return true;
    });
    ASSERT_TRUE(ended());
    EXPECT_EQ(seen->end, CacheReadEnd::ended);
    EXPECT_EQ(seen->batches.size(), 1);
}

TEST_F(CacheReaderTest, ReadsAskedForTogetherAllComeWhileAPacedOneWaits)
{
    cachePeople(db, 1000);
    // The ordered read waits for its taker between batches; the one behind it
    // runs meanwhile and both complete.
    auto other = std::make_shared<Seen>();
    // The second read needs a taker and a Seen of its own: startRead writes into the fixture's,
    // and with both reads running their batches would mix.
    const std::function<bool(QList<QJsonObject>)> take = [other](QList<QJsonObject> batch) {
        other->batches.append(batch);
        return true;
    };
    // Started first, so that the names read below is the one queued behind it.
    QCoro::Task<void> paced = startRead(LocalDatabase::personKeysQuery(QStringLiteral("u1")), &receiver);
    QCoro::Task<void> plain = readInto(
        db.reader().read(rowsOf(LocalDatabase::personNamesQuery(QStringLiteral("u1"))), &receiver, take), other);
    ASSERT_TRUE(ended());
    ASSERT_TRUE(test::spinUntil([&other] { return other->end.has_value(); }));
    EXPECT_EQ(seen->end, CacheReadEnd::complete);
    EXPECT_EQ(other->end, CacheReadEnd::complete);
    EXPECT_EQ(seen->rows().size(), 1000);
    EXPECT_EQ(other->rows().size(), 1000);
}

TEST_F(CacheReaderTest, TheTaskListReadsBesideAReadThatHoldsTheOtherReader)
{
    // The two long reads of a start-up, the task list's and the people's, run
    // side by side: the task list does not wait behind the other reader.
    cachePeople(db, 3);
    db.cacheTasks(
        {test::taskRecord(QStringLiteral("t1"), QStringLiteral("任务1"), {{"user_id", "u1"}, {"is_active", 1}})});
    // Shared between the test and the reader's thread, so the flag outlives whichever of them lets
    // go of it last.
    auto held = std::make_shared<std::atomic<bool>>(true);
    // Releases the reader's thread however the test is left, also when a failed ASSERT returns
    // early. Without it that thread would stay in the wait, and taking down the fixture could hang
    // on it.
    const auto release = qScopeGuard([held] {
        held->store(false);
        held->notify_all();
    });
    CacheQuery<QJsonObject> holding = rowsOf(LocalDatabase::personsQuery(QStringLiteral("u1")));
    // The conversion runs on the reader's thread for each row, so blocking in it holds that reader
    // at its first row, before any batch is handed over.
    holding.record = [held](const QJsonObject &row) {
        held->wait(true);  // the reader's thread stays here until the test lets go
        return row;
    };
    const std::function<bool(QList<QJsonObject>)> take = [this](QList<QJsonObject> batch) {
        seen->batches.append(batch);
        return true;
    };
    QCoro::Task<void> people = readInto(db.reader().read(std::move(holding), &receiver, take), seen);

    test::session().setToken(QStringLiteral("tok"));
    test::session().setUserId(QStringLiteral("u1"));
    auto tasks = std::make_shared<std::optional<QList<Task>>>();
    // The lambda captures nothing on purpose. Its parameters are copied into the coroutine's
    // frame, while captures would live in the temporary lambda, which is gone by the end of this
    // statement although the coroutine may still be suspended.
    QCoro::Task<void> reading = [](QCoro::Task<QList<Task>> read,
                                   std::shared_ptr<std::optional<QList<Task>>> into) -> QCoro::Task<void> {
        QList<Task> list = co_await read;
        *into = std::move(list);
    }(ctx.services().tasks().cachedTasks(), tasks);
    EXPECT_TRUE(test::spinUntil([tasks] { return tasks->has_value(); })) << "the task list waited for the other read";
    // The people's read is still held, so the task list above finished beside it and not after it.
    EXPECT_FALSE(seen->end.has_value());

    // The wait ends only once the value is no longer true, so the store comes before the notify
    // that wakes the sleeping thread.
    held->store(false);
    held->notify_all();
    ASSERT_TRUE(ended());
    ASSERT_TRUE(test::spinUntil([tasks] { return tasks->has_value(); }));
    EXPECT_EQ(test::idsOf(**tasks), QStringList{"t1"});
    EXPECT_EQ(seen->rows().size(), 3);
}

TEST_F(CacheReaderTest, AFailedReadSaysSo)
{
    CacheRows::Query broken{QStringLiteral("SELECT * FROM no_such_table"), {}};
    QCoro::Task<void> reading = startRead(broken, &receiver);
    ASSERT_TRUE(ended());
    EXPECT_EQ(seen->end, CacheReadEnd::failed);
    // A failed read hands over nothing, not even the single empty batch that a read without rows
    // gives.
    EXPECT_TRUE(seen->batches.isEmpty());
}

TEST_F(CacheReaderTest, StoppingEndsTheReadsInFlightAtOnceAndLaterOnes)
{
    cachePeople(db, 2000);
    QCoro::Task<void> reading = startRead(LocalDatabase::personKeysQuery(QStringLiteral("u1")), &receiver);
    // Waits for the first batch only. With 2000 rows in batches of 100, 200, 400, 800 and 500,
    // most are still unread when the reader is stopped.
    ASSERT_TRUE(test::spinUntil([this] { return !seen->batches.isEmpty(); }));
    ASSERT_FALSE(seen->end.has_value());

    db.stopReader();
    // Checked without spinning the event loop: the read's end has been delivered by the time
    // stopReader returns.
    EXPECT_EQ(seen->end, CacheReadEnd::ended);
    const qsizetype batches = seen->batches.size();
    // Gives a batch that might still be queued for this thread the chance to arrive; the count
    // must not change.
    test::spin(50);
    EXPECT_EQ(seen->batches.size(), batches);

    seen = std::make_shared<Seen>();
    QCoro::Task<void> later = startRead(LocalDatabase::personsQuery(QStringLiteral("u1")), &receiver);
    // No spinning here either: a read asked for after the stop ends within the call itself and
    // never reaches its taker.
    EXPECT_EQ(seen->end, CacheReadEnd::ended);
    EXPECT_TRUE(seen->batches.isEmpty());
}

TEST_F(CacheReaderTest, ServicesGoWithAReadInFlight)
{
    // As at the app's close: the services go while a list is being read.
    auto services = std::make_unique<AppServices>(ctx.path(QStringLiteral("closing.db")));
    cachePeople(services->database(), 2000);
    const std::function<bool(QList<QJsonObject>)> take = [this](QList<QJsonObject> batch) {
        seen->batches.append(batch);
        return true;
    };
    QCoro::Task<void> reading =
        readInto(services->database().reader().read(rowsOf(LocalDatabase::personKeysQuery(QStringLiteral("u1"))),
                                                    &receiver, take),
                 seen);
    ASSERT_TRUE(test::spinUntil([this] { return !seen->batches.isEmpty(); }));
    ASSERT_FALSE(seen->end.has_value());

    // The receiver is still alive and the taker still wants more, so the end comes from the
    // services' destruction, and before reset() returns.
    services.reset();
    EXPECT_EQ(seen->end, CacheReadEnd::ended);
    test::spin(50);  // nothing of the reader is left to run
}

TEST_F(CacheReaderTest, AFileThatFailsItsCheckIsSetAsideBeforeTheReaderOpensIt)
{
    const QString path = ctx.path(QStringLiteral("broken.db"));
    {
        // The inner scope closes this database before its file is cut short below.
        LocalDatabase earlier(path);
        cachePeople(earlier, 300);
    }
    {
        QFile file(path);
        // Cutting the file in half leaves a database whose pages are partly missing.
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    int told = 0;
    LocalDatabase broken(path);
    // The listener is set after the constructor has returned and must still be told, exactly once.
    broken.setSetAsideListener([&told](const LocalDatabase::SetAside &) { ++told; });
    const std::function<bool(QList<QJsonObject>)> take = [this](QList<QJsonObject> batch) {
        seen->batches.append(batch);
        return true;
    };
    QCoro::Task<void> reading = readInto(
        broken.reader().read(rowsOf(LocalDatabase::personKeysQuery(QStringLiteral("u1"))), &receiver, take), seen);
    ASSERT_TRUE(ended());
    EXPECT_EQ(told, 1);
    // A fresh cache in its place, which the reader reads.
    EXPECT_EQ(seen->end, CacheReadEnd::complete);
    // None of the 300 people cached earlier come back: the read completes on the new, empty file.
    EXPECT_TRUE(seen->rows().isEmpty());
}

TEST_F(CacheReaderTest, AUsersRowsWaitingForAPushAreFoundByTheirIndex)
{
    db.cachePersons({person("p1")});
    SqliteConnection connection;
    // A connection beside the cache's own, opened on the same file, lets the test ask SQLite how
    // it would run the cache's query.
    connection.openForReading(db.path());
    for (const QString &table : {QStringLiteral("persons"), QStringLiteral("tasks"), QStringLiteral("transactions")}) {
        const CacheRows::Query query = LocalDatabase::pendingRowsQuery(QStringLiteral("u1"), table);
        SqliteStatement plan = connection.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql);
        plan.bind(1, QStringLiteral("u1"));
        QStringList steps;
        // Each row of EXPLAIN QUERY PLAN is one step of the plan, and its fourth column (index 3)
        // holds the description in words.
        while (plan.step())
            steps.append(plan.columnValue(3).toString());
        // For the tasks table this looks for "USING INDEX tasks_pending" in any of the steps. A
        // full scan of the table would not contain it.
        EXPECT_TRUE(steps.join('\n').contains(QStringLiteral("USING INDEX %1_pending").arg(table)))
            << steps.join('\n').toStdString();
    }
}

TEST_F(CacheReaderTest, AFileSetAsideOrRemovedMeanwhileEndsTheReadAndTheNextFails)
{
    // Another run of the app sets the file aside, or it is removed by hand: the
    // path no longer names the file this run writes, so no read serves rows.
    const struct {
        const char *name;
        std::function<bool(const QString &)> move;
    } cases[] = {
        {"set aside", [](const QString &file) { return QFile::rename(file, file + QStringLiteral(".aside")); }},
        {"removed", [](const QString &file) { return QFile::remove(file); }},
    };
    for (const auto &c : cases) {
        // Each case has its own file, named after it: "set aside" becomes set-aside.db.
        LocalDatabase cache(ctx.path(QStringLiteral("%1.db").arg(QString::fromLatin1(c.name).replace(' ', '-'))));
        cachePeople(cache, 1000);
        // Builds a taker that records into `into` and then runs `then`, if there is one. The first
        // read uses that to move the file in the middle of reading; the second passes an empty
        // function.
        const auto keep = [](std::shared_ptr<Seen> into, std::function<void()> then) {
            return std::function<bool(QList<QJsonObject>)>([into, then](QList<QJsonObject> batch) {
                into->batches.append(batch);
                if (then)
                    then();
                return true;
            });
        };
        bool moved = false;
        const auto move = [&] {
            // The exchange returns the old value, so the file is moved on the first batch only and
            // later calls do nothing.
            if (std::exchange(moved, true))
                return;
            // SQLite keeps a write-ahead log and its shared-memory index beside the database under
            // these suffixes, so they go with it. The results are ignored, as a side file need not
            // exist.
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                c.move(cache.path() + suffix);
        };
        auto read = std::make_shared<Seen>();
        QCoro::Task<void> reading =
            readInto(cache.reader().read(rowsOf(LocalDatabase::personKeysQuery(QStringLiteral("u1"))), &receiver,
                                         keep(read, move)),
                     read);
        ASSERT_TRUE(test::spinUntil([&read] { return read->end.has_value(); })) << c.name;
        ASSERT_TRUE(moved) << c.name;
        EXPECT_EQ(read->end, CacheReadEnd::failed) << c.name;
        // The first batch was handed over before the move, so some rows are expected, but never
        // the full 1000.
        EXPECT_LT(read->rows().size(), 1000) << c.name;

        auto later = std::make_shared<Seen>();
        QCoro::Task<void> next = readInto(
            cache.reader().read(rowsOf(LocalDatabase::personsQuery(QStringLiteral("u1"))), &receiver, keep(later, {})),
            later);
        ASSERT_TRUE(test::spinUntil([&later] { return later->end.has_value(); })) << c.name;
        EXPECT_EQ(later->end, CacheReadEnd::failed) << c.name;
        // The later read fails before its first batch, so its taker never mistakes the missing
        // file for an empty cache.
        EXPECT_TRUE(later->batches.isEmpty()) << c.name;
    }
}
