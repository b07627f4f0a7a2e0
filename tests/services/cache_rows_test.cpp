/*
 * Checks that the batch reader of CacheRows and its packed records give the same rows as reading
 * every column on its own. The fixture fills a one-table SQLite file, plainRows builds the
 * reference, and readRows and readPackedRows go through a RowReader for comparison with it. The
 * decode tests compare JSON columns decoded in packed records with the same columns decoded in
 * objects, first on rows in memory and then on rows read from a file. Nulls can be kept or
 * dropped, and both sides of a comparison must use the same choice.
 */
#include "services/cache_rows.h"
#include "services/cache_schema.h"
#include "services/sqlite_connection.h"
#include "services/sqlite_statement.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// Rows of a column `v` without a declared type, so that it holds texts and
// numbers side by side, as the cache may; `n` numbers them.
class CacheRowsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.open(dir.filePath(QStringLiteral("rows.db")));
        db.exec(QStringLiteral("CREATE TABLE t (n INTEGER, v)"));
    }

    void fill(int rows, const std::function<QJsonValue(int)> &valueOf)
    {
        // One transaction around all the rows; without it SQLite would commit each insert on its
        // own.
        SqliteConnection::Transaction transaction(db);
        SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO t (n, v) VALUES (?, ?)"));
        for (int i = 0; i < rows; ++i) {
            insert.bind(1, qint64(i));
            insert.bind(2, valueOf(i));
            insert.execute();
            // SQLite refuses new values on a statement that has been run until it is reset.
            insert.reset();
        }
        transaction.commit();
    }

    // Every row, each value made from its own column as it stands.
    QList<QJsonObject> plainRows(CacheRows::NullColumns nulls)
    {
        SqliteStatement select = db.prepare(QStringLiteral("SELECT * FROM t ORDER BY n"));
        QList<QJsonObject> rows;
        while (select.step()) {
            QJsonObject row;
            for (int c = 0; c < select.columnCount(); ++c) {
                // With nulls dropped the key is missing from the object altogether; with nulls
                // kept it is there and holds null.
                if (nulls == CacheRows::NullColumns::Kept || !select.columnIsNull(c))
                    row.insert(select.columnName(c), select.columnValue(c));
            }
            rows.append(row);
        }
        return rows;
    }

    // Every row through the reader, in batches of `batch`.
    QList<QJsonObject> readRows(CacheRows::NullColumns nulls, qsizetype batch)
    {
        SqliteStatement select = db.prepare(QStringLiteral("SELECT * FROM t ORDER BY n"));
        // One reader serves all the batches, so texts it remembers from one batch are still in
        // play in the next.
        CacheRows::RowReader reader(select, nulls);
        QList<QJsonObject> rows;
        while (!reader.done())
            rows.append(reader.next(batch));
        return rows;
    }

    // The same as packed records, each made into its object.
    QList<QJsonObject> readPackedRows(CacheRows::NullColumns nulls, qsizetype batch)
    {
        SqliteStatement select = db.prepare(QStringLiteral("SELECT * FROM t ORDER BY n"));
        CacheRows::RowReader reader(select, nulls);
        QList<QJsonObject> rows;
        while (!reader.done()) {
            for (const JsonModel &row : reader.nextPacked(batch)) {
                // Looks the value up in the packed record directly, and in a record made anew from
                // its object form, so that the lookup is checked and not only the conversion.
                EXPECT_EQ(row.value("v"), JsonModel(row.toJson()).value("v"));
                rows.append(row.toJson());
            }
        }
        return rows;
    }

    // The kind of each row's `v`: a whole number, a real one, a text, a null.
    static QList<int> kindsOf(const QList<QJsonObject> &rows)
    {
        // The type ids tell a whole number from a real one, and also a null from a missing key,
        // which gives an invalid variant.
        QList<int> kinds;
        for (const QJsonObject &row : rows)
            kinds.append(row.value(QStringLiteral("v")).toVariant().typeId());
        return kinds;
    }

    // Declared before the connection, so it is destroyed after it: the database closes before its
    // folder is removed.
    QTemporaryDir dir;
    SqliteConnection db;
};

// The name must be one of dataTables(): the entry found is returned without a check for the end.
const CacheSchema::Table &tableNamed(const char *name)
{
    const auto tables = CacheSchema::dataTables();
    return *std::find_if(tables.begin(), tables.end(), [name](const CacheSchema::Table &t) {
        return QLatin1StringView(t.name) == QLatin1StringView(name);
    });
}

// A text seen before in its column reads as it did then; every other value as it stands.
TEST_F(CacheRowsTest, RowsReadAsTheirColumnsHoldThemWhateverRepeats)
{
    // Sixty-four characters. The case that uses it alternates this text with one that has a single
    // character more, so the two differ only at their very end.
    const QString longText = QStringLiteral("一段很长的备注，").repeated(8);
    const struct {
        const char *name;
        std::function<QJsonValue(int)> value;
    } cases[] =
        {
            {"a few texts again and again", [](int i) { return QJsonValue(i % 3 ? "pending" : "completed"); }},
            {"more different texts than are shared",
             [](int i) { return QJsonValue(QStringLiteral("任务 %1").arg(i)); }},
            {"the same texts after many different ones",
             [](int i) {
        // 600 different texts and then five of them over and over: row 600 is "id-0" again and row
        // 603 is "id-3".
        return QJsonValue(i < 600 ? QStringLiteral("id-%1").arg(i) : QStringLiteral("id-%1").arg(i % 5));
             }},
            {"texts that differ in their last letter only",
             [](int i) { return QJsonValue(QStringLiteral("2026-01-0%1").arg(i % 9 + 1)); }},
            {"long texts again and again",
             [longText](int i) { return QJsonValue(i % 2 ? longText : longText + QStringLiteral("！")); }},
            {"texts beside the numbers they spell",
             [](int i) {
        // Rows 4 and 1 hold the number 1 and the text "1", rows 6 and 3 the number 0.5 and the
        // text "0.5". A reader that matched values by their spelling alone would mix them up.
        if (i % 4 == 0)
            return QJsonValue(qint64(i % 3));
        if (i % 4 == 1)
            return QJsonValue(QString::number(i % 3));
        return i % 4 == 2 ? QJsonValue(double(i % 3) + 0.5) : QJsonValue(QString::number(double(i % 3) + 0.5));
             }},
      {"empty texts beside blank ones", [](int i) { return QJsonValue(i % 2 ? "" : " "); }},
      {"nulls between texts", [](int i) { return i % 3 ? QJsonValue(QJsonValue::Null) : QJsonValue("x"); }},
      {"texts JSON writes escaped",
       [](int i) {
        // The NUL in the middle has more text after it, so a reader that stopped at the first NUL
        // would lose the number at the end.
        return QJsonValue(QStringLiteral("引号\"、反斜杠\\、换行\n、制表\t、") + QChar(0) + QChar(0x1f)
                          + QString::number(i % 5));
       }},
        {"whole numbers at their extremes",
         [](int i) {
        // Numbers this close to the limits of 64 bits do not survive a trip through a double,
        // which holds 53 bits exactly.
        if (i % 3 == 0)
            return QJsonValue(std::numeric_limits<qint64>::max() - i);
        return QJsonValue(i % 3 == 1 ? std::numeric_limits<qint64>::min() + i : qint64(i - 500));
         }},
        };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM t"));
        fill(1000, c.value);
        for (const CacheRows::NullColumns nulls : {CacheRows::NullColumns::Kept, CacheRows::NullColumns::Dropped}) {
            const QList<QJsonObject> expected = plainRows(nulls);
            ASSERT_EQ(expected.size(), 1000);
            EXPECT_EQ(readRows(nulls, 1000), expected);
            // Batches of 7 split the 1000 rows into 143, the last with 6, so repeated texts are
            // met across many batch borders; the line above reads everything in one.
            EXPECT_EQ(readRows(nulls, 7), expected);
            EXPECT_EQ(readPackedRows(nulls, 1000), expected);
            EXPECT_EQ(readPackedRows(nulls, 7), expected);
            // Equal numbers compare equal across kinds: the kinds are the same too.
            EXPECT_EQ(kindsOf(readPackedRows(nulls, 7)), kindsOf(expected));
        }
    }
}

// Text that is not UTF-8 reads as it does on its own, its bad bytes replaced.
TEST_F(CacheRowsTest, PackedTextThatIsNotUtf8ReadsAsOnItsOwn)
{
    // The casts mark raw bytes as text without checking them: a stray byte between two letters,
    // the first two bytes of a three-byte character, and an encoded surrogate, which UTF-8 does
    // not allow.
    db.exec(QStringLiteral("INSERT INTO t (n, v) VALUES (0, CAST(x'41ff42' AS TEXT)), (1, CAST(x'e4b8' AS TEXT)), "
                           "(2, CAST(x'eda080' AS TEXT)), (3, 'ok')"));
    const QList<QJsonObject> expected = plainRows(CacheRows::NullColumns::Kept);
    ASSERT_EQ(expected.size(), 4);
    // The literal is split because B is a hex digit and would otherwise be taken into the \xff
    // escape.
    EXPECT_EQ(expected[0].value(QStringLiteral("v")).toString(),
              QString::fromUtf8("A\xff"
                                "B"));
    EXPECT_EQ(readPackedRows(CacheRows::NullColumns::Kept, 1000), expected);
}

// What a JSON column may hold: good texts, bad ones, nulls and a number.
const QList<QJsonValue> &listColumnValues()
{
    static const QList<QJsonValue> values{
        QJsonValue(R"(["p1","p2"])"),
        QJsonValue(R"({"type":"time"})"),
        QJsonValue("7"),
        QJsonValue("not json"),
        QJsonValue(""),
        QJsonValue(QJsonValue::Null),
        QJsonValue(3),
    };
    return values;
}

// The tables with JSON columns, and those columns.
struct ListTable {
    const char *table;
    QStringList columns;
};
const QList<ListTable> &listTables()
{
    static const QList<ListTable> tables{
        {"tasks", {"person_ids", "reminder"}},
        {"persons", {"contacts", "tags"}},
        {"transactions", {"person_ids"}},
    };
    return tables;
}

// A JSON column decodes the same in a packed record as in an object: a good
// text to its value, a bad one to the table's fallback, a null as nulls go.
TEST(CacheRowsDecode, PackedRecordsDecodeAsObjects)
{
    const QList<QJsonValue> &values = listColumnValues();
    const QList<ListTable> &tables = listTables();
    for (const auto &table : tables) {
        for (const CacheRows::NullColumns nulls : {CacheRows::NullColumns::Kept, CacheRows::NullColumns::Dropped}) {
            QList<QJsonObject> objects;
            for (const QJsonValue &value : values) {
                // Every JSON column of the row gets the same value, so each value is tried in each
                // column of the table.
                QJsonObject row{{"id", "r"}};
                for (const QString &column : table.columns)
                    row.insert(column, value);
                objects.append(row);
            }
            // A row that has none of the JSON columns must come out the same in both forms as
            // well.
            objects.append(QJsonObject{{"id", "without the columns"}});
            // Packed here from the undecoded rows, since decodeListColumns changes the lists it is
            // given in place.
            JsonModel::Packer packer;
            QList<JsonModel> packed;
            for (const QJsonObject &row : std::as_const(objects))
                packed.append(packer.pack<JsonModel>(row));
            CacheRows::decodeListColumns(tableNamed(table.table), objects, nulls);
            CacheRows::decodeListColumns(tableNamed(table.table), packed, nulls);
            // The loop below indexes both lists with one counter, so unequal sizes have to stop
            // the test first.
            ASSERT_EQ(packed.size(), objects.size());
            for (qsizetype i = 0; i < objects.size(); ++i)
                EXPECT_EQ(packed[i].toJson(), objects[i]) << table.table << " " << i << " " << int(nulls);
        }
    }
}

}  // namespace

namespace {

// Packed rows read with their JSON columns decoded, against rows read as
// objects and decoded after: over many rows (neighbours share their lists of
// values), texts long and short, and a statement that lacks a JSON column.
TEST(CacheRowsDecode, PackedRowsReadDecodedAsObjectsDecodedAfter)
{
    const QList<QJsonValue> &values = listColumnValues();
    const QList<ListTable> &tables = listTables();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SqliteConnection db;
    db.open(dir.filePath(QStringLiteral("decode.db")));
    for (const auto &table : tables) {
        const QString name = QString::fromLatin1(table.table);
        // The JSON columns have no declared type, so the number 3 is stored as a number; a TEXT
        // column would turn it into the text "3".
        db.exec(QStringLiteral("CREATE TABLE %1 (n INTEGER, id TEXT, title TEXT, %2)")
                    .arg(name, table.columns.join(QStringLiteral(", "))));
        SqliteConnection::Transaction transaction(db);
        // One placeholder for each column: three fixed ones and one more for each JSON column, so
        // five for tasks and four for transactions.
        SqliteStatement insert = db.prepare(QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?%2)")
                                                .arg(name, QStringLiteral(", ?").repeated(table.columns.size())));
        for (int i = 0; i < 1500; ++i) {
            insert.bind(1, qint64(i));
            insert.bind(2, QJsonValue(QStringLiteral("r%1").arg(i)));
            // Every 97th title is 3000 characters long, which is 9000 bytes in UTF-8, among short
            // ones.
            const QString title = i % 97 == 0 ? QString(3000, QChar(0x4EFB)) : QStringLiteral("任务%1 title").arg(i);
            // Every 11th title is null, and that wins where both rules meet, as in row 0; the
            // first long title is in row 97.
            insert.bind(3, i % 11 == 0 ? QJsonValue() : QJsonValue(title));
            // Shifting by the column makes the JSON columns of one row differ: in row 0 of tasks,
            // person_ids gets the first value and reminder the second.
            for (int c = 0; c < int(table.columns.size()); ++c)
                insert.bind(4 + c, values[(i + c) % values.size()]);
            insert.execute();
            insert.reset();
        }
        transaction.commit();
        const CacheSchema::Table &schema = tableNamed(table.table);
        // The second selection names only the first JSON column, so for tasks and persons the
        // schema lists a column that the statement does not return.
        for (const QString &columns : {QStringLiteral("*"), QStringLiteral("n, id, title, ") + table.columns.first()}) {
            const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY n").arg(columns, name);
            for (const CacheRows::NullColumns nulls : {CacheRows::NullColumns::Kept, CacheRows::NullColumns::Dropped}) {
                // Each reader steps a statement of its own, so the two reads of the same query do
                // not disturb each other.
                SqliteStatement objectsRead = db.prepare(sql);
                CacheRows::RowReader objectReader(objectsRead, nulls);
                QList<QJsonObject> objects;
                while (!objectReader.done())
                    objects.append(objectReader.next(100));
                CacheRows::decodeListColumns(schema, objects, nulls);
                SqliteStatement packedRead = db.prepare(sql);
                CacheRows::RowReader packedReader(packedRead, nulls);
                QList<JsonModel> packed;
                // With the schema passed in, the JSON columns are decoded during the read. The
                // 1500 rows come as 700, 700 and 100 here, against batches of 100 above, so the
                // batch borders differ between the two sides.
                while (!packedReader.done())
                    packed.append(packedReader.nextPacked(700, &schema));
                ASSERT_EQ(packed.size(), objects.size()) << table.table;
                for (qsizetype i = 0; i < objects.size(); ++i) {
                    ASSERT_EQ(packed[i].toJson(), objects[i])
                        << table.table << " " << columns.toStdString() << " " << i;
                    // Also compares the records themselves: one packed and decoded while reading
                    // must equal one made from the finished object.
                    ASSERT_EQ(packed[i], JsonModel(objects[i])) << table.table << " " << i;
                }
            }
        }
    }
}

}  // namespace
