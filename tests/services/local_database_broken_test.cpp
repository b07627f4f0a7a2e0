/*
 * Puts sound, damaged, foreign, locked and empty files where a cache is expected and checks what
 * LocalDatabase makes of them on opening. A test writes the file, builds a LocalDatabase on it and
 * usually registers a listener; the first read, or a background open, then does the actual
 * opening. A file judged broken is moved to a name carrying the time, its flagged rows are carried
 * into a fresh cache where they can be read, and the listener is told. The fixture shares one
 * temporary folder and one list of told events among these steps, and its fixed clock makes the
 * new name predictable.
 */
#include "services/local_database.h"
#include "services/sqlite_connection.h"

#include "platform/platform.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/table_dump.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A file that can't be opened gives the same empty bytes as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it. A failed open leaves this helper alone, and the
// caller runs on with the failure recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A cache as this app leaves it: 300 tasks, a person and a transaction, four rows
// flagged for push (t1 and t2 edited, p1 and x1 deleted), written out and closed.
void makeCache(const QString &path)
{
    LocalDatabase db(path);
    QList<QJsonObject> tasks;
    // Later tests count these 300 tasks through getCachedTasks, so the number has to change in
    // both places.
    for (int i = 1; i <= 300; ++i)
        tasks.append({{"id", QStringLiteral("t%1").arg(i)},
                      {"user_id", "u1"},
                      {"title", QStringLiteral("任务%1").arg(i)},
                      {"notes", QString(40, QLatin1Char('n'))},
                      {"is_active", 1}});
    db.cacheTasks(tasks);
    db.cachePersons({{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}, {"is_active", 1}}});
    db.cacheTransactions(
        {{{"id", "x1"}, {"user_id", "u1"}, {"direction", "expense"}, {"type", "daily"}, {"amount", 12.5}}});
    // Rows that were merely cached carry no flag, so the pending lists hold just what is touched
    // from here on: t1 and t2, p1, and x1.
    db.updateRecordLocally("tasks", "t1", {{"title", "本地修改"}, {"person_ids", QJsonArray{"p1"}}});
    db.updateRecordLocally("tasks", "t2", {{"budget_amount", 99.5}});
    db.markRecordSyncNeeded("persons", "p1", QStringLiteral("delete"));
    db.markRecordSyncNeeded("transactions", "x1", QStringLiteral("delete"));
}

// Gives a test an empty folder, a fixed time and a record of what was set aside. The databases are
// locals of the test bodies, so they are gone before the folder and the record their listeners
// write to.
class LocalDatabaseBrokenTest : public testing::Test {
protected:
    LocalDatabaseBrokenTest()
    {
        // Fixed at 07:00:00 on 16 December 2026, which aside() spells as 20261216-070000; change
        // the two together.
        Platform::setClock(std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 16), QTime(7, 0))));
    }
    // Takes the fake clock out again, so that later tests in the process don't run at its time.
    ~LocalDatabaseBrokenTest() override { Platform::reset(); }

    // What the cache sets aside goes into `told`.
    void listen(LocalDatabase &db)
    {
        // Events of several databases land in the same list, so a test that listens to more than
        // one checks them together.
        db.setSetAsideListener([this](const LocalDatabase::SetAside &event) { told.push_back(event); });
    }

    // An empty folder and nothing told, then the case's file.
    void startCase(const std::function<void(const QString &)> &make)
    {
        told.clear();
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        make(path());
    }

    QString path() const { return dir.filePath(QStringLiteral("quillmoss.db")); }
    // The name for a file set aside when it is still free; if it is taken, a number is added, as
    // in "-2".
    QString aside() const { return path() + QStringLiteral(".broken-20261216-070000"); }

    QStringList pendingIds(LocalDatabase &db, const QString &table)
    {
        QStringList ids;
        for (const QJsonObject &row : db.getPendingSync(QStringLiteral("u1"), table))
            ids.append(row.value("id").toString());
        // Sorted as text, so comparisons don't depend on the order in which rows are returned.
        ids.sort();
        return ids;
    }

    QTemporaryDir dir;
    std::vector<LocalDatabase::SetAside> told;
};

}  // namespace

TEST_F(LocalDatabaseBrokenTest, AFileThatIsNoDatabaseIsSetAsideAndAFreshCacheStarts)
{
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        QStringList companions;  // files beside it, moved with it
    } cases[] =
        {
            {"garbage", [](const QString &p) { writeFile(p, QByteArray("这不是数据库。").repeated(200)); }, {}},
            {"garbage with a log and a journal beside it",
             [](const QString &p) {
        // A different fill byte for the database and its companions, so a file moved under the
        // wrong suffix shows up as a mismatch.
        writeFile(p, QByteArray(8192, '\x07'));
        writeFile(p + "-wal", QByteArray(4096, '\x01'));
        writeFile(p + "-shm", QByteArray(4096, '\x02'));
        writeFile(p + "-journal", QByteArray(512, '\x03'));
             },
             {"-wal", "-shm", "-journal"}},
            {"a database cut short",
             [](const QString &p) {
        makeCache(p);
        QFile file(p);
        ASSERT_TRUE(file.resize(file.size() / 2));
             },
             {}},
      {"a database cut inside its header",
       [](const QString &p) {
        makeCache(p);
        QFile file(p);
        // An SQLite header is 100 bytes long, so 60 bytes end inside it.
        ASSERT_TRUE(file.resize(60));
       },
       {}},
        };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startCase(c.make);
        // Read before the first use of the cache, since that use moves the file away.
        const QByteArray broken = readFile(path());
        std::vector<QByteArray> companions;
        for (const QString &suffix : c.companions)
            companions.push_back(readFile(path() + suffix));
        LogCapture log;

        LocalDatabase db(path());
        listen(db);
        EXPECT_TRUE(db.getCachedTasks(QStringLiteral("u1")).isEmpty());

        // Kept as it was, with the files beside it, under a name with the time.
        EXPECT_EQ(readFile(aside()), broken);
        for (qsizetype i = 0; i < c.companions.size(); ++i) {
            EXPECT_EQ(readFile(aside() + c.companions[i]), companions[std::size_t(i)]);
            // The fresh cache may have a log of its own under the same name, so a file may exist
            // here as long as it doesn't hold the old bytes.
            EXPECT_FALSE(QFile::exists(path() + c.companions[i])
                         && readFile(path() + c.companions[i]) == companions[i]);
        }
        // Told once and logged; nothing of it could be read.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].brokenPath, aside());
        EXPECT_FALSE(told[0].readable);
        EXPECT_EQ(told[0].carriedRows, 0);
        EXPECT_EQ(log.linesStartingWith(QStringLiteral("LocalDatabase: ") + path() + " is broken").size(), 1);
        // The fresh cache takes saves.
        db.updateRecordLocally("tasks", "n1", {{"user_id", "u1"}, {"title", "新的"}, {"is_active", 1}});
        // No row n1 existed, so the local update has both created it and flagged it for push.
        EXPECT_EQ(pendingIds(db, "tasks"), QStringList{"n1"});
    }
}

// Damages one table at a time. With sync_log hit, the four flagged rows still read; with
// transactions hit, x1 is lost, allFlaggedRead turns false and the other three are carried.
TEST_F(LocalDatabaseBrokenTest, FlaggedRowsOfAFileThatFailsItsCheckAreCarriedOverWhereTheyRead)
{
    const struct {
        const char *damaged;
        QStringList tasks, persons, transactions;
        bool allRead;
    } cases[] = {
        {"sync_log", {"t1", "t2"}, {"p1"}, {"x1"}, true},
        {"transactions", {"t1", "t2"}, {"p1"}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damaged);
        told.clear();
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        makeCache(path());
        QList<QJsonObject> flaggedTasks;
        {
            // Scoped so that this connection is closed before the file is damaged underneath it.
            LocalDatabase before(path());
            flaggedTasks = before.getPendingSync("u1", "tasks");
        }
        test::damageTable(path(), c.damaged);
        const QByteArray broken = readFile(path());

        LocalDatabase db(path());
        listen(db);
        // This first read opens the file, and with it come the check, the setting aside and the
        // carrying over.
        EXPECT_EQ(pendingIds(db, "tasks"), c.tasks);
        EXPECT_EQ(pendingIds(db, "persons"), c.persons);
        EXPECT_EQ(pendingIds(db, "transactions"), c.transactions);
        // Carried as they were; the rows with nothing to push come back with the next pull.
        EXPECT_EQ(db.getPendingSync("u1", "tasks"), flaggedTasks);
        // Counts the rows in the file itself: t1 and t2 were carried, the 298 unflagged tasks were
        // not.
        EXPECT_EQ(test::dumpTable(path(), "tasks").size(), 2);
        EXPECT_TRUE(db.getCachedPersons(QStringLiteral("u1")).isEmpty());  // still deleted

        EXPECT_EQ(readFile(aside()), broken);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_TRUE(told[0].readable);
        EXPECT_EQ(told[0].allFlaggedRead, c.allRead);
        // Works out at 2 + 1 + 1 = 4 for sync_log and 2 + 1 + 0 = 3 for transactions.
        EXPECT_EQ(told[0].carriedRows, c.tasks.size() + c.persons.size() + c.transactions.size());
        EXPECT_TRUE(told[0].fault.contains("Page ")) << told[0].fault.toStdString();
    }
}

// Three files that must not be mistaken for broken ones: one with a write under way, one with a
// different user_version and one of zero length. The list of told events is checked once at the
// end, for the three together.
TEST_F(LocalDatabaseBrokenTest, ASoundFileIsKeptWhenLockedEmptyOrOfAnotherVersion)
{
    makeCache(path());
    {
        SqliteConnection other;
        other.open(path());
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // Left uncommitted while the cache reads, so another connection holds the write lock
        // during the open.
        other.exec(QStringLiteral("UPDATE tasks SET title = 'x' WHERE id = 't3'"));
        LocalDatabase db(path());
        listen(db);
        EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), 300);
    }
    {
        SqliteConnection other;
        other.open(path());
        other.setUserVersion(14);
        LocalDatabase db(path());
        listen(db);
        EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), 300);
    }
    // SQLite takes a zero-length file for a database without tables, so this opens as an empty
    // cache.
    writeFile(dir.filePath("empty.db"), {});
    LocalDatabase empty(dir.filePath("empty.db"));
    listen(empty);
    EXPECT_TRUE(empty.getCachedTasks(QStringLiteral("u1")).isEmpty());

    EXPECT_TRUE(told.empty());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.broken-*"}, QDir::Files), QStringList());
}

// An event that finds no listener is kept until one is registered, then handed over during that
// registration and not repeated to the next. The second database shows that events stay with the
// cache they belong to.
TEST_F(LocalDatabaseBrokenTest, AFileSetAsideBeforeAnyoneListensIsToldToTheFirstListenerOnce)
{
    // A cache of its own, listened to: it hears only of its own file.
    LocalDatabase other(dir.filePath(QStringLiteral("other.db")));
    listen(other);
    other.getCachedTasks(QStringLiteral("u1"));
    writeFile(path(), "not a database at all, not at all");
    // Occupies the name the set-aside file would otherwise get.
    writeFile(aside(), "an earlier one");
    LocalDatabase db(path());
    db.getCachedTasks(QStringLiteral("u1"));
    // The name is taken: the next free one.
    EXPECT_TRUE(QFile::exists(aside() + "-2"));
    EXPECT_TRUE(told.empty());

    std::vector<QString> heard;
    db.setSetAsideListener([&](const LocalDatabase::SetAside &event) { heard.push_back(event.brokenPath); });
    EXPECT_EQ(heard, std::vector<QString>{aside() + "-2"});
    db.setSetAsideListener([&](const LocalDatabase::SetAside &event) { heard.push_back(event.brokenPath); });
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(told.empty());
}

// A lock or a failure to read is no verdict on the file: the open fails, the
// file stays where it is and nobody is told; the next call opens it.
TEST_F(LocalDatabaseBrokenTest, AFileThatCannotBeReadNowIsKeptAsItIs)
{
    const struct {
        const char *name;
        // Stops the reading; the returned call lets it read again.
        std::function<std::function<void()>(const QString &path)> block;
    } cases[] = {
        {"a lock that stops readers",
         [](const QString &path) -> std::function<void()> {
             // Shared with the returned closure, since the lock lasts only while this connection
             // lives, and std::function needs a closure that can be copied.
             auto other = std::make_shared<SqliteConnection>();
             other->open(path);
             // In write-ahead mode readers get past a writer, even an exclusive one. With a
             // rollback journal, BEGIN EXCLUSIVE keeps them out.
             EXPECT_TRUE(other->leaveWriteAheadLog());
             other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
             return [other] { other->exec(QStringLiteral("ROLLBACK")); };
         }},
        {"a log beside it that cannot be read",
         [](const QString &path) -> std::function<void()> {
             const QString log = path + QStringLiteral("-wal");
             QFile::remove(log);
             // A folder under the log's name can't be opened as a file, so reading the log fails
             // while the database file itself stays intact.
             EXPECT_TRUE(QDir().mkdir(log));
             return [log] { QDir(log).removeRecursively(); };
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        makeCache(path());
        const std::function<void()> unblock = c.block(path());
        const QByteArray before = readFile(path());
        {
            LocalDatabase db(path());
            listen(db);
            try {
                db.getCachedTasks(QStringLiteral("u1"));
                ADD_FAILURE() << "no error";
            } catch (const DatabaseError &error) {
                EXPECT_NE(error.kind(), DatabaseError::Kind::broken) << error.what();
            }
            EXPECT_TRUE(told.empty());
            // Folders are listed too, because in the second case the log is one and could have
            // been moved as a companion.
            EXPECT_EQ(QDir(dir.path()).entryList({"*.broken-*"}, QDir::Files | QDir::Dirs), QStringList());
            EXPECT_EQ(readFile(path()), before);
            unblock();
            // The same object is used again: the failed open has left nothing behind that stops a
            // second try.
            EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), 300);
            EXPECT_EQ(pendingIds(db, QStringLiteral("tasks")), (QStringList{"t1", "t2"}));
        }
        EXPECT_TRUE(told.empty());
        // Removes the folder itself as well, so it has to be made again for the next case.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
}

// Opened on a worker, the cache is what an open at its first use gives: a use
// before the worker ends waits for it, a broken file is set aside and told
// once, and an open that failed is tried again by the next call.
TEST_F(LocalDatabaseBrokenTest, AnOpenOnAWorkerIsTheOpenOfTheFirstUse)
{
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        bool awaited;  // the worker's open has ended before the first use
        qsizetype tasks;
        std::size_t setAside;
    } cases[] = {
        {"a sound cache, used at once", makeCache, false, 300, 0},
        {"a sound cache, used once open", makeCache, true, 300, 0},
        {"no database, used at once", [](const QString &p) { writeFile(p, QByteArray(8192, '\x07')); }, false, 0, 1},
        {"no database, used once open", [](const QString &p) { writeFile(p, QByteArray(8192, '\x07')); }, true, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        startCase(c.make);

        LocalDatabase db(path());
        listen(db);
        // The listener is registered before the worker starts, so a broken file found there has
        // someone to be told.
        QFuture<void> opening = db.openInBackground();
        if (c.awaited)
            opening.waitForFinished();
        EXPECT_EQ(db.getCachedTasks(QStringLiteral("u1")).size(), c.tasks);
        // Holds in the cases that didn't wait as well, because the read above returns only after
        // the worker's open has ended.
        EXPECT_TRUE(opening.isFinished());
        EXPECT_EQ(told.size(), c.setAside);
        EXPECT_EQ(QFile::exists(aside()), c.setAside > 0);
        // A save and a read after the open show that the cache is usable and that further use
        // tells nothing more.
        db.cachePersons({{{"id", "p9"}, {"user_id", "u1"}, {"name", "李四"}, {"is_active", 1}}});
        EXPECT_TRUE(db.getCachedPersonNames(QStringLiteral("u1")).contains("p9"));
        EXPECT_EQ(told.size(), c.setAside) << "told once";
    }
}

TEST_F(LocalDatabaseBrokenTest, AnOpenThatFailedOnAWorkerIsTriedAgainByTheNextCall)
{
    // The cache's folder would stand where a file is.
    writeFile(dir.filePath(QStringLiteral("taken")), "a file");
    // The path needs a folder named "taken", which can't be made while a file has that name.
    LocalDatabase db(dir.filePath(QStringLiteral("taken/quillmoss.db")));
    db.openInBackground().waitForFinished();
    // The cause is still there, so the retry fails too, and this time the error reaches the
    // caller.
    EXPECT_THROW(db.getCachedTasks(QStringLiteral("u1")), DatabaseError);
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("taken"))));
    // With the file gone the folder can be made, and the same object opens an empty cache.
    EXPECT_TRUE(db.getCachedTasks(QStringLiteral("u1")).isEmpty());
}
