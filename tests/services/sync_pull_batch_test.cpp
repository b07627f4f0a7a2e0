/*
 * Feeds raw pull replies to a SyncPullBatch and checks what each page reports, how many distinct
 * records the batch holds, and when they reach the table. Expected values are written by hand and
 * computed again by a plain Qt parse, so the two readings of a reply must agree. Later tests carry
 * one batch through several pages: repeated ids, a refused page, and finally the write, before
 * which the table must read as it did. The tests share a fixture that owns one cache database in a
 * temporary directory.
 */
#include "services/sync_pull_batch.h"

#include "services/local_database.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

namespace {

// What the parsed reply gives: the distinct texts of its records' ids (texts and
// numbers) and the smallest text of their "updated_at".
struct Parsed {
    int ids = 0;
    // Stays empty when no record has a stamp other than null, which is different from an empty
    // text.
    std::optional<QString> oldestStamp;
};

// A body Qt cannot parse gives no ids and no stamp rather than an error, so this serves as a
// reference for well-formed replies alone.
Parsed parsedByQt(const QByteArray &body)
{
    Parsed out;
    QSet<QString> seen;
    for (const QJsonValue &element : QJsonDocument::fromJson(body).object().value("records").toArray()) {
        const QJsonObject record = element.toObject();
        const QJsonValue id = record.value("id");
        // A record whose id is null, a flag, a list or a map is not counted, yet its stamp below
        // still is.
        if (element.isObject() && (id.isString() || id.isDouble()))
            seen.insert(jStr(id));
        const QJsonValue stamp = record.value("updated_at");
        // Stamps are compared as texts, not as numbers: of 5 and "10" the smaller is "10", because
        // '1' sorts before '5'.
        if (element.isObject() && !stamp.isNull() && !stamp.isUndefined()
            && (!out.oldestStamp || jStr(stamp) < *out.oldestStamp))
            out.oldestStamp = jStr(stamp);
    }
    out.ids = int(seen.size());
    return out;
}

// A cache for the batches to set their records aside in.
class SyncPullBatchTest : public testing::Test {
protected:
    // Declared before db, so the database is closed before its directory is removed.
    QTemporaryDir dir;
    LocalDatabase db{dir.filePath("cache.db")};
};

}  // namespace

TEST_F(SyncPullBatchTest, APageTellsThePagingLoopWhatItsParsedReplyWould)
{
    // Whole numbers keep their exact value: 9007199254740993 and 9007199254740992 are two ids
    // although a double cannot tell them apart. 12345678901234567890 is too big for 64 signed bits
    // and falls on the same double as 1.2345678901234567e19, so the four big numbers make three
    // ids.
    const struct {
        const char *name;
        QByteArray body;
        bool hasRecords;
        bool hasMore;
        std::optional<QString> oldestStamp;
        int ids;
    } cases[] = {
        {"two records", R"({"records":[{"id":"a","updated_at":"2"},{"id":"b","updated_at":"1"}],"has_more":true})",
         true, true, "1", 2},
        {"has_more a text", R"({"records":[{"id":"a"}],"has_more":"true"})", true, false, std::nullopt, 1},
        {"has_more a number", R"({"records":[{"id":"a"}],"has_more":1})", true, false, std::nullopt, 1},
        {"has_more repeated", R"({"has_more":true,"records":[{"id":"a"}],"has_more":false})", true, false, std::nullopt,
         1},
        {"escaped keys", R"({"rec\u006frds":[{"\u0069d":"a","updated_\u0061t":"3"}],"has_\u006dore":true})", true, true,
         "3", 1},
        {"no records", R"({"has_more":true})", false, true, std::nullopt, 0},
        {"null records", R"({"records":null,"has_more":true})", false, true, std::nullopt, 0},
        {"empty records", R"({"records":[],"has_more":true})", false, true, std::nullopt, 0},
        {"records repeated", R"({"records":[{"id":"a"}],"records":[]})", false, false, std::nullopt, 0},
        {"stamps of other kinds", R"({"records":[{"id":"a","updated_at":5},{"id":"b","updated_at":"10"},
             {"id":"c","updated_at":true},{"id":"d","updated_at":[1,{"b":1,"a":2}]},{"id":"e","updated_at":null}]})",
         true, false, "10", 5},
        {"stamps of records without ids", R"({"records":[{"updated_at":"0"},{"id":null,"updated_at":"00"},3]})", true,
         false, "0", 0},
        {"one id in many forms", R"({"records":[{"id":7},{"id":"7"},{"id":7.0},{"id":7e0},{"id":"\u0037"},
             {"id":70e-1}]})",
         true, false, std::nullopt, 1},
        {"ids differ in case", R"({"records":[{"id":"a"},{"id":"A"},{"id":""}]})", true, false, std::nullopt, 3},
        {"ids that are neither texts nor numbers", R"({"records":[{"id":true},{"id":[1]},{"id":{}},{"id":null},{}]})",
         true, false, std::nullopt, 0},
        {"the last id counts", R"({"records":[{"id":"a","id":null},{"id":null,"id":"b"}]})", true, false, std::nullopt,
         1},
        {"unpaired surrogates", R"({"records":[{"id":"\ud800"},{"id":"\ud801"},{"id":"\ud800"},{"id":"\ufffd"}]})",
         true, false, std::nullopt, parsedByQt(R"({"records":[{"id":"\ud800"},{"id":"\ud801"},{"id":"\ufffd"}]})").ids},
        {"big numbers", R"({"records":[{"id":12345678901234567890},{"id":1.2345678901234567e19},
             {"id":9007199254740993},{"id":9007199254740992}]})",
         true, false, std::nullopt, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A batch remembers the ids it has seen, so each case needs its own; otherwise the "a" of
        // one case would be missing from the count of the next.
        SyncPullBatch batch(db, "tasks");
        const SyncPullBatch::Page page = batch.add(c.body);
        EXPECT_EQ(page.hasRecords, c.hasRecords);
        EXPECT_EQ(page.hasMore, c.hasMore);
        EXPECT_EQ(page.oldestStamp, c.oldestStamp);
        EXPECT_EQ(batch.size(), c.ids);
        // The same as Qt's parse of the reply gives.
        const Parsed parsed = parsedByQt(c.body);
        EXPECT_EQ(batch.size(), parsed.ids);
        EXPECT_EQ(page.oldestStamp, parsed.oldestStamp);
    }
}

// Ids match across pages by their text: the number 1 of the first page makes the text "1" of the
// second a repeat, so that page adds just b.
TEST_F(SyncPullBatchTest, AnIdSeenOnAnEarlierPageIsNotKeptAgain)
{
    SyncPullBatch batch(db, "tasks");
    batch.add(R"({"records":[{"id":"a"},{"id":1}]})");
    EXPECT_EQ(batch.size(), 2);
    batch.add(R"({"records":[{"id":"1"},{"id":"b"},{"id":"a"}]})");
    EXPECT_EQ(batch.size(), 3);
    batch.add(R"({"records":[{"id":"b"}]})");
    EXPECT_EQ(batch.size(), 3);
}

TEST_F(SyncPullBatchTest, ABadReplyThrowsAndAddsNothing)
{
    // The last three bodies break after a complete record z, so a reader that keeps records as it
    // goes has to take z back when the fault appears.
    const QByteArray bad[] = {
        "not json",
        "",
        "[]",
        R"("records")",
        R"({"records":{}})",
        R"({"records":"x"})",
        R"({"records":[{"id":"z"},]})",
        R"({"records":[{"id":"z"}]} x)",
        R"({"records":[{"id":"z"}],"has_more":tru})",
    };
    for (const QByteArray &body : bad) {
        SCOPED_TRACE(body.toStdString());
        SyncPullBatch batch(db, "tasks");
        // Gives the batch a good page first, so the count of 1 after the throw shows that earlier
        // pages survive a bad one.
        batch.add(R"({"records":[{"id":"a"}]})");
        EXPECT_THROW(batch.add(body), FormatError);
        EXPECT_EQ(batch.size(), 1);
        // The id of the bad page was not taken for seen.
        batch.add(R"({"records":[{"id":"z"}]})");
        EXPECT_EQ(batch.size(), 2);
    }
}

TEST_F(SyncPullBatchTest, TheTableTakesThePagesOnlyWhenTheBatchIsWritten)
{
    db.cacheTasks({QJsonObject{{"id", "t0"}, {"user_id", "u1"}, {"title", "旧"}, {"is_active", 1}}});
    const QByteArray first = R"({"records":[{"id":"t0","user_id":"u1","title":"新","is_active":1},
        {"id":"t1","user_id":"u1","title":"甲","is_active":1}],"has_more":true})";
    // The second t1 has nothing but its id. The first one is kept, so its title 甲 is still there
    // after the write.
    const QByteArray second = R"({"records":[{"id":"t2","user_id":"u1","title":"乙","is_active":1},{"id":"t1"}]})";
    const auto titles = [&] {
        QStringList out;
        for (const QJsonObject &row : db.getCachedTasks("u1"))
            out.append(row.value("title").toString());
        // Sorted by code unit, which puts 乙 before 新 before 甲, so the checks do not depend on the
        // order the cache returns.
        out.sort();
        return out;
    };
    {
        SyncPullBatch batch(db, "tasks");
        batch.add(first);
        batch.add(second);
        EXPECT_EQ(batch.size(), 3);
        EXPECT_EQ(batch.pages(), 2);
        // Counts the whole bodies as received, including the repeated t1 that was not kept.
        EXPECT_EQ(batch.bytes(), first.size() + second.size());
        EXPECT_EQ(titles(), QStringList{"旧"});
    }
    // Dropped unwritten.
    EXPECT_EQ(titles(), QStringList{"旧"});

    // The same pages go into a new batch on the same database, so nothing set aside by the dropped
    // batch may make them count as seen.
    SyncPullBatch batch(db, "tasks");
    batch.add(first);
    batch.add(second);
    batch.write();
    EXPECT_EQ(titles(), (QStringList{"乙", "新", "甲"}));
}
