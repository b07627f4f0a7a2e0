/*
 * Checks the paged way of filling a table: beginPagedRecords opens a batch, addPagedRecords takes
 * a JSON array for each page with the positions to pass over, and writePagedRecords stores the
 * pages together. The result must equal the same records cached as parsed objects, and one bad
 * page must keep the earlier good one from being stored as well. After a FormatError the batch is
 * given up with dropPagedRecords, while after a refusal by SQLite the next batch begins without
 * it. A row changed locally while pages arrive keeps its local text.
 */
#include "models/record_text.h"
#include "services/local_database.h"
#include "services/sqlite_connection.h"
#include "utils/json/exceptions.h"

#include "support/table_dump.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

#include <vector>

namespace {

QJsonObject object(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

const QByteArray p1 = R"({"id":"p1","user_id":"u1","name":"甲","category":"VIP","tags":["x"],"is_active":1})";
const QByteArray p2 = R"({"id":"p2","user_id":"u1","name":"乙\n","contacts":{"type":"qq"},"is_active":1})";
const QByteArray p3 = R"({"id":"p3","user_id":"u1","name":"丙","category":"Friend","is_active":1})";

}  // namespace

TEST(LocalDatabasePagesTest, PagesAreWrittenAsOneBatchPassingOverTheSkippedElements)
{
    QTemporaryDir dir;
    // By position, 0 is p1, 1 a number, 2 a text, 3 an empty map, 4 a second p1 with a null name
    // and 5 is p2; firstSkipped names 1 to 4, so p1 and p2 remain. Positions start again at 0 for
    // the second page, whose repeated p2 is passed over and so cannot replace the first.
    const QByteArray first = "[" + p1 + ",1,\"x\",{},{\"id\":\"p1\",\"name\":null}," + p2 + "]";
    const QByteArray second = "[{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"重复\"}," + p3 + "]";
    const std::vector<qsizetype> firstSkipped{1, 2, 3, 4};
    const std::vector<qsizetype> secondSkipped{0};
    {
        LocalDatabase db(dir.filePath("pages.db"));
        db.beginPagedRecords(QStringLiteral("persons"));
        db.addPagedRecords(QStringLiteral("persons"), {first, firstSkipped}, enumFieldKeys());
        db.addPagedRecords(QStringLiteral("persons"), {second, secondSkipped}, enumFieldKeys());
        db.writePagedRecords(QStringLiteral("persons"));
    }
    {
        LocalDatabase db(dir.filePath("records.db"));
        db.cachePersons(
            {normalizeEnumFields(object(p1)), normalizeEnumFields(object(p2)), normalizeEnumFields(object(p3))});
    }
    const QStringList stored = test::dumpTable(dir.filePath("pages.db"), "persons");
    EXPECT_EQ(stored.size(), 3);
    // Shows that lower-casing took place, as two dumps that both kept VIP would also be equal.
    EXPECT_TRUE(stored[0].contains("'vip'"));
    EXPECT_EQ(stored, test::dumpTable(dir.filePath("records.db"), "persons"));
}

TEST(LocalDatabasePagesTest, ABadPageWritesNoneOfThePages)
{
    const QByteArray good = "[" + p1 + "]";
    // Passing over an element does not excuse its syntax: the one at position 1 is skipped, yet
    // its \x is no JSON escape and the page must fail.
    const struct {
        const char *name;
        QByteArray text;
        std::vector<qsizetype> skipped;
        bool format;  // FormatError, else DatabaseError
    } cases[] = {
        {"not JSON", "[" + p2 + ",", {}, true},
        {"not an array", p2, {}, true},
        {"a bad skipped element", "[" + p2 + ",{\"id\":\"p9\",\"name\":\"\\x\"}]", {1}, true},
        {"a record without an id", "[" + p2 + ",{\"name\":\"x\"}]", {}, true},
        {"text after the array", "[" + p2 + "] ]", {}, true},
        {"refused by SQLite", "[" + p2 + ",{\"id\":\"p9\",\"user_id\":\"u1\"}]", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("cache.db");
        LocalDatabase db(path);
        db.cachePersons({QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "旧"}}});
        const QStringList before = test::dumpTable(path, "persons");
        try {
            db.beginPagedRecords(QStringLiteral("persons"));
            db.addPagedRecords(QStringLiteral("persons"), {good, {}});
            db.addPagedRecords(QStringLiteral("persons"), {c.text, c.skipped});
            db.writePagedRecords(QStringLiteral("persons"));
            ADD_FAILURE() << "no error";
        } catch (const FormatError &error) {
            EXPECT_TRUE(c.format) << error.what();
            EXPECT_TRUE(error.message().startsWith("persons record ")) << error.what();
            db.dropPagedRecords(QStringLiteral("persons"));
        } catch (const DatabaseError &error) {
            EXPECT_FALSE(c.format) << error.what();
        }
        EXPECT_EQ(test::dumpTable(path, "persons"), before);
        // Nothing is left open, bound or set aside: the next batch goes through alone.
        db.beginPagedRecords(QStringLiteral("persons"));
        db.addPagedRecords(QStringLiteral("persons"), {good, {}});
        db.writePagedRecords(QStringLiteral("persons"));
        // p2 stood in the failed page, so a count of 1 shows that none of it was carried over.
        EXPECT_EQ(db.getCachedPersons(QStringLiteral("u1")).size(), 1);
        EXPECT_EQ(db.getCachedPersons(QStringLiteral("u1")).value(0).value("name").toString(), QStringLiteral("甲"));
    }
}

TEST(LocalDatabasePagesTest, ARowFlaggedWhileThePagesComeInIsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cache.db");
    LocalDatabase db(path);
    db.cachePersons({QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "旧"}, {"is_active", 1}}});
    db.beginPagedRecords(QStringLiteral("persons"));
    db.addPagedRecords(QStringLiteral("persons"), {"[" + p1 + "," + p2 + "]", {}});
    // The page with p1 has been added by now, so the change must be noticed when the batch is
    // written, not when a page is added; otherwise the 甲 of the page would replace 本地.
    db.updateRecordLocally(QStringLiteral("persons"), QStringLiteral("p1"), {{"name", "本地"}});
    db.addPagedRecords(QStringLiteral("persons"), {"[" + p3 + "]", {}});
    db.writePagedRecords(QStringLiteral("persons"));

    QStringList names;
    for (const QJsonObject &row : db.getCachedPersons(QStringLiteral("u1")))
        names.append(row.value("name").toString());
    EXPECT_EQ(names, (QStringList{"本地", "乙\n", "丙"}));
    EXPECT_EQ(db.getLocallyUpdatedIds(QStringLiteral("persons")), QSet<QString>{"p1"});
}
