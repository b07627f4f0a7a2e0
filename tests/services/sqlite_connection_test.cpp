/*
 * Checks a SQLite connection wrapper against a real database file: how JSON values are stored by
 * kind, how errors reach the caller, when a transaction takes effect and what a closed connection
 * does. The fixture opens a new file in a temporary directory and creates one table in it. The
 * tests write and read through prepared statements on that one connection.
 */
#include "services/sqlite_connection.h"
#include "utils/json/exceptions.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

class SqliteConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath(QStringLiteral("test.db")));
        // Column v has no declared type, so SQLite keeps a value in the storage class it was bound
        // with instead of converting it. The default on label lets inserts that name only v
        // succeed.
        db.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v, label TEXT NOT NULL DEFAULT '')"));
    }

    QJsonValue roundTrip(const QJsonValue &value)
    {
        SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO t (v) VALUES (?)"));
        insert.bind(1, value);
        insert.execute();
        // k is an alias of the rowid, so this finds the row just inserted even when earlier cases
        // left rows behind.
        SqliteStatement read = db.prepare(QStringLiteral("SELECT v FROM t WHERE k = last_insert_rowid()"));
        EXPECT_TRUE(read.step());
        return read.columnValue(0);
    }

    int rowCount()
    {
        SqliteStatement count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM t"));
        count.step();
        return int(count.columnInt(0));
    }

    QTemporaryDir dir;
    SqliteConnection db;
};

TEST_F(SqliteConnectionTest, JsonValuesBindByKind)
{
    struct Case {
        QJsonValue in;
        QJsonValue out;
    };
    // SQLite has no boolean, array or object storage, so true returns as the integer 1 and
    // containers return as compact JSON text. An empty string must stay text and not turn into
    // null.
    const Case cases[] = {
        {QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Null)},
        {QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null)},
        {true, qint64(1)},
        {false, qint64(0)},
        {42, qint64(42)},
        {QJsonValue(qint64(9007199254740993LL)), QJsonValue(qint64(9007199254740993LL))},  // beyond double precision
        {2.5, 2.5},
        {QStringLiteral("人脉 ✓"), QStringLiteral("人脉 ✓")},
        {QString(), QString()},
        {QJsonArray{1, QStringLiteral("a")}, QStringLiteral("[1,\"a\"]")},
        {QJsonObject{{QStringLiteral("k"), true}}, QStringLiteral("{\"k\":true}")},
    };
    for (const Case &c : cases) {
        const QJsonValue stored = roundTrip(c.in);
        EXPECT_EQ(stored, c.out) << "type " << int(c.in.type());
        EXPECT_EQ(stored.type(), c.out.type());
    }
}

TEST_F(SqliteConnectionTest, FailuresCarrySqliteMessage)
{
    try {
        db.prepare(QStringLiteral("SELEC 1"));
        FAIL() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("syntax error"))) << error.what();
    }
    SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO t (label) VALUES (?)"));
    // The default of label applies only when an insert omits the column, so an explicit null still
    // breaks the constraint.
    insert.bindNull(1);
    try {
        insert.execute();
        FAIL() << "no error";
    } catch (const DatabaseError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("NOT NULL constraint failed: t.label"))) << error.what();
    }
    // The failed statement is usable again after a rebind.
    insert.bind(1, QStringLiteral("ok"));
    EXPECT_NO_THROW(insert.execute());
}

TEST_F(SqliteConnectionTest, TransactionRollsBackUnlessCommitted)
{
    {
        // Leaving the block without commit() must undo the insert, hence the count of 0 below.
        SqliteConnection::Transaction transaction(db);
        db.exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    }
    EXPECT_EQ(rowCount(), 0);
    {
        SqliteConnection::Transaction transaction(db, SqliteConnection::TransactionMode::Exclusive);
        db.exec(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
        transaction.commit();
    }
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(SqliteConnectionTest, UserVersionAndClosedUse)
{
    EXPECT_EQ(db.userVersion(), 0);
    db.setUserVersion(14);
    EXPECT_EQ(db.userVersion(), 14);
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_THROW(db.exec(QStringLiteral("SELECT 1")), DatabaseError);
}

}  // namespace
