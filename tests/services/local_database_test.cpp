/*
 * Exercises LocalDatabase, a SQLite cache of server records, and checks what reaches the disk
 * through a second connection that bypasses its conversions. The fixture gives a test its own
 * temporary folder, builds minimal valid records, and can write an older or newer schema into the
 * file first. LocalDatabase opens its file at the first read or write, so schema fixtures, file
 * modes and locks have to be in place before that call. The tests go from opening and upgrading,
 * through file modes and journal mode, to writes, reads and the flag that marks rows changed
 * locally and still to be synced.
 */
#include "services/cache_schema.h"
#include "services/local_database.h"
#include "services/sqlite_connection.h"
#include "utils/json/exceptions.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <map>

namespace {

using Json = QJsonObject;

// Masks away the file type, so a regular file with st_mode 0100600 compares equal to 0600. A
// failed stat gives -1, which equals none of the expected modes, so a missing file fails the
// comparison instead of passing unnoticed.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}
using CacheCall = void (LocalDatabase::*)(const QList<QJsonObject> &);

// Version 1 of the cache: the current tables without the columns and tables that later versions added.
const char *const kVersion1Schema = R"(
CREATE TABLE persons (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, company TEXT, title TEXT,
  phone TEXT, email TEXT, wechat TEXT, address TEXT, tags TEXT, notes TEXT, category TEXT, value_score INTEGER,
  last_contact_date TEXT, is_active INTEGER, created_at TEXT, updated_at TEXT, locally_updated INTEGER DEFAULT 0);
CREATE TABLE transactions (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, person_id TEXT, direction TEXT NOT NULL,
  type TEXT NOT NULL, amount REAL NOT NULL, currency TEXT, description TEXT, date TEXT, category TEXT,
  receipt_image TEXT, tags TEXT, is_active INTEGER, created_at TEXT, updated_at TEXT, locally_updated INTEGER DEFAULT 0);
CREATE TABLE tasks (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, person_id TEXT, title TEXT NOT NULL, description TEXT,
  status TEXT, priority TEXT, start_date TEXT, end_date TEXT, is_recurring INTEGER, recurrence_pattern TEXT, notes TEXT,
  is_active INTEGER, created_at TEXT, updated_at TEXT, locally_updated INTEGER DEFAULT 0);
CREATE TABLE budgets (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, name TEXT NOT NULL, category TEXT NOT NULL,
  amount REAL NOT NULL, period TEXT, start_date TEXT, end_date TEXT, is_active INTEGER, created_at TEXT,
  updated_at TEXT, locally_updated INTEGER DEFAULT 0);
CREATE TABLE sync_log (id INTEGER PRIMARY KEY AUTOINCREMENT, sync_id TEXT NOT NULL, table_name TEXT NOT NULL,
  record_id TEXT NOT NULL, operation TEXT NOT NULL, local_timestamp TEXT, cloud_timestamp TEXT, status TEXT,
  error_message TEXT, created_at TEXT);
INSERT INTO persons (id, user_id, name, is_active) VALUES ('p-old', 'u1', '老朋友', 1);
)";

// Version 7 on top of version 1.
const char *const kVersion7Additions = R"(
ALTER TABLE tasks ADD COLUMN importance TEXT; ALTER TABLE tasks ADD COLUMN urgency TEXT;
ALTER TABLE tasks ADD COLUMN person_ids TEXT; ALTER TABLE tasks ADD COLUMN budget_amount REAL;
ALTER TABLE tasks ADD COLUMN start_time TEXT; ALTER TABLE tasks ADD COLUMN end_time TEXT;
ALTER TABLE tasks ADD COLUMN is_all_day INTEGER; ALTER TABLE tasks ADD COLUMN reminder TEXT;
ALTER TABLE tasks ADD COLUMN recurrence_interval INTEGER; ALTER TABLE tasks ADD COLUMN calendar_type TEXT;
ALTER TABLE tasks ADD COLUMN lunar_month INTEGER; ALTER TABLE tasks ADD COLUMN lunar_day INTEGER;
ALTER TABLE persons ADD COLUMN contacts TEXT; ALTER TABLE persons ADD COLUMN introduced_by TEXT;
CREATE TABLE person_relation (id TEXT PRIMARY KEY, user_id TEXT NOT NULL, person_id TEXT NOT NULL,
  related_person_id TEXT NOT NULL, relation_type TEXT NOT NULL, relation_label TEXT, relation_description TEXT,
  is_directed INTEGER, is_mutual INTEGER, importance INTEGER, is_active INTEGER, created_at TEXT, updated_at TEXT,
  locally_updated INTEGER DEFAULT 0);
)";

// What SQLite reports about a column besides its name and position. Position is left out because
// ALTER TABLE appends at the end, while a fresh CREATE TABLE may declare the same column in the
// middle; the two must still compare as equal.
struct ColumnInfo {
    QString type;
    bool notNull;
    bool primaryKey;
    // The default as SQL text, not as a value: DEFAULT 0 is read as the string "0".
    QString defaultValue;
    // Needed so that whole maps of columns can be compared with == and printed as one expectation
    // per table.
    bool operator==(const ColumnInfo &) const = default;
};

// The test framework builds a new fixture object for every test, so no file, row or open
// connection carries over from one test to the next.
class LocalDatabaseTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths in a
    // folder that was not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The "databases" folder is not made by the fixture. Either LocalDatabase makes it when it
    // opens, or raw() does if it is called first, so a test about creating the folder must not
    // touch raw() beforehand.
    QString dbPath() const { return dir.filePath(QStringLiteral("databases/quillmoss.db")); }

    // A second connection to the same file, to look at what was stored.
    SqliteConnection &raw()
    {
        // Opened on first use and then kept for the rest of the test. Opening creates the file, so
        // a test that checks for its absence must do so before calling raw().
        if (!_raw.isOpen()) {
            // SQLite creates a missing database file but not a missing folder.
            QDir().mkpath(QFileInfo(dbPath()).absolutePath());
            _raw.open(dbPath());
        }
        return _raw;
    }

    // Reads a row exactly as stored: JSON columns come back as text and booleans as integers,
    // without the conversions of LocalDatabase. An unknown id gives an empty object, which the
    // tests use to show that a row does not exist. The table name is pasted into the SQL because
    // identifiers cannot be bound.
    QJsonObject rawRow(const QString &table, const QString &id)
    {
        SqliteStatement statement = raw().prepare(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table));
        // Parameters are counted from 1, while the result columns below are counted from 0.
        statement.bind(1, id);
        QJsonObject row;
        // One step is enough, since id is the primary key and matches at most one row.
        if (statement.step()) {
            for (int c = 0; c < statement.columnCount(); ++c)
                row.insert(statement.columnName(c), statement.columnValue(c));
        }
        return row;
    }

    // Leaves out SQLite's own tables, such as the sqlite_sequence table that an AUTOINCREMENT
    // column brings along. The names are sorted, so the result can be compared with a fixed list.
    QStringList tableNames()
    {
        SqliteStatement statement = raw().prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        QStringList names;
        while (statement.step())
            names.append(statement.columnText(0));
        return names;
    }

    // Takes the connection as a parameter so that it also works on files other than the fixture's.
    // The map is sorted by column name and so loses the declared order; a caller that cares about
    // it passes a list to receive the names as declared. A table that does not exist gives an
    // empty map.
    static std::map<QString, ColumnInfo> columnsOf(SqliteConnection &connection, const QString &table,
                                                   QStringList *order = nullptr)
    {
        SqliteStatement statement = connection.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        std::map<QString, ColumnInfo> columns;
        while (statement.step()) {
            // cid, name, type, notnull, dflt_value, pk
            const QString name = statement.columnText(1);
            columns[name] = {statement.columnText(2), statement.columnInt(3) != 0, statement.columnInt(5) != 0,
                             statement.columnText(4)};
            if (order)
                order->append(name);
        }
        return columns;
    }

    // Prepares the file in a given state. It must run before LocalDatabase first opens the file,
    // because the stored version tells that open whether an upgrade is due.
    void writeFixture(const QString &sql, int version)
    {
        raw().exec(sql);
        raw().setUserVersion(version);
    }

    // The columns of a database made fresh at the current version.
    std::map<QString, std::map<QString, ColumnInfo>> freshSchema()
    {
        // Lives only until the function returns; the schema is copied into maps by then, so
        // nothing refers to the deleted file.
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("fresh.db"));
        // The read serves to trigger the open and with it the creation of the tables. The
        // temporary object is destroyed at the end of the statement, so its connection is gone
        // before the next one opens the file.
        LocalDatabase(path).getCachedTasks(QStringLiteral("u"));
        SqliteConnection connection;
        connection.open(path);
        std::map<QString, std::map<QString, ColumnInfo>> schema;
        for (const auto &table : CacheSchema::dataTables())
            schema[table.tableName()] = columnsOf(connection, table.tableName());
        // dataTables() does not include the sync log, which has its own accessor, so it is added
        // by hand.
        schema[QStringLiteral("sync_log")] = columnsOf(connection, QStringLiteral("sync_log"));
        return schema;
    }

    // A person that satisfies the NOT NULL columns. Values in extra win for "name" and
    // "is_active", so a test can pass its own name or an inactive person with is_active 0; "id"
    // and "user_id" are overwritten by the arguments.
    static Json person(const QString &id, const QString &user, Json extra = {})
    {
        extra.insert(QStringLiteral("id"), id);
        extra.insert(QStringLiteral("user_id"), user);
        if (!extra.contains(QStringLiteral("name")))
            extra.insert(QStringLiteral("name"), QStringLiteral("张三"));
        if (!extra.contains(QStringLiteral("is_active")))
            extra.insert(QStringLiteral("is_active"), true);
        return extra;
    }

    // Unlike person(), this overwrites "title" and "is_active" even when extra holds them, so an
    // inactive task has to be made by other means, such as the delete flag.
    static Json task(const QString &id, const QString &user, Json extra = {})
    {
        extra.insert(QStringLiteral("id"), id);
        extra.insert(QStringLiteral("user_id"), user);
        extra.insert(QStringLiteral("title"), QStringLiteral("写周报"));
        extra.insert(QStringLiteral("is_active"), 1);
        return extra;
    }

    // Sets direction, type and amount because those columns are NOT NULL. As with task(), the
    // fixed values replace the ones in extra.
    static Json transaction(const QString &id, const QString &user, Json extra = {})
    {
        extra.insert(QStringLiteral("id"), id);
        extra.insert(QStringLiteral("user_id"), user);
        extra.insert(QStringLiteral("direction"), QStringLiteral("expense"));
        extra.insert(QStringLiteral("type"), QStringLiteral("daily"));
        extra.insert(QStringLiteral("amount"), 12.5);
        extra.insert(QStringLiteral("is_active"), 1);
        return extra;
    }

    // Keeps the order of the rows, so a comparison with a list checks the sort order of a read as
    // well as its content.
    static QStringList ids(const QList<QJsonObject> &rows)
    {
        QStringList out;
        for (const QJsonObject &row : rows)
            out.append(row.value(QStringLiteral("id")).toString());
        return out;
    }

    // Declared before _raw and therefore destroyed after it: the connection is closed before the
    // folder and its files are removed.
    QTemporaryDir dir;
    SqliteConnection _raw;
};

// --- Opening and schema ---------------------------------------------------

TEST_F(LocalDatabaseTest, FreshDatabaseHasCurrentSchema)
{
    LocalDatabase db(dbPath());
    // Has to come before any use of raw(), which would create the file itself.
    EXPECT_FALSE(QFile::exists(dbPath())) << "opened before first use";
    EXPECT_TRUE(db.getCachedPersons(QStringLiteral("u1")).isEmpty());

    // The version is a literal here, so raising the schema version makes this test fail until the
    // expected tables and columns below have been looked at again.
    EXPECT_EQ(raw().userVersion(), 13);
    EXPECT_EQ(tableNames(),
              (QStringList{"accounts", "budgets", "person_relation", "persons", "sync_log", "tasks",
                           "transaction_categories", "transactions"}));
    // Collected as a list, because the map returned by columnsOf() would hide the declared order
    // that is compared here.
    QStringList accountColumns;
    columnsOf(raw(), QStringLiteral("accounts"), &accountColumns);
    EXPECT_EQ(accountColumns,
              (QStringList{"id", "user_id", "name", "account_type", "icon", "person_id", "initial_balance",
                           "initial_date", "sort_order", "is_active", "created_at", "updated_at", "locally_updated"}));
    // The NOT NULL columns by table, in alphabetical order because the map they are compared with
    // iterates by name. "id" is missing from the lists since SQLite does not report a primary key
    // as NOT NULL unless it is declared so.
    const std::map<QString, QStringList> requiredColumns{
        {"persons", {"name", "user_id"}},
        {"person_relation", {"person_id", "related_person_id", "relation_type", "user_id"}},
        {"transactions", {"amount", "direction", "type", "user_id"}},
        {"tasks", {"title", "user_id"}},
        {"budgets", {"amount", "category", "name", "user_id"}},
        {"transaction_categories", {"direction", "name", "user_id"}},
        {"accounts", {"name", "user_id"}},
        {"sync_log", {"operation", "record_id", "sync_id", "table_name"}},
    };
    for (const auto &[table, expected] : requiredColumns) {
        QStringList notNull;
        for (const auto &[name, info] : columnsOf(raw(), table)) {
            if (info.notNull)
                notNull.append(name);
        }
        EXPECT_EQ(notNull, expected) << table.toStdString();
    }
    EXPECT_EQ(columnsOf(raw(), QStringLiteral("tasks"))[QStringLiteral("locally_updated")].defaultValue,
              QStringLiteral("0"));
}

// Builds a file as version 1 or 7 left it, lets an ordinary read upgrade it, and compares the
// result with a database made fresh. The person inserted by the version 1 script must survive the
// steps in between.
TEST_F(LocalDatabaseTest, OldVersionsUpgradeToCurrentSchema)
{
    const auto expected = freshSchema();
    for (const int version : {1, 7}) {
        SCOPED_TRACE(version);
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("old.db"));
        {
            // The inner block closes this connection before LocalDatabase opens the same file, so
            // the upgrade does not meet a second user of it.
            SqliteConnection fixture;
            fixture.open(path);
            fixture.exec(QString::fromUtf8(kVersion1Schema));
            // Version 7 is built by running the additions on top of the version 1 tables, so both
            // runs share the same seeded row.
            if (version == 7)
                fixture.exec(QString::fromUtf8(kVersion7Additions));
            fixture.setUserVersion(version);
        }
        LocalDatabase db(path);
        const auto kept = db.getCachedPersons(QStringLiteral("u1"));
        // Fatal on a mismatch, because the next line takes element 0 and an empty list has none.
        ASSERT_EQ(ids(kept), QStringList{"p-old"});
        EXPECT_EQ(kept[0].value(QStringLiteral("name")).toString(), QStringLiteral("老朋友"));

        SqliteConnection connection;
        connection.open(path);
        EXPECT_EQ(connection.userVersion(), 13);
        // Compares type, NOT NULL, key and default by column name; the position of a column is not
        // part of the comparison.
        for (const auto &[table, columns] : expected)
            EXPECT_EQ(columnsOf(connection, table), columns) << table.toStdString();

        // The upgraded tables take every current column.
        db.cacheAccounts({Json{{"id", "a1"},
                               {"user_id", "u1"},
                               {"name", "现金"},
                               {"person_id", "p-old"},
                               {"initial_date", "2024-01-01"},
                               {"is_active", 1}}});
        // Neither script creates an accounts table, so reading this row back shows that the
        // upgrade made one that can be used.
        EXPECT_EQ(db.getCachedAccounts(QStringLiteral("u1"))[0].value(QStringLiteral("person_id")).toString(),
                  QStringLiteral("p-old"));
    }
}

// An upgrade that breaks off must leave the file as it was, version number included. Otherwise the
// next attempt would start from a half changed schema and could not repeat its steps.
TEST_F(LocalDatabaseTest, FailedUpgradeChangesNothingAndIsRetried)
{
    // A version 7 file that already has a column version 8 adds: that step fails.
    writeFixture(QString::fromUtf8(kVersion1Schema) + QString::fromUtf8(kVersion7Additions)
                     + QStringLiteral("ALTER TABLE transactions ADD COLUMN account_id TEXT;"),
                 7);
    // raw() stays open during the upgrade attempts, but holds no transaction, so it does not block
    // them.
    const auto before = columnsOf(raw(), QStringLiteral("transactions"));

    LocalDatabase db(dbPath());
    // A failed open reaches the caller as an exception from the read itself, not as an empty list
    // that would look like an empty cache.
    EXPECT_THROW(db.getCachedPersons(QStringLiteral("u1")), DatabaseError);
    // Still 7, so the next attempt starts from the same point.
    EXPECT_EQ(raw().userVersion(), 7);
    EXPECT_EQ(columnsOf(raw(), QStringLiteral("transactions")), before);
    EXPECT_FALSE(tableNames().contains(QStringLiteral("accounts")));

    // Each call tries to open again; once the file is repaired the upgrade goes through.
    EXPECT_THROW(db.getCachedPersons(QStringLiteral("u1")), DatabaseError);
    // Removes the clashing column through the other connection. The same LocalDatabase object is
    // used again afterwards, which shows that a failure is not remembered for good.
    raw().exec(QStringLiteral("ALTER TABLE transactions DROP COLUMN account_id"));
    EXPECT_EQ(ids(db.getCachedPersons(QStringLiteral("u1"))), QStringList{"p-old"});
    EXPECT_EQ(raw().userVersion(), 13);
}

// A file written by a newer schema than this one must stay usable for reads and writes. Its
// version is not lowered and its extra column is not removed, so the newer program finds its file
// as it left it.
TEST_F(LocalDatabaseTest, LaterVersionOpensUnchanged)
{
    QString schema;
    // Built from the current definitions plus one unknown column, which makes it differ from
    // version 13 by "nickname" alone.
    for (const auto &table : CacheSchema::dataTables())
        schema += table.createStatement() + QStringLiteral(";\n");
    schema += CacheSchema::syncLogTable().createStatement() + QStringLiteral(";\n");
    schema += QStringLiteral("ALTER TABLE persons ADD COLUMN nickname TEXT;");
    // One above the current version 13, so no upgrade step applies.
    writeFixture(schema, 14);
    const auto before = columnsOf(raw(), QStringLiteral("persons"));

    LocalDatabase db(dbPath());
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"))});
    EXPECT_EQ(ids(db.getCachedPersons(QStringLiteral("u1"))), QStringList{"p1"});
    EXPECT_EQ(raw().userVersion(), 14);
    EXPECT_EQ(columnsOf(raw(), QStringLiteral("persons")), before);
}

// Covers a failure before SQLite is even reached. raw() is not used here, since it would try to
// make the same folder.
TEST_F(LocalDatabaseTest, FailedOpenLeavesItClosedAndIsRetried)
{
    // A file where the databases folder should be: the folder cannot be made.
    const QString blocker = dir.filePath(QStringLiteral("databases"));
    {
        // The block closes the file, leaving an empty regular file under the name the folder
        // needs.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    LocalDatabase db(dbPath());
    // Reads and writes both try to open, so both have to report the failure.
    EXPECT_THROW(db.getCachedTasks(QStringLiteral("u1")), DatabaseError);
    EXPECT_THROW(db.cacheTasks({task(QStringLiteral("t1"), QStringLiteral("u1"))}), DatabaseError);

    // With the blocker gone, the same object creates the folder and opens on the next call; no new
    // LocalDatabase is needed.
    ASSERT_TRUE(QFile::remove(blocker));
    db.cacheTasks({task(QStringLiteral("t1"), QStringLiteral("u1"))});
    EXPECT_EQ(ids(db.getCachedTasks(QStringLiteral("u1"))), QStringList{"t1"});
}

TEST_F(LocalDatabaseTest, DefaultFileLivesInUserDataFolder)
{
    // The test run has to set this variable. When it is unset the test stops here, before anything
    // is created or written at the default path.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    const QString path = LocalDatabase::defaultPath();
    // The added slash makes this a test for a folder and not for a text prefix: with "/tmp/data",
    // a path under "/tmp/data2" does not match.
    EXPECT_TRUE(path.startsWith(dataHome + QLatin1Char('/'))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/databases/quillmoss.db"))) << path.toStdString();

    // The data folder an older build left open to everyone is narrowed too.
    const QString dataFolder = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    // This is two levels above the database file: for X/databases/quillmoss.db it is X. It may not
    // exist yet, and the mode can only be set once it does.
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    // Sets the mode explicitly because the one mkpath() leaves depends on the umask of the
    // process.
    ASSERT_EQ(::chmod(QFile::encodeName(dataFolder).constData(), 0755), 0);

    LocalDatabase db(path);
    db.getCachedTasks(QStringLiteral("u1"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(modeOf(dataFolder), 0700);
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700);
}

// --- Files, journal and locks -------------------------------------------------

TEST_F(LocalDatabaseTest, FilesAndFoldersAreTheUsersOnly)
{
    LocalDatabase db(dbPath());
    // A write is needed so that the write-ahead log has content and its files are there to be
    // checked.
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"))});
    // A folder needs the execute bit to be entered, hence 0700 here against 0600 for the files.
    EXPECT_EQ(modeOf(QFileInfo(dbPath()).absolutePath()), 0700);
    EXPECT_EQ(modeOf(dbPath()), 0600);
    // The log and its index exist while the database is open.
    for (const char *suffix : {"-wal", "-shm"}) {
        // SQLite names these files by appending the suffix to the full database name. The
        // assertion comes first so that a missing file is reported as such and not as a wrong
        // mode.
        ASSERT_TRUE(QFile::exists(dbPath() + suffix)) << suffix;
        EXPECT_EQ(modeOf(dbPath() + suffix), 0600) << suffix;
    }
}

// Wide modes on files that already exist must be corrected on open. Setting modes at creation
// would not be enough, since none of these files is created by LocalDatabase here.
TEST_F(LocalDatabaseTest, ExistingFilesAndFoldersAreNarrowedOnOpen)
{
    const QString folder = QFileInfo(dbPath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // Closing the last connection at the end of this block makes SQLite fold the log into the
        // database and delete it. That is why an empty "-wal" file is put back by hand afterwards.
        SqliteConnection old;
        old.open(dbPath());
        old.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        // An older build's file at the current version: made with the process's default modes.
        for (const auto &table : CacheSchema::dataTables())
            old.exec(table.createStatement());
        old.exec(CacheSchema::syncLogTable().createStatement());
        // At the current version no upgrade runs, so the narrowing cannot come as a side effect of
        // one.
        old.setUserVersion(CacheSchema::version);
    }
    // The log as a crash leaves it: SQLite opens it as it is.
    ASSERT_TRUE(QFile(dbPath() + "-wal").open(QIODevice::WriteOnly));
    // The folder gets 0755 and the two files 0644, which makes all three readable by others before
    // the open.
    for (const QString &path : {folder, dbPath(), dbPath() + "-wal"})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), path == folder ? 0755 : 0644), 0);

    LocalDatabase db(dbPath());
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"))});
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(dbPath()), 0600);
    EXPECT_EQ(modeOf(dbPath() + "-wal"), 0600);
}

TEST_F(LocalDatabaseTest, RunsWithAWriteAheadLog)
{
    LocalDatabase db(dbPath());
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"))});
    // The write-ahead mode is recorded in the file, so a connection opened later reports it
    // without having set it.
    EXPECT_EQ(raw().journalMode(), QStringLiteral("wal"));
    // Another connection sees the commit.
    EXPECT_EQ(rawRow(QStringLiteral("persons"), QStringLiteral("p1")).value(QStringLiteral("user_id")).toString(),
              "u1");
}

TEST_F(LocalDatabaseTest, CachesUseLargePagesAndAnOlderOneIsRebuiltWithThem)
{
    // A new file first: it must have the large pages from the start, with no rebuild needed.
    LocalDatabase(dbPath()).getCachedPersons(QStringLiteral("u1"));
    EXPECT_EQ(raw().pageSize(), LocalDatabase::pageBytes);

    // One existing 4096-byte-page file and what should become of it. SQLite changes the page size
    // of a filled database only by rewriting it with VACUUM outside the write-ahead mode, and
    // leaving that mode needs the file to itself.
    struct Case {
        const char *name;
        int version;
        // When true, another connection has a read transaction open while LocalDatabase opens the
        // file.
        bool heldByAReader;
        // The page size expected after the open, not the one the file is made with, which is 4096
        // in all cases.
        int pageSize;
    };
    // The older cache is rebuilt with pageBytes. A later version is left as it is, and so is a
    // file in use by a reader: both keep 4096 bytes and must still open and work.
    for (const Case &c : {Case{"an older cache", CacheSchema::version, false, LocalDatabase::pageBytes},
                          Case{"a later version", CacheSchema::version + 1, false, 4096},
                          Case{"a file another connection reads", CacheSchema::version, true, 4096}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir other;
        const QString path = other.filePath(QStringLiteral("old.db"));
        SqliteConnection old;
        old.open(path);
        // The order matters: the page size has to be set while the file is still empty and before
        // the switch to the log, as SQLite ignores it afterwards.
        old.exec(QStringLiteral("PRAGMA page_size = 4096; PRAGMA journal_mode = WAL"));
        for (const auto &table : CacheSchema::dataTables())
            old.exec(table.createStatement());
        old.exec(CacheSchema::syncLogTable().createStatement());
        // One row without and one with the sync flag, so that the checks below notice a rebuild
        // that loses rows or resets flags.
        old.exec(QStringLiteral("INSERT INTO persons (id, user_id, name, is_active, locally_updated) VALUES "
                                "('p1', 'u1', '张三', 1, 0), ('p2', 'u1', '李四', 1, 1)"));
        old.setUserVersion(c.version);
        if (c.heldByAReader) {
            // A plain BEGIN takes no lock yet; the SELECT in the next line starts the read. The
            // transaction then holds its snapshot until COMMIT, even though the statement itself
            // is already gone.
            old.exec(QStringLiteral("BEGIN"));
            ASSERT_TRUE(old.prepare(QStringLiteral("SELECT count(*) FROM persons")).step());
        } else {
            // Leaves the file without any other user, the condition for a rebuild.
            old.close();
        }

        LocalDatabase db(path);
        EXPECT_EQ(ids(db.getCachedPersons(QStringLiteral("u1"))), (QStringList{"p1", "p2"}));
        EXPECT_EQ(ids(db.getPendingSync(QStringLiteral("u1"), QStringLiteral("persons"))), QStringList{"p2"});
        // Ended after the reads above, so LocalDatabase had to open while the reader was active.
        if (c.heldByAReader)
            old.exec(QStringLiteral("COMMIT"));
        // A new connection reads the page size, mode and version from the file itself, as
        // LocalDatabase left them.
        SqliteConnection look;
        look.open(path);
        EXPECT_EQ(look.pageSize(), c.pageSize);
        EXPECT_EQ(look.journalMode(), QStringLiteral("wal"));
        // A rebuild must not change the stored version either.
        EXPECT_EQ(look.userVersion(), c.version);
    }
}

// Opening must not fail just because the journal mode cannot be changed. The cache then goes on in
// the mode the file already has.
TEST_F(LocalDatabaseTest, AFileThatCannotSwitchToTheLogKeepsItsMode)
{
    LocalDatabase(dbPath()).getCachedPersons(QStringLiteral("u1"));
    // Leaving the write-ahead mode needs the file alone, which holds because the temporary
    // LocalDatabase above has already been destroyed.
    raw().exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    // SQLite answers a refused switch by keeping the old mode, so the starting point is checked
    // and not assumed.
    ASSERT_EQ(raw().journalMode(), QStringLiteral("delete"));
    // A reader holds the file: the switch to the log needs it alone.
    raw().exec(QStringLiteral("BEGIN"));
    // This step is what takes the read lock; without it the open transaction would hold nothing
    // and the switch could go through.
    ASSERT_TRUE(raw().prepare(QStringLiteral("SELECT count(*) FROM persons")).step());

    LocalDatabase db(dbPath());
    EXPECT_TRUE(db.getCachedPersons(QStringLiteral("u1")).isEmpty());
    // With a rollback journal a reader keeps a writer from committing, so the lock has to be
    // released before the write below.
    raw().exec(QStringLiteral("COMMIT"));
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"))});
    EXPECT_EQ(ids(db.getCachedPersons(QStringLiteral("u1"))), QStringList{"p1"});
    // Still the old mode after a later read and write: the switch is not tried again behind the
    // back of an open connection.
    EXPECT_EQ(raw().journalMode(), QStringLiteral("delete"));
}

// --- Writes ---------------------------------------------------------------

TEST_F(LocalDatabaseTest, KeysWithoutColumnAreDroppedInEveryTable)
{
    // Keys that no table has a column for. The last one is SQL text: column names cannot be bound
    // as parameters, so a key has to be matched against the known columns before it may appear in
    // a statement.
    const Json serverOnly{{"next_reminder_at", "2024-03-05T09:00:00"},
                          {"balance", 100.5},
                          {"relation_count", 3},
                          {"x); DROP TABLE tasks; --", 1}};
    // Works on a copy, so the records in the case table stay as they are.
    auto with = [&](Json record) {
        for (auto it = serverOnly.begin(); it != serverOnly.end(); ++it)
            record.insert(it.key(), it.value());
        return record;
    };
    // The cache method, the table it writes to, and the smallest record that satisfies that
    // table's NOT NULL columns.
    struct Case {
        CacheCall call;
        const char *table;
        Json record;
    };
    const Case cases[] = {
        {&LocalDatabase::cachePersons, "persons", person("r1", "u1")},
        {&LocalDatabase::cachePersonRelations, "person_relation",
         Json{{"id", "r1"},
              {"user_id", "u1"},
              {"person_id", "p1"},
              {"related_person_id", "p2"},
              {"relation_type", "friend"}}},
        {&LocalDatabase::cacheTransactions, "transactions", transaction("r1", "u1")},
        {&LocalDatabase::cacheTasks, "tasks", task("r1", "u1")},
        {&LocalDatabase::cacheAccounts, "accounts", Json{{"id", "r1"}, {"user_id", "u1"}, {"name", "现金"}}},
        {&LocalDatabase::cacheTransactionCategories, "transaction_categories",
         Json{{"id", "r1"}, {"user_id", "u1"}, {"name", "餐饮"}, {"direction", "expense"}}},
        {&LocalDatabase::cacheBudgets, "budgets",
         Json{{"id", "r1"}, {"user_id", "u1"}, {"name", "月度"}, {"category", "餐饮"}, {"amount", 800}}},
    };
    LocalDatabase db(dbPath());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // The parentheses around db.*c.call are required, because a call binds tighter than the
        // member pointer operator.
        EXPECT_NO_THROW((db.*c.call)({with(c.record)}));
        const QJsonObject row = rawRow(QString::fromLatin1(c.table), QStringLiteral("r1"));
        // Reading the user back shows that the row itself was stored and that the unknown keys
        // were left out without dropping the record.
        EXPECT_EQ(row.value(QStringLiteral("user_id")).toString(), QStringLiteral("u1"));
        EXPECT_FALSE(row.contains(QStringLiteral("balance")));
    }
    EXPECT_TRUE(tableNames().contains(QStringLiteral("tasks")));
}

TEST_F(LocalDatabaseTest, ValuesAreStoredByKind)
{
    LocalDatabase db(dbPath());
    // Lists and maps become compact JSON text, true becomes 1, numbers stay numbers and null stays
    // null. The column "category" normally holds plain text and here shows that a map is turned
    // into text in any case.
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"),
                            Json{{"tags", QJsonArray{"同事", "羽毛球"}},
                                 {"category", Json{{"level", 2}}},  // a map no rule converts
                                 {"value_score", 5},
                                 {"is_active", true},
                                 {"company", QJsonValue::Null}})});
    const QJsonObject row = rawRow(QStringLiteral("persons"), QStringLiteral("p1"));
    EXPECT_EQ(row.value(QStringLiteral("tags")), QJsonValue(QStringLiteral("[\"同事\",\"羽毛球\"]")));
    EXPECT_EQ(row.value(QStringLiteral("category")), QJsonValue(QStringLiteral("{\"level\":2}")));
    EXPECT_EQ(row.value(QStringLiteral("value_score")), QJsonValue(qint64(5)));
    EXPECT_EQ(row.value(QStringLiteral("is_active")), QJsonValue(qint64(1)));
    EXPECT_TRUE(row.value(QStringLiteral("company")).isNull());
    // The record had no such key, and the column holds 0 and not null, so the row counts as
    // unflagged.
    EXPECT_EQ(row.value(QStringLiteral("locally_updated")), QJsonValue(qint64(0)));
}

// Rows of one batch with other keys, the same number of them included, each
// keep their own values: nothing of the row before is carried over.
TEST_F(LocalDatabaseTest, RowsOfOneBatchMayHaveDifferentKeys)
{
    LocalDatabase db(dbPath());
    // p1 and p2 both have five keys, but p2 has "title" where p1 has "company": a statement reused
    // because the number of keys matches would put 经理 into the company column. p5 has six keys, of
    // which the unknown one is dropped, leaving the same columns as p1.
    db.cachePersons({
        person(QStringLiteral("p1"), QStringLiteral("u1"), Json{{"company", "甲公司"}}),
        person(QStringLiteral("p2"), QStringLiteral("u1"), Json{{"title", "经理"}}),  // as many keys, one other
        person(QStringLiteral("p3"), QStringLiteral("u1"), Json{{"company", "乙公司"}}),
        Json{{"id", "p4"}, {"user_id", "u1"}, {"name", "李四"}},  // fewer keys
        person(QStringLiteral("p5"), QStringLiteral("u1"), Json{{"company", "丙公司"}, {"未知", 1}}),
    });
    // A column that the record did not name is expected as null and not as undefined, because
    // rawRow() returns all columns of the table.
    const struct {
        const char *id;
        QJsonValue company;
        QJsonValue title;
    } expected[] = {
        {"p1", "甲公司", QJsonValue::Null}, {"p2", QJsonValue::Null, "经理"},
        {"p3", "乙公司", QJsonValue::Null}, {"p4", QJsonValue::Null, QJsonValue::Null},
        {"p5", "丙公司", QJsonValue::Null},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.id);
        const QJsonObject row = rawRow(QStringLiteral("persons"), QString::fromLatin1(e.id));
        EXPECT_EQ(row.value(QStringLiteral("company")), e.company);
        EXPECT_EQ(row.value(QStringLiteral("title")), e.title);
        EXPECT_EQ(row.value(QStringLiteral("locally_updated")), QJsonValue(qint64(0)));
    }
    // A record without "is_active" is an active one (as the record reads it), and is kept so.
    EXPECT_EQ(rawRow(QStringLiteral("persons"), QStringLiteral("p4")).value(QStringLiteral("is_active")),
              QJsonValue(qint64(1)));
}

// A list write replaces an unflagged row and does not merge into it: a column that the new record
// lacks becomes null instead of keeping its old value.
TEST_F(LocalDatabaseTest, UnflaggedRowIsReplacedWhole)
{
    LocalDatabase db(dbPath());
    db.cachePersons(
        {person(QStringLiteral("p1"), QStringLiteral("u1"), Json{{"company", "甲公司"}, {"locally_updated", 1}})});
    // The first write carried the flag, and a flagged row would be kept against the next write.
    // Clearing it is what allows the replacement.
    db.clearRecordUpdated(QStringLiteral("persons"), QStringLiteral("p1"));
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"), Json{{"name", "张三丰"}})});

    const QJsonObject row = rawRow(QStringLiteral("persons"), QStringLiteral("p1"));
    EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QStringLiteral("张三丰"));
    // 甲公司 came from the first record; the second one has no company, so it must be gone.
    EXPECT_TRUE(row.value(QStringLiteral("company")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("locally_updated")), QJsonValue(qint64(0)));

    // A record that carries the flag (an online create) keeps it.
    db.cacheTasks({task(QStringLiteral("t1"), QStringLiteral("u1"), Json{{"locally_updated", 1}})});
    // The flag in the record itself is stored, so a list write does not reset it to 0.
    EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("tasks")), QSet<QString>{"t1"});
}

// Rows with unsynced local changes win over a list from the server until their flag is cleared;
// otherwise a refresh would undo work done offline.
TEST_F(LocalDatabaseTest, ListWriteKeepsFlaggedRows)
{
    LocalDatabase db(dbPath());
    db.cachePersons({person(QStringLiteral("edited"), QStringLiteral("u1")),
                     person(QStringLiteral("deleted"), QStringLiteral("u1"))});
    db.updateRecordLocally(QStringLiteral("persons"), QStringLiteral("edited"), Json{{"name", "离线改名"}});
    // Marking for delete keeps the row, sets is_active to 0 and flags it, so the deletion can
    // still be sent later.
    db.markRecordSyncNeeded(QStringLiteral("persons"), QStringLiteral("deleted"), QStringLiteral("delete"));

    // The server still has the old versions.
    db.cachePersons({person(QStringLiteral("edited"), QStringLiteral("u1"), Json{{"name", "服务器名"}}),
                     person(QStringLiteral("deleted"), QStringLiteral("u1")),
                     person(QStringLiteral("new"), QStringLiteral("u1"))});

    EXPECT_EQ(rawRow(QStringLiteral("persons"), QStringLiteral("edited")).value(QStringLiteral("name")).toString(),
              QStringLiteral("离线改名"));
    // The server's record says is_active true; taking it over would bring the deleted person back.
    EXPECT_EQ(rawRow(QStringLiteral("persons"), QStringLiteral("deleted")).value(QStringLiteral("is_active")),
              QJsonValue(qint64(0)));
    EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("persons")), (QSet<QString>{"edited", "deleted"}));
    QStringList visible = ids(db.getCachedPersons(QStringLiteral("u1")));
    // Sorted here so that the check does not depend on the order in which persons are read.
    visible.sort();
    // "new" was in the same batch as the two kept rows, so skipping those does not stop the rest
    // of the list.
    EXPECT_EQ(visible, (QStringList{"edited", "new"}));
}

// A batch is stored completely or not at all. A partly written list would mix old and new server
// states.
TEST_F(LocalDatabaseTest, FailingRecordRollsBackWholeBatch)
{
    LocalDatabase db(dbPath());
    db.cachePersons({person(QStringLiteral("p0"), QStringLiteral("u1"), Json{{"company", "旧"}})});

    Json noName = person(QStringLiteral("p2"), QStringLiteral("u1"));
    // Removed afterwards, since person() fills in a name when none is given.
    noName.remove(QStringLiteral("name"));
    // The bad record is the third: by then p0 has been replaced and p1 inserted, so the rollback
    // has a change and a new row to undo. p3 must not be written either.
    const QList<QJsonObject> batch{person(QStringLiteral("p0"), QStringLiteral("u1"), Json{{"company", "新"}}),
                                   person(QStringLiteral("p1"), QStringLiteral("u1")), noName,
                                   person(QStringLiteral("p3"), QStringLiteral("u1"))};
    // Caught by hand and not with EXPECT_THROW, so that the message can be examined as well.
    try {
        db.cachePersons(batch);
        FAIL() << "no error";
    } catch (const DatabaseError &error) {
        // The text comes from SQLite's constraint error and shows that the batch failed for the
        // missing name and not for some other reason.
        EXPECT_TRUE(error.message().contains(QStringLiteral("NOT NULL"))) << error.what();
    }
    EXPECT_EQ(ids(db.getCachedPersons(QStringLiteral("u1"))), QStringList{"p0"});
    EXPECT_EQ(rawRow(QStringLiteral("persons"), QStringLiteral("p0")).value(QStringLiteral("company")).toString(),
              QStringLiteral("旧"));

    // No transaction is left open: the next batch goes through.
    db.cachePersons({person(QStringLiteral("p1"), QStringLiteral("u1"))});
    // p0 from the start and p1 from this last write.
    EXPECT_EQ(db.getCachedPersons(QStringLiteral("u1")).size(), 2);

    // A record with no usable key at all fails too.
    EXPECT_THROW(db.cacheTasks({Json{{"unknown", 1}}}), DatabaseError);
}

// --- Reads ----------------------------------------------------------------

TEST_F(LocalDatabaseTest, ReadsAreLiveRowsOfOneUser)
{
    LocalDatabase db(dbPath());
    // Only "a" qualifies: "b" belongs to another user and "c" is inactive.
    db.cachePersons({person(QStringLiteral("a"), QStringLiteral("u1")),
                     person(QStringLiteral("b"), QStringLiteral("u2")),
                     person(QStringLiteral("c"), QStringLiteral("u1"), Json{{"is_active", 0}})});
    EXPECT_EQ(ids(db.getCachedPersons(QStringLiteral("u1"))), QStringList{"a"});
    // No user means no rows, not the rows of every user.
    EXPECT_TRUE(db.getCachedPersons(std::nullopt).isEmpty());

    // Written with the later date first, so the expected order early, late can only come from
    // sorting by end_date and not from the order of insertion.
    db.cacheTasks({task(QStringLiteral("late"), QStringLiteral("u1"), Json{{"end_date", "2024-05-01"}}),
                   task(QStringLiteral("early"), QStringLiteral("u1"), Json{{"end_date", "2024-04-01"}}),
                   task(QStringLiteral("other"), QStringLiteral("u2"), Json{{"end_date", "2024-01-01"}})});
    EXPECT_EQ(ids(db.getCachedTasks(QStringLiteral("u1"))), (QStringList{"early", "late"}));

    // Transactions are sorted the other way round, newest date first.
    db.cacheTransactions({transaction(QStringLiteral("old"), QStringLiteral("u1"), Json{{"date", "2024-01-01"}}),
                          transaction(QStringLiteral("new"), QStringLiteral("u1"), Json{{"date", "2024-02-01"}}),
                          transaction(QStringLiteral("other"), QStringLiteral("u2"), Json{{"date", "2024-03-01"}})});
    EXPECT_EQ(ids(db.getCachedTransactions(QStringLiteral("u1"))), (QStringList{"new", "old"}));

    // Ordered by sort_order, 1 before 2, although the records are written in reverse.
    db.cacheAccounts(
        {Json{{"id", "second"}, {"user_id", "u1"}, {"name", "银行卡"}, {"sort_order", 2}, {"is_active", 1}},
         Json{{"id", "first"}, {"user_id", "u1"}, {"name", "现金"}, {"sort_order", 1}, {"is_active", 1}},
         Json{{"id", "other"}, {"user_id", "u2"}, {"name", "现金"}, {"sort_order", 0}, {"is_active", 1}}});
    EXPECT_EQ(ids(db.getCachedAccounts(QStringLiteral("u1"))), (QStringList{"first", "second"}));
}

TEST_F(LocalDatabaseTest, CategoriesAreTheUsersAndSystemOnes)
{
    LocalDatabase db(dbPath());
    // Undefined stands for a record without a "user_id" key, which is a different input from a key
    // holding null.
    auto category = [](const char *id, QJsonValue user, int order) {
        Json record{{"id", id}, {"name", "餐饮"}, {"direction", "expense"}, {"sort_order", order}, {"is_active", 1}};
        if (!user.isUndefined())
            record.insert(QStringLiteral("user_id"), user);
        return record;
    };
    db.cacheTransactionCategories({category("empty", QString(), 3), category("missing", QJsonValue::Undefined, 2),
                                   category("null", QJsonValue::Null, 4), category("mine", "u1", 1),
                                   category("theirs", "u2", 0)});
    EXPECT_EQ(rawRow(QStringLiteral("transaction_categories"), QStringLiteral("empty"))
                  .value(QStringLiteral("user_id"))
                  .toString(),
              QStringLiteral("system"));
    // Own and system categories are sorted together by sort_order: mine 1, missing 2, empty 3,
    // null 4. For u2 the list starts with theirs, which has 0.
    EXPECT_EQ(ids(db.getCachedTransactionCategories(QStringLiteral("u1"))),
              (QStringList{"mine", "missing", "empty", "null"}));
    EXPECT_EQ(ids(db.getCachedTransactionCategories(QStringLiteral("u2"))),
              (QStringList{"theirs", "missing", "empty", "null"}));
}

TEST_F(LocalDatabaseTest, JsonColumnsRoundTrip)
{
    // One value followed through three stages: as handed to the cache method, as found in the
    // column, and as returned by the read method. The last two are checked separately, so a wrong
    // write cannot be hidden by a matching wrong read.
    struct Case {
        const char *name;
        CacheCall call;
        // Fetches the rows through the same table's read method, since the conversions differ from
        // table to table.
        std::function<QList<QJsonObject>(LocalDatabase &)> read;
        const char *column;
        QJsonValue written;
        QJsonValue stored;
        QJsonValue readBack;
    };
    const auto tasks = [](LocalDatabase &db) { return db.getCachedTasks(QStringLiteral("u1")); };
    const auto persons = [](LocalDatabase &db) { return db.getCachedPersons(QStringLiteral("u1")); };
    const auto transactions = [](LocalDatabase &db) { return db.getCachedTransactions(QStringLiteral("u1")); };
    // A stored null and a read that finds no usable value are both compared with this.
    const QJsonValue null(QJsonValue::Null);
    const QJsonArray twoIds{"p1", "p2"};
    // Text that does not parse is stored untouched, but read differently: task person_ids and
    // person contacts give null, transaction person_ids an empty list, and person tags the text
    // itself. A single id 7 is stored as [7] and one contact map is wrapped in a list. Transaction
    // tags are not decoded and come back as JSON text.
    const Case cases[] = {
        {"task ids list", &LocalDatabase::cacheTasks, tasks, "person_ids", twoIds, "[\"p1\",\"p2\"]", twoIds},
        {"task ids text", &LocalDatabase::cacheTasks, tasks, "person_ids", "[\"p1\",\"p2\"]", "[\"p1\",\"p2\"]",
         twoIds},
        {"task single id", &LocalDatabase::cacheTasks, tasks, "person_ids", 7, "[7]", QJsonArray{7}},
        {"task ids bad text", &LocalDatabase::cacheTasks, tasks, "person_ids", "p1,p2", "p1,p2", null},
        {"task ids empty", &LocalDatabase::cacheTasks, tasks, "person_ids", "", "", null},
        {"task reminder map", &LocalDatabase::cacheTasks, tasks, "reminder", Json{{"minutes_before", 30}},
         "{\"minutes_before\":30}", Json{{"minutes_before", 30}}},
        {"task reminder list", &LocalDatabase::cacheTasks, tasks, "reminder", QJsonArray{10, 60}, "[10,60]",
         QJsonArray{10, 60}},
        {"task reminder scalar text", &LocalDatabase::cacheTasks, tasks, "reminder", "true", "true", true},
        {"person contacts list", &LocalDatabase::cachePersons, persons, "contacts", QJsonArray{Json{{"type", "qq"}}},
         "[{\"type\":\"qq\"}]", QJsonArray{Json{{"type", "qq"}}}},
        {"person contacts map", &LocalDatabase::cachePersons, persons, "contacts", Json{{"type", "qq"}},
         "[{\"type\":\"qq\"}]", QJsonArray{Json{{"type", "qq"}}}},
        {"person contacts bad text", &LocalDatabase::cachePersons, persons, "contacts", "qq:123", "qq:123", null},
        {"person contacts empty", &LocalDatabase::cachePersons, persons, "contacts", "", "", null},
        {"person tags text", &LocalDatabase::cachePersons, persons, "tags", "[\"同事\"]", "[\"同事\"]",
         QJsonArray{"同事"}},
        {"person tags bad text", &LocalDatabase::cachePersons, persons, "tags", "同事", "同事", "同事"},
        {"transaction ids list", &LocalDatabase::cacheTransactions, transactions, "person_ids", twoIds,
         "[\"p1\",\"p2\"]", twoIds},
        {"transaction ids null", &LocalDatabase::cacheTransactions, transactions, "person_ids", null, null,
         QJsonArray{}},
        {"transaction ids bad", &LocalDatabase::cacheTransactions, transactions, "person_ids", "p1", "p1",
         QJsonArray{}},
        {"transaction tags", &LocalDatabase::cacheTransactions, transactions, "tags", QJsonArray{"午饭"}, "[\"午饭\"]",
         "[\"午饭\"]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A separate file for each case, so all of them can use the id "r" and none sees the row
        // of another.
        QTemporaryDir other;
        LocalDatabase db(other.filePath(QStringLiteral("cache.db")));
        Json record{{c.column, c.written}};
        // The method pointer tells which table is meant and so which helper completes the record.
        // The helpers set none of the columns under test, so the written value survives.
        if (c.call == &LocalDatabase::cacheTasks)
            record = task(QStringLiteral("r"), QStringLiteral("u1"), record);
        else if (c.call == &LocalDatabase::cachePersons)
            record = person(QStringLiteral("r"), QStringLiteral("u1"), record);
        else
            record = transaction(QStringLiteral("r"), QStringLiteral("u1"), record);
        (db.*c.call)({record});

        const QList<QJsonObject> rows = c.read(db);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value(QString::fromLatin1(c.column)), c.readBack);

        SqliteConnection connection;
        // LocalDatabase is still open here; the second connection sees the row because the write
        // has been committed.
        connection.open(db.path());
        // Column and table names cannot be bound, so they are put into the text; they come from
        // the case table above.
        SqliteStatement stored =
            connection.prepare(QStringLiteral("SELECT %1 FROM %2")
                                   .arg(QString::fromLatin1(c.column),
                                        c.call == &LocalDatabase::cacheTasks         ? QStringLiteral("tasks")
                                            : c.call == &LocalDatabase::cachePersons ? QStringLiteral("persons")
                                                                                     : QStringLiteral("transactions")));
        ASSERT_TRUE(stored.step());
        EXPECT_EQ(stored.columnValue(0), c.stored);
    }
}

// NullColumns::Dropped must change nothing except leaving out null columns. The full read serves
// as the reference for the shorter one.
TEST_F(LocalDatabaseTest, TasksReadForTheStoreHoldTheValuesOfTheWholeRowWithoutItsNulls)
{
    LocalDatabase db(dbPath());
    const QJsonValue null(QJsonValue::Null);
    // Chosen for the ways a value can be null or look like it: columns never set, an explicit
    // null, text that does not parse, and empty text in a JSON column. "notes" is empty text in a
    // plain column, which is a value and has to stay.
    db.cacheTasks({
        task(QStringLiteral("plain"), QStringLiteral("u1")),
        task(QStringLiteral("full"), QStringLiteral("u1"),
             Json{{"person_ids", QJsonArray{"p1", "p2"}},
                  {"reminder", Json{{"minutes_before", 30}}},
                  {"budget_amount", 12.5},
                  {"is_all_day", true},
                  {"is_recurring", 0},
                  {"notes", ""},
                  {"description", null},
                  {"end_date", "2024-05-01"}}),
        task(QStringLiteral("bad"), QStringLiteral("u1"), Json{{"person_ids", "p1,p2"}, {"reminder", "not json"}}),
        task(QStringLiteral("empty"), QStringLiteral("u1"), Json{{"person_ids", ""}, {"reminder", ""}}),
    });
    // Adds a row that was changed after it was cached, so the comparison also covers the status
    // and flag written by a local update.
    db.updateRecordLocally(QStringLiteral("tasks"), QStringLiteral("plain"), Json{{"status", "completed"}});

    const QList<QJsonObject> whole = db.getCachedTasks(QStringLiteral("u1"));
    const QList<QJsonObject> lean = db.getCachedTasks(QStringLiteral("u1"), LocalDatabase::NullColumns::Dropped);
    // Same rows in the same order, which the comparison by index below relies on.
    ASSERT_EQ(ids(lean), ids(whole));
    ASSERT_EQ(whole.size(), 4);
    for (qsizetype r = 0; r < whole.size(); ++r) {
        SCOPED_TRACE(ids(whole).at(r).toStdString());
        QJsonObject valued;
        // Filters the decoded values, so a column such as person_ids with "p1,p2", which reads as
        // null, must be absent from the shorter row even though the table holds text.
        for (auto it = whole[r].begin(); it != whole[r].end(); ++it) {
            if (!it.value().isNull())
                valued.insert(it.key(), it.value());
        }
        // Makes sure the full row had at least one null; without that the next comparison would
        // say nothing about dropping them.
        EXPECT_LT(valued.size(), whole[r].size());
        EXPECT_EQ(lean[r], valued);
    }
}

// --- Sync flags -----------------------------------------------------------

TEST_F(LocalDatabaseTest, DeleteFlagHidesRowButKeepsItPending)
{
    LocalDatabase db(dbPath());
    // t1 is to be deleted, t2 merely flagged, and t3 belongs to another user.
    db.cacheTasks({task(QStringLiteral("t1"), QStringLiteral("u1")), task(QStringLiteral("t2"), QStringLiteral("u1")),
                   task(QStringLiteral("t3"), QStringLiteral("u2"))});
    db.markRecordSyncNeeded(QStringLiteral("tasks"), QStringLiteral("t1"), QStringLiteral("delete"));
    db.markRecordSyncNeeded(QStringLiteral("tasks"), QStringLiteral("t2"));
    db.markRecordSyncNeeded(QStringLiteral("tasks"), QStringLiteral("t3"));
    // Marking an id that is not in the table neither throws nor creates a row, as the lookup of
    // "missing" further down confirms.
    db.markRecordSyncNeeded(QStringLiteral("tasks"), QStringLiteral("missing"));

    EXPECT_EQ(ids(db.getCachedTasks(QStringLiteral("u1"))), QStringList{"t2"});
    const QList<QJsonObject> pending = db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks"));
    // The pending list includes the inactive t1, which the normal read hides; the deletion could
    // not be sent to the server otherwise.
    EXPECT_EQ(ids(pending), (QStringList{"t1", "t2"}));
    EXPECT_EQ(pending[0].value(QStringLiteral("is_active")), QJsonValue(qint64(0)));
    EXPECT_EQ(pending[1].value(QStringLiteral("is_active")), QJsonValue(qint64(1)));
    // This set covers all users, hence t3, whereas getPendingSync() is limited to the given one.
    EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("tasks")), (QSet<QString>{"t1", "t2", "t3"}));
    EXPECT_TRUE(rawRow(QStringLiteral("tasks"), QStringLiteral("missing")).isEmpty());

    // Clearing t2 takes it off the pending list and leaves t1 waiting.
    db.clearRecordUpdated(QStringLiteral("tasks"), QStringLiteral("t2"));
    EXPECT_EQ(ids(db.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks"))), QStringList{"t1"});
}

TEST_F(LocalDatabaseTest, FlagsWriteLocalTimeStamps)
{
    LocalDatabase db(dbPath());
    // Starts with an old UTC stamp, so a stamp that was not rewritten fails both the format and
    // the range check.
    db.cacheTasks({task(QStringLiteral("t1"), QStringLiteral("u1"), Json{{"updated_at", "2020-01-01T00:00:00Z"}})});
    // One millisecond early, so a stamp taken within the same millisecond still counts as not
    // earlier.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    db.markRecordSyncNeeded(QStringLiteral("tasks"), QStringLiteral("t1"));
    const QString stamp =
        rawRow(QStringLiteral("tasks"), QStringLiteral("t1")).value(QStringLiteral("updated_at")).toString();

    // Milliseconds are required, and neither a Z nor an offset is allowed at the end.
    static const QRegularExpression format(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));
    EXPECT_TRUE(format.match(stamp).hasMatch()) << stamp.toStdString();
    const QDateTime written = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    // Text without a zone is parsed as local time, so the stamp can be compared with the local
    // clock.
    EXPECT_EQ(written.timeSpec(), Qt::LocalTime);
    EXPECT_GE(written, before);
    EXPECT_LE(written, QDateTime::currentDateTime().addSecs(1));
}

// A local update merges: the named columns change, the others keep their values, and the row is
// flagged whatever the caller says about the flag.
TEST_F(LocalDatabaseTest, UpdateRecordLocallyWritesKnownFieldsAsJsonAndFlags)
{
    LocalDatabase db(dbPath());
    db.cacheTasks(
        {task(QStringLiteral("t1"), QStringLiteral("u1"), Json{{"notes", "旧备注"}, {"updated_at", "2020-01-01"}})});
    // The last four keys must not have their literal effect: next_reminder_at has no column, while
    // locally_updated, updated_at and id are decided by the method and not by the passed fields.
    db.updateRecordLocally(QStringLiteral("tasks"), QStringLiteral("t1"),
                           Json{{"person_ids", QJsonArray{"p1", "p2"}},
                                {"reminder", Json{{"minutes_before", 15}}},
                                {"is_all_day", true},
                                {"notes", QJsonValue::Null},
                                {"next_reminder_at", "2024-01-01"},
                                {"locally_updated", 0},
                                {"updated_at", "2020-01-02"},
                                {"id", "other"}});

    const QJsonObject row = rawRow(QStringLiteral("tasks"), QStringLiteral("t1"));
    EXPECT_EQ(row.value(QStringLiteral("person_ids")), QJsonValue(QStringLiteral("[\"p1\",\"p2\"]")));
    EXPECT_EQ(row.value(QStringLiteral("reminder")), QJsonValue(QStringLiteral("{\"minutes_before\":15}")));
    EXPECT_EQ(row.value(QStringLiteral("is_all_day")), QJsonValue(qint64(1)));
    // An explicit null clears the old note, whereas a key that is not passed leaves its column
    // alone, as the title below shows.
    EXPECT_TRUE(row.value(QStringLiteral("notes")).isNull());
    // 0 was passed in, but 1 is stored; a caller cannot make a local change that is missing from
    // the next sync.
    EXPECT_EQ(row.value(QStringLiteral("locally_updated")), QJsonValue(qint64(1)));
    EXPECT_NE(row.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2020-01-02"));
    EXPECT_EQ(row.value(QStringLiteral("title")).toString(), QStringLiteral("写周报"));
    // The passed "id" does not rename the row, which is still found as t1.
    EXPECT_TRUE(rawRow(QStringLiteral("tasks"), QStringLiteral("other")).isEmpty());

    // value(0) gives an empty object when there is no row, so the checks fail normally instead of
    // reading past the end.
    const QJsonObject read = db.getCachedTasks(QStringLiteral("u1")).value(0);
    EXPECT_EQ(read.value(QStringLiteral("person_ids")), QJsonValue(QJsonArray{"p1", "p2"}));
    EXPECT_EQ(read.value(QStringLiteral("reminder")), QJsonValue(Json{{"minutes_before", 15}}));
}

TEST_F(LocalDatabaseTest, UpdateRecordLocallyInsertsMissingRow)
{
    LocalDatabase db(dbPath());
    // No row p9 exists, so the update turns into an insert, with the id taken from the argument
    // because the fields do not contain it.
    db.updateRecordLocally(QStringLiteral("persons"), QStringLiteral("p9"),
                           Json{{"user_id", "u1"}, {"name", "新朋友"}, {"is_active", 1}, {"tags", QJsonArray{"邻居"}}});
    const QList<QJsonObject> rows = db.getCachedPersons(QStringLiteral("u1"));
    ASSERT_EQ(ids(rows), QStringList{"p9"});
    EXPECT_EQ(rows[0].value(QStringLiteral("tags")), QJsonValue(QJsonArray{"邻居"}));
    // The inserted row is flagged too, so it will be found as a change to send.
    EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("persons")), QSet<QString>{"p9"});

    // An insert needs the NOT NULL user_id, which is missing here. The error must reach the
    // caller, and no partial row may remain.
    EXPECT_THROW(db.updateRecordLocally(QStringLiteral("persons"), QStringLiteral("p10"), Json{{"name", "无主"}}),
                 DatabaseError);
    EXPECT_TRUE(rawRow(QStringLiteral("persons"), QStringLiteral("p10")).isEmpty());
}

TEST_F(LocalDatabaseTest, UnknownTableIsRejected)
{
    LocalDatabase db(dbPath());
    db.cacheTasks({task(QStringLiteral("t1"), QStringLiteral("u1"))});
    // Starts with a real table name and goes on as SQL. Table names cannot be bound, so a method
    // has to look the name up among the known tables before using it in a statement.
    const QString bad = QStringLiteral("tasks SET is_active = 0; --");
    // Every method that takes a table name is called. The last call uses sync_log, which exists in
    // the file but is not a data table and is refused as well.
    const std::function<void()> calls[] = {
        [&] { db.markRecordSyncNeeded(bad, QStringLiteral("t1")); },
        [&] {
        db.updateRecordLocally(bad, QStringLiteral("t1"), Json{{"title", "x"}});
        },
        [&] { db.clearRecordUpdated(bad, QStringLiteral("t1")); },
        [&] { db.getPendingSync(QStringLiteral("u1"), bad); },
        [&] { db.getLocallyUpdatedIds(bad); },
        [&] { db.getLocallyUpdatedIds(QStringLiteral("sync_log")); },
    };
    for (const auto &call : calls)
        EXPECT_THROW(call(), DatabaseError);
    // Had the text been run as an UPDATE, t1 would now be inactive and missing from this read.
    EXPECT_EQ(ids(db.getCachedTasks(QStringLiteral("u1"))), QStringList{"t1"});
}

}  // namespace
