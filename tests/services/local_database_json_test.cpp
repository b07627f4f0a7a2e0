/*
 * Stores the same JSON twice in separate database files, once as raw text through cacheJsonRecords
 * and once as records parsed by Qt through the cache call for that table, and expects equal dumps
 * of the table. Qt's parser is thus the yardstick for the text path, while some values are also
 * read back through the getters, so that two equal mistakes do not pass. Bad input is tried on a
 * database that already holds a row: the call has to throw, leave the dump unchanged and still
 * accept a good batch afterwards. Big whole numbers are checked as a caller sees them, on both
 * paths.
 */
#include "models/record_text.h"
#include "services/local_database.h"
#include "services/sqlite_connection.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include "support/table_dump.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

using CacheCall = void (LocalDatabase::*)(const QList<QJsonObject> &);

QStringList dump(const QString &path, const QString &table)
{
    return test::dumpTable(path, table);
}

// The records as the parsed calls take them, normalised when the text path lower-cases.
QList<QJsonObject> parsed(const QByteArray &text, bool normalise)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A parse error is recorded without stopping: GoogleTest's ASSERT macros return without a
    // value and so cannot stand in a function that returns a list. After such an error the
    // document is null, its array is empty and the loop adds nothing.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    QList<QJsonObject> records;
    for (const QJsonValue &value : document.array())
        records.append(normalise ? normalizeEnumFields(value.toObject()) : value.toObject());
    return records;
}

// One JSON text together with the two ways to store it. The text path takes the table by name,
// whereas call points to a member that writes one table, so table and call have to be changed
// together, or the second dump reads a table that call did not write.
struct Shape {
    const char *name;
    const char *table;
    CacheCall call;
    QByteArray text;
    bool lowerCase = false;  // the enum-like keys, as the money list does
};

// A record text is stored byte for byte as the same record parsed by Qt is.
TEST(LocalDatabaseJsonTest, TextIsStoredAsTheParsedRecords)
{
    const auto persons = &LocalDatabase::cachePersons;
    // Rows in a shape build on the rows before them, so their order matters: where p1 has the key
    // name, p2 has names and p3 has nam at the same place, which match it only in part. Lengths
    // matter as well: in the sixteen-byte shape the name has fifteen plain characters before an
    // escaped quote, so the backslash is byte 16 and the quote byte 17, and in company the two
    // bytes of é are 15 and 16. Adding or removing one character moves them off the block edge.
    const Shape shapes[] = {
        {"plain row with lists and an unknown key", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"张三","tags":["同事","羽毛球"],
             "contacts":[{"type":"wechat","value":"wx1"}],"relation_count":3,"is_active":true,
             "value_score":7,"company":null,"created_at":"2024-03-05T10:11:12.345678"}])"},
        {"escapes in texts and lists", "persons", persons,
         R"([{"id":"p\u0031","user_id":"u1","name":"\"q\" \\ \/ \b\f\n\r\t \u0041\u00e9\ud83d\ude00 \u0000 end",
             "tags":["\"q\"\\\/\b\f\n\r\t\u0001\u001f\u007f\u00e9\ud83d\ude00\u0000"]}])"},
        {"escapes and UTF-8 after long ASCII runs", "persons", persons,
         "[{\"id\":\"p1\",\"user_id\":\"u1\",\"name\":\"abcdefghijklmnop\\\"qrstuvwxyz0123456789\\\\\","
         "\"company\":\"abcdefghijkl\xe6\x97\xa5mnopqrstuvwx\\u00e9yz\",\"tags\":[\"abcdefghijklmnopqrst\\n\"]}]"},
        {"escapes and UTF-8 on both sides of sixteen-byte blocks", "persons", persons,
         "[{\"id\":\"p1\",\"user_id\":\"u1\",\"name\":\"0123456789abcde\\\"0123456789abcdef\\n\","
         "\"company\":\"0123456789abcd\xc3\xa9x0123456789ABCDEFGHIJ\xe6\x97\xa5\","
         "\"title\":\"0123456789abcdefghijklmnopqrstu\\u00e9\",\"notes\":\"\\ud83d\\ude00 0123456789abcdefghij\","
         "\"tags\":[\"0123456789abcdefghijklmnopqrstuvwxyz\",\"0123456789abcdef\\\\\"]}]"},
        {"unpaired surrogates", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"a\ud800b\udc00c\ud83d","tags":["\ud800","x\udfff\ud800"]}])"},
        {"raw unicode", "persons", persons,
         "[{\"id\":\"p1\",\"user_id\":\"u1\",\"name\":\"\xe6\x97\xa5\xf0\x9f\x98\x80\xef\xbc\xa1\xed\x9f\xbf\","
         "\"tags\":[\"\xe6\x97\xa5\",{\"\xf0\x9f\x98\x80\":1,\"\xef\xbc\xa1\":2,\"\xc3\xa9\":3,\"B\":4,\"a\":5}]}]"},
        {"nested lists and maps", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"n",
             "contacts":[{"value":"x","type":"qq","extra":[1,[2,{"b":1,"a":[true,false,null]}],[],{}]}],
             "tags":[[],{},[[[]]]],"category":{"z":{"y":1,"x":2},"a":[]}}])"},
        {"numbers", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"n","value_score":5,"tags":[-0,-0.0,3.0,1e20,12345678901234567890,
             9007199254740993,1E2,0.1,-1.5e-7,2.5E+3,-123456789012345678,-9223372036854775808.0,
             -9.223372036854775808e18,1.005,2.675,1e21,-1e21,1.7976931348623157e308,5e-324,[1.005,[null,2.675]]]},
            {"id":"p2","user_id":"u1","name":"n","value_score":5.0},
            {"id":"p3","user_id":"u1","name":"n","value_score":-0.0},
            {"id":"p4","user_id":"u1","name":"n","value_score":1.5},
            {"id":"p5","user_id":"u1","name":"n","value_score":1e20},
            {"id":"p6","user_id":"u1","name":"n","value_score":12345678901234567890},
            {"id":"p7","user_id":"u1","name":"n","value_score":9007199254740993},
            {"id":"p8","user_id":"u1","name":"n","value_score":-9223372036854775808},
            {"id":"p9","user_id":"u1","name":"n","value_score":9223372036854775808.0},
            {"id":7,"user_id":"u1","name":"n","value_score":1E2},
            {"id":"p10","user_id":"u1","name":"n","value_score":1.005,"contacts":[{"value":2.675,"type":1e21}]},
            {"id":"p11","user_id":"u1","name":"n","value_score":2.675},
            {"id":"p12","user_id":"u1","name":"n","value_score":1e21,"tags":[null,[],[null]]}])"},
        {"list columns given one value", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"n","contacts":true},
            {"id":"p2","user_id":"u1","name":"n","contacts":3.5},
            {"id":"p3","user_id":"u1","name":"n","contacts":{"type":"qq","value":"1"}},
            {"id":"p4","user_id":"u1","name":"n","contacts":"qq:1"},
            {"id":"p5","user_id":"u1","name":"n","contacts":null},
            {"id":"p6","user_id":"u1","name":"n","contacts":false,"tags":true}])"},
        {"task person ids", "tasks", &LocalDatabase::cacheTasks,
         R"([{"id":"t1","user_id":"u1","title":"写周报","person_ids":"p1"},
            {"id":"t2","user_id":"u1","title":"t","person_ids":["p1","p2"],"reminder":{"minutes":5}},
            {"id":"t3","user_id":"u1","title":"t","person_ids":7,"locally_updated":1}])"},
        {"categories fall back to system", "transaction_categories", &LocalDatabase::cacheTransactionCategories,
         R"([{"id":"c1","name":"餐饮","direction":"expense","user_id":null},
            {"id":"c2","name":"交通","direction":"expense","user_id":""},
            {"id":"c3","name":"购物","direction":"expense"},
            {"id":"c4","name":"工资","direction":"income","user_id":"u1","locally_updated":null}])"},
        {"repeated keys keep the last", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"a","name":"b","tags":[{"k":1,"k":2,"j":0}],"tags2":1}])"},
        {"maps in order, then not", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"n","contacts":[{"type":"qq","value":"1"},{"a":1,"b":{"d":1,"c":2}},
             {"a":null,"b":true,"b":false},{"a":"x","c":2,"b":3},{"a\u0062":1,"a":2},{"":0,"a":-0.0}],
             "tags":[{"a":[{"y":1,"x":2}]},{"b":"\u00e9","c":"\n"}]}])"},
        {"keys that begin as the last row's", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"n","title":"t"},
            {"id":"p2","user_id":"u1","names":"x","name":"m","title":"s"},
            {"id":"p3","user_id":"u1","nam":"y","name":"o","titl":"z"},
            {"id":"p4","user_id":"u1","name" : "q","title":"r"}])"},
        {"lists written as they are kept, and nearly so", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"n","tags":[[],{},[1,-0,-1,0],["a","é"],{"a":[],"b":{"c":null}}],
             "contacts":[{"type":"qq","value":"1"}]},
            {"id":"p2","user_id":"u1","name":"n","tags":[ ],"contacts":[ {"type":"qq","value":"1"}]},
            {"id":"p3","user_id":"u1","name":"n","tags":[1 ,2],"contacts":[{"type":"qq","value":"1"} ]},
            {"id":"p4","user_id":"u1","name":"n","tags":[{ }],"contacts":[{"type" :"qq","value":"1"}]},
            {"id":"p5","user_id":"u1","name":"n","tags":[{"a":1 }],"contacts":[{"type": "qq","value":"1"}]},
            {"id":"p6","user_id":"u1","name":"n","tags":[{ "a":1}],"contacts":[{"value":"1","type":"qq"}]},
            {"id":"p7","user_id":"u1","name":"n","tags":[1.0,10,1e1],"contacts":[{"type":"qq","type":"wx"}]},
            {"id":"p8","user_id":"u1","name":"n","tags":[true,false,null,"x"],"contacts":[{"":1,"a":{"":[]}}]},
            {"id":"p9","user_id":"u1","name":"n","tags":[9223372036854775807,-9223372036854775808,9223372036854775808]}])"},
        {"a column's value, another, then the first again", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"n","company":null,"value_score":1,"relation_count":3,"is_active":true},
            {"id":"p2","user_id":"u1","name":"n","company":"c","value_score":2,"relation_count":3,"is_active":false},
            {"id":"p3","user_id":"u1","name":"n","company":null,"value_score":1.5,"relation_count":3.0,"tags":true},
            {"id":"p4","user_id":"u1","name":"n","value_score":1,"relation_count":"3","tags":[true]},
            {"id":"p5","user_id":"u1","name":"n","company":"","value_score":null,"tags":false,"is_active":null},
            {"id":"p6","user_id":"u1","name":"n","company":null,"value_score":1,"tags":true,"is_active":true},
            {"id":"p7","user_id":"u1","name":"m","tags":[1],"contacts":[1]},
            {"id":"p8","user_id":"u1","name":"m","tags":[1],"contacts":[2]},
            {"id":"p9","user_id":"u1","name":"mm","tags":[ 1],"contacts":[2]},
            {"id":"p10","user_id":"u1","name":"m\u006d","tags":[1],"contacts":[2]},
            {"id":"p11","user_id":"u1","name":"mm","tags":[2],"contacts":[1]}])"},
        {"members written as the last row's", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"a","name":"b","company":"c","value_score":15,"is_active":null},
            {"id":"p1","user_id":"u1","name":"a","name":"b","company":"c","value_score":150,"is_active":null},
            {"id":"p2","user_id":"u1","name":"a","company":"c","value_score":15 ,"is_active":true},
            {"id":"p3","user_id":"u1","name":"a","company":"c","value_score":15,"is_active":true,"title":null},
            {"id":"p4","user_id":"u1","name":"a","company":"c","value_score":15,"is_active":true,"title":null},
            {"user_id":"u1","id":"p5","name":"a","company":"c","value_score":1.5,"is_active":true,"title":null},
            {"user_id":"u1","id":"p6","name":"a","company":"c","value_score":1.5,"is_active":true,"title":null},
            {"user_id":"u1","id":"p7","name":"a","company":"c"},
            {"user_id":"u1","id":"p8","name":"a"},
            {"user_id":"u1","id":"p9","name":"a","company":"c"}])"},
        {"members as the row before the last wrote them", "persons", persons,
         R"([{"id":"p1","user_id":"u1","name":"a","tags":["x","y"],"company":"c","value_score":1,"is_active":true},
            {"id":"p2","user_id":"u1","name":"b","tags":[1],"company":null,"value_score":2.5,"is_active":false},
            {"id":"p3","user_id":"u1","name":"a","tags":["x","y"],"company":"c","value_score":1,"is_active":true},
            {"id":"p4","user_id":"u1","name":"b","tags":[1],"company":null,"value_score":2.5,"is_active":false},
            {"id":"p5","user_id":"u1","name":"b","tags":[1 ],"company":"c","value_score":1,"is_active":true},
            {"id":"p6","user_id":"u1","name":"a","tags":[1],"company":null},
            {"id":"p7","user_id":"u1","name":"b","tags":[1],"company":"c","value_score":1,"is_active":false}])"},
        {"owners given, then not, and again", "transaction_categories", &LocalDatabase::cacheTransactionCategories,
         R"([{"id":"c1","name":"a","direction":"expense","user_id":null},
            {"id":"c2","name":"a","direction":"expense","user_id":"u1"},
            {"id":"c3","name":"a","direction":"expense","user_id":null},
            {"id":"c4","name":"a","direction":"expense","user_id":""},
            {"id":"c5","name":"a","direction":"expense","user_id":null},
            {"id":"c6","name":"a","direction":"expense","user_id":""}])"},
        {"owners given, then not", "transaction_categories", &LocalDatabase::cacheTransactionCategories,
         R"([{"id":"c1","name":"a","direction":"expense","user_id":null},
            {"id":"c2","name":"b","direction":"expense","user_id":"u1"},
            {"id":"c3","name":"c","direction":"expense"},
            {"id":"c4","name":"d","direction":"expense","user_id":"system"},
            {"id":"c5","name":"e","direction":"expense","user_id":""}])"},
        {"white space everywhere", "persons", persons,
         "\n [ {\r\n\t\"id\" : \"p1\" ,\"user_id\":\"u1\" , \"name\" : \"n\" ,"
         " \"tags\" : [ 1 , { \"b\" : [ ] , \"a\" : { } } ] } ] \n"},
        {"keys with escapes and rows with other key orders", "persons", persons,
         R"([{"id":"p1","user_id":"u1","n\u0061me":"n","\u0074itle":"t"},
            {"name":"m","title":"s","user_id":"u1","id":"p2"},
            {"id":"p3","user_id":"u1","name":"o","company":"c","title":"x"},
            {"id":"p4","user_id":"u1","name":"o"}])"},
        {"transactions as the list sends them", "transactions", &LocalDatabase::cacheTransactions,
         R"([{"id":"x1","user_id":"u1","person_id":"p1","person_ids":["p1","p2"],"account_id":"a1",
             "target_account_id":null,"category_id":"c1","direction":"EXPENSE","type":"Daily","amount":12.345,
             "currency":"CNY","description":"午饭 \"双人\"","date":"2024-03-05","category":"FOOD",
             "receipt_image":null,"tags":["工作餐"],"is_active":true,"created_at":"2024-03-05T12:00:00",
             "updated_at":"2024-03-05T12:00:00.123456","person_name":"张三","account_name":"现金"},
            {"id":"x2","user_id":"u1","direction":"\u0049NCOME","type":"","amount":100,"person_ids":"p3",
             "tags":[],"is_active":1,"locally_updated":0},
            {"id":"x3","user_id":"u1","direction":"TRANSFER","type":"TRANSFER","amount":1e2,
             "account_id":"a1","target_account_id":"a2","category_id":null,"person_ids":7,"tags":null},
            {"id":"x4","user_id":"u1","direction":"ÄUSSERE","type":7,"amount":-0.5,"category":"\ud800Ab",
             "person_ids":{"id":"p1"},"status":"DONE"},
            {"id":"x5","user_id":"u1","direction":"expense","type":"gift","amount":0.1,"person_ids":true,
             "tags":[{"B":1,"a":2}],"is_active":false}])",
         true},
        {"accounts as the list sends them", "accounts", &LocalDatabase::cacheAccounts,
         R"([{"id":"a1","user_id":"u1","name":"现金","account_type":"CASH","icon":"\ud83d\udcb0","person_id":null,
             "initial_balance":0,"initial_date":"2024-01-01","sort_order":1,"balance":12.5,"is_active":true,
             "created_at":"2024-01-01T08:00:00","updated_at":"2024-01-01T08:00:00"},
            {"id":"a2","user_id":"u1","name":"借给李四","account_type":"iou","person_id":"p9",
             "initial_balance":-1234.56,"initial_date":null,"sort_order":null,"balance":-1234.56,"is_active":1},
            {"id":"a3","user_id":"u1","name":"银行卡","initial_balance":1e3,"sort_order":2.0,"extra":{"k":[1]}}])"},
        {"categories as the list sends them", "transaction_categories", &LocalDatabase::cacheTransactionCategories,
         R"([{"id":"c1","user_id":"system","parent_id":null,"name":"餐饮","direction":"EXPENSE","icon":"🍜",
             "color":"#FF9800","sort_order":1,"is_active":true,"children":[{"id":"c1a","name":"早餐"}]},
            {"id":"c1a","user_id":null,"parent_id":"c1","name":"早餐","direction":"expense","sort_order":1.5},
            {"id":"c9","user_id":"u1","name":"红包","direction":"income","icon":null,"color":null,
             "created_at":"2024-02-10T00:00:00","updated_at":null,"is_active":0}])"},
    };
    // What a comparison turns on is often the edge of a number type: 9007199254740993 is 2^53 + 1,
    // which a double cannot hold but a 64-bit integer can; 12345678901234567890 is above the
    // integer limit of 9223372036854775807, so it can only be kept rounded, as a double;
    // 1.7976931348623157e308 and 5e-324 are the largest and smallest positive doubles. Where a key
    // is repeated, Qt's parser keeps the last value, so a name given as a and then b has to be
    // stored as b.
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        // A new directory for each shape, so that ids such as p1 can recur without rows of an
        // earlier shape reaching the dumps.
        QTemporaryDir dir;
        const QString viaText = dir.filePath(QStringLiteral("text.db"));
        const QString viaObjects = dir.filePath(QStringLiteral("objects.db"));
        const QString table = QString::fromLatin1(shape.table);
        {
            // The braces end the life of the LocalDatabase before dump opens the file by its path,
            // so the comparison reads what has reached the file and not what a live object still
            // holds.
            LocalDatabase db(viaText);
            // An empty span leaves the texts in their case, which matches normalise being false in
            // parsed; both paths have to take the same choice from shape.lowerCase. A span only
            // points at its keys, so they must live until the call below is done.
            const auto lowerCaseKeys = shape.lowerCase ? enumFieldKeys() : std::span<const QLatin1StringView>();
            // The empty second field says that the text itself is the array of records; for a
            // reply object it names the member that holds them, as the next test does with items.
            db.cacheJsonRecords(table, {shape.text, {}, lowerCaseKeys});
        }
        {
            LocalDatabase db(viaObjects);
            (db.*shape.call)(parsed(shape.text, shape.lowerCase));
        }
        // Two empty dumps would compare equal, so the dump from the text path must hold something
        // before equality counts as proof.
        const QStringList stored = dump(viaText, table);
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(stored, dump(viaObjects, table));
    }
}

// The array may sit inside a reply, with total before it and has_more after it. Beyond the equal
// dumps, values are read back to show that lower-casing took place: FRIEND becomes friend, and
// ÄRZTIN becomes ärztin, which needs more than the ASCII letters.
TEST(LocalDatabaseJsonTest, ReplyArrayAndLowerCasedKeys)
{
    const QByteArray reply =
        R"({"total":2,"items":[{"id":"p1","user_id":"u1","name":"n","category":"FRIEND","is_active":1},
        {"id":"p2","user_id":"u1","name":"n","is_active":1,"category":"ÄRZTIN","type":"","status":"Open"}],"has_more":false})";
    QTemporaryDir dir;
    const QString viaText = dir.filePath(QStringLiteral("text.db"));
    const QString viaObjects = dir.filePath(QStringLiteral("objects.db"));
    {
        LocalDatabase db(viaText);
        db.cacheJsonRecords(QStringLiteral("persons"), {reply, "items", enumFieldKeys()});
        const QList<QJsonObject> rows = db.getCachedPersons(QStringLiteral("u1"));
        // Has to stop the test when it fails, since rows[1] would be out of range. The indexes
        // below also rely on p1 coming back before p2.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].value(QStringLiteral("category")).toString(), QStringLiteral("friend"));
        EXPECT_EQ(rows[1].value(QStringLiteral("category")).toString(), QStringLiteral("ärztin"));
    }
    {
        LocalDatabase db(viaObjects);
        QList<QJsonObject> records;
        // toArray returns by value, so the loop holds an array of its own and does not depend on
        // the temporary document it came from.
        for (const QJsonValue &value : QJsonDocument::fromJson(reply).object().value(QStringLiteral("items")).toArray())
            records.append(normalizeEnumFields(value.toObject()));
        db.cachePersons(records);
    }
    EXPECT_EQ(dump(viaText, QStringLiteral("persons")), dump(viaObjects, QStringLiteral("persons")));
}

// Task lists as the task service writes them: the enum-like texts lower-cased
// from the text are stored as the service's normalised records are.
TEST(LocalDatabaseJsonTest, TaskListsAreStoredAsTheirNormalisedRecords)
{
    const struct {
        const char *name;
        QByteArray text;
        // Empty when the text itself is the array. The view does not own its bytes; the key items
        // is a string literal, which lives as long as the program, so the view stays valid.
        QByteArrayView arrayKey;
    } cases[] = {
        {"enum texts in any case",
         R"([
            {"id":"t1","user_id":"u1","title":"写周报","status":"COMPLETED","priority":"High","importance":"IMPORTANT",
             "urgency":"URGENT","recurrence_pattern":"Weekly","calendar_type":"LUNAR"},
            {"id":"t2","user_id":"u1","title":"t","status":"","priority":null,"importance":7,"recurrence_pattern":true},
            {"id":"t3","user_id":"u1","title":"t","status":"ÉLEVÉ \u0048IGH","priority":"\u00c9\n","importance":"ıİ"},
            {"id":"t4","user_id":"u1","title":"t","st\u0061tus":"DONE","status":"Pending","status":"IN_PROGRESS"}])",
         {}},
        {"lists, maps and numbers",
         R"([
            {"id":"t1","user_id":"u1","title":"t","person_ids":["p1","p2"],"reminder":{"minutes":15,"type":"APP"},
             "budget_amount":12.5,"is_all_day":true,"is_recurring":false,"recurrence_interval":2.0,"lunar_month":12},
            {"id":"t2","user_id":"u1","title":"t","person_ids":"p1","reminder":"{\"minutes\":5}","budget_amount":12,
             "is_all_day":1,"is_recurring":0,"recurrence_interval":1,"lunar_day":null},
            {"id":"t3","user_id":"u1","title":"t","person_ids":{"id":"p1"},"reminder":[1,{"b":2,"a":1}],
             "budget_amount":"12.50","is_all_day":null,"lunar_month":1e1},
            {"id":"t4","user_id":"u1","title":"t","person_ids":null,"reminder":null,"budget_amount":1e3},
            {"id":"t5","user_id":"u1","title":"t","person_ids":[],"reminder":{},"budget_amount":-0.01}])",
         {}},
        {"dates, flags and keys without a column", R"({"total":3,"page":1,"items":[
            {"id":"t1","user_id":"u1","title":"t","start_date":"2026-05-01","end_date":"2026-05-01T09:00:00Z",
             "start_time":"09:00","end_time":null,"reminder_notified_at":"2026-05-01T08:45:00.123456+08:00",
             "is_active":true,"locally_updated":0,"created_at":"2024-03-05T10:11:12.345678","next_reminder_at":"x",
             "subtasks":[{"title":"a","status":"DONE"}],"quadrant":"important_urgent"},
            {"id":"t2","user_id":"u1","title":"t","is_active":false,"locally_updated":null,"notes":"第一行\n第二行"},
            {"notes":"keys in another order","title":"t","user_id":"u1","id":"t3","is_active":0}],"has_more":false})",
         "items"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString viaText = dir.filePath(QStringLiteral("text.db"));
        const QString viaObjects = dir.filePath(QStringLiteral("objects.db"));
        {
            LocalDatabase db(viaText);
            // Lower-casing happens inside this call, from the keys given, whereas the other block
            // lower-cases each parsed record with normalizeEnumFields before cacheTasks sees it. A
            // key known to only one of them would show in the dumps wherever a case gives it
            // capitals.
            db.cacheJsonRecords(QStringLiteral("tasks"), {c.text, c.arrayKey, enumFieldKeys()});
        }
        {
            LocalDatabase db(viaObjects);
            const QJsonDocument document = QJsonDocument::fromJson(c.text);
            // The member is written out as items here instead of being taken from arrayKey, so a
            // case with another key needs this expression changed along with it.
            const QJsonArray items =
                c.arrayKey.isEmpty() ? document.array() : document.object().value(QStringLiteral("items")).toArray();
            QList<QJsonObject> records;
            for (const QJsonValue &item : items)
                records.append(normalizeEnumFields(item.toObject()));
            db.cacheTasks(records);
        }
        const QStringList stored = dump(viaText, QStringLiteral("tasks"));
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(stored, dump(viaObjects, QStringLiteral("tasks")));
    }
}

// A batch that is not valid JSON of records, or that SQLite refuses, throws and writes nothing.
TEST(LocalDatabaseJsonTest, BadTextThrowsAndLeavesTheCacheAsItWas)
{
    // Shares the id p1 with the row that each case caches first, but carries the name 新 in place
    // of 旧. A batch that wrote this record before failing on a later one would thus change the
    // dump, even though the number of rows stayed at one.
    const QByteArray good = R"({"id":"p1","user_id":"u1","name":"新","is_active":true})";
    // Texts that are arrays begin with good, so a writable record comes ahead of the bad part.
    // 1e400 is beyond the largest double, near 1.8e308, and -1e-400 is closer to zero than the
    // smallest, 5e-324; both must be refused, not stored as infinity or zero. The bytes C0 AF
    // spell a slash in two bytes where UTF-8 allows one, and ED A0 80 would be the surrogate
    // U+D800. The deep case puts 1025 lists inside the record and the outer array, 1027 levels in
    // all.
    const struct {
        const char *name;
        QByteArray text;
        QByteArrayView arrayKey;
        bool format;  // FormatError, else DatabaseError
    } cases[] = {
        {"ends early", "[" + good + ",{\"id\":\"p2\"", {}, true},
        {"trailing comma", "[" + good + ",]", {}, true},
        {"missing comma", "[" + good + " " + good + "]", {}, true},
        {"not an array", good, {}, true},
        {"record not an object", "[" + good + ",1]", {}, true},
        {"record without id", "[" + good + R"(,{"user_id":"u1","name":"x"}])", {}, true},
        {"null id", "[" + good + R"(,{"id":null,"user_id":"u1","name":"x"}])", {}, true},
        {"id a list", "[" + good + R"(,{"id":["p2"],"user_id":"u1","name":"x"}])", {}, true},
        {"unknown escape", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"\x"}])", {}, true},
        {"short unicode escape", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"\u12"}])", {}, true},
        {"invalid UTF-8", "[" + good + ",{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"\xff\"}]", {}, true},
        {"overlong UTF-8", "[" + good + ",{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"\xc0\xaf\"}]", {}, true},
        {"encoded surrogate", "[" + good + ",{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"\xed\xa0\x80\"}]", {}, true},
        {"control character", "[" + good + ",{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"a\x01\"}]", {}, true},
        {"control character after a long run",
         "[" + good + ",{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"abcdefghijklmnopqrstuvw\x1fxyz\"}]",
         {},
         true},
        {"control character in the second sixteen bytes",
         "[" + good + ",{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"0123456789abcdef0123\x7f\x0a\"}]",
         {},
         true},
        {"invalid UTF-8 after a long run",
         "[" + good + ",{\"id\":\"p2\",\"user_id\":\"u1\",\"name\":\"abcdefghijklmnopqrstuvw\xe6\x97xyz\"}]",
         {},
         true},
        {"leading zero", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"x","value_score":01}])", {}, true},
        {"bare fraction", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"x","value_score":1.}])", {}, true},
        {"huge number", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"x","tags":[1e400]}])", {}, true},
        {"tiny number", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"x","value_score":-1e-400}])", {}, true},
        {"bad word", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"x","is_active":tru}])", {}, true},
        {"unterminated string", "[" + good + R"(,{"id":"p2","user_id":"u1","name":"x)", {}, true},
        {"key not a string", "[" + good + R"(,{id:"p2"}])", {}, true},
        {"missing colon", "[" + good + R"(,{"id" "p2"}])", {}, true},
        {"text after the end", "[" + good + "] x", {}, true},
        {"nested too deeply",
         "[" + good + R"(,{"id":"p2","user_id":"u1","name":"x","tags":)" + QByteArray(1025, '[') + QByteArray(1025, ']')
             + "}]",
         {},
         true},
        {"no items", R"({"records":[]})", "items", true},
        {"items twice", "{\"items\":[" + good + "],\"items\":[]}", "items", true},
        {"items not a list", R"({"items":{}})", "items", true},
        {"reply not an object", "[" + good + "]", "items", true},
        {"bad text after the items", "{\"items\":[" + good + "],\"has_more\":}", "items", true},
        {"refused by SQLite", "[" + good + R"(,{"id":"p2","user_id":"u1"}])", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache.db"));
        // Stays the same object through the failure and the batch after it; a fresh one would hide
        // state that the failed call left behind.
        LocalDatabase db(path);
        db.cachePersons({QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "旧"}}});
        const QStringList before = dump(path, QStringLiteral("persons"));
        // The type expected depends on the case and the message is checked too, so the catches are
        // written out instead of using EXPECT_THROW. An exception of another type leaves the test
        // body, which GoogleTest reports as a failure, and the remaining cases are not run.
        try {
            db.cacheJsonRecords(QStringLiteral("persons"), {c.text, c.arrayKey});
            ADD_FAILURE() << "no error";
        } catch (const FormatError &error) {
            EXPECT_TRUE(c.format) << error.what();
            // The message has to open with the table name even where the error lies outside any
            // record, as with a reply that has no items or text after the closing bracket.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("persons record "))) << error.what();
        } catch (const DatabaseError &error) {
            EXPECT_FALSE(c.format) << error.what();
        }
        EXPECT_EQ(dump(path, QStringLiteral("persons")), before);
        // Nothing is left open or bound: the next batch goes through.
        db.cacheJsonRecords(QStringLiteral("persons"), {"[" + good + "]"});
        // value(0) on an empty list gives an empty object instead of failing, so a missing row
        // shows as a wrong name. The change from 旧 to 新 proves that this batch was written and not
        // passed over.
        EXPECT_EQ(db.getCachedPersons(QStringLiteral("u1")).value(0).value(QStringLiteral("name")).toString(),
                  QStringLiteral("新"));
    }
}

// The scalars of a value as they are shown (jStr), in order.
QStringList shownScalars(const QJsonValue &value)
{
    // Flattens depth first, in order: [1,[2,{"a":3}]] gives three texts, those of 1, 2 and 3.
    // Keys, nesting and empty lists or maps leave no trace, so equal results mean equal scalars in
    // the same order, not equal structure.
    QStringList out;
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            out += shownScalars(item);
    } else if (value.isObject()) {
        // QJsonObject walks its members in key order, whatever order the text had, so objects with
        // the same members give the same sequence.
        for (const QJsonValue &item : value.toObject())
            out += shownScalars(item);
    } else {
        // Null counts as a scalar and adds an entry, and so does an undefined value, such as a
        // column missing from a row. For tags that is one entry against the six of the reply, so
        // the lists differ.
        out.append(jStr(value));
    }
    return out;
}

// Whole numbers beyond 2^53 in list columns read back as the reply shows them.
TEST(LocalDatabaseJsonTest, BigWholeNumbersInListsKeepTheValueShown)
{
    // 2^53 is 9007199254740992 and doubles above it skip odd numbers, so 9007199254740993.0, one
    // more, is read as 9007199254740992. Doubles near 1.2e18 are 256 apart, so the first value is
    // already rounded when parsed, and the digits shown have to match that parsed value. The last
    // two are both -2^63, the lowest 64-bit integer, once with a fraction alone and once with an
    // exponent.
    const QByteArray numbers = "[1.2345678901234567e18,9007199254740993.0,-4.611686018427388e18,123456789012345678,"
                               "-9223372036854775808.0,-9.223372036854775808e18]";
    const QByteArray persons = R"([{"id":"p1","user_id":"u1","name":"n","is_active":1,"tags":)" + numbers
        + R"(,"contacts":[{"type":"qq","value":1.2345678901234567e18}]}])";
    const QByteArray tasks = R"([{"id":"t1","user_id":"u1","title":"t","is_active":1,"person_ids":)" + numbers
        + R"(,"reminder":{"minutes":-4.611686018427388e18}}])";
    const struct {
        const char *table;
        QByteArray text;
        QStringList columns;
    } cases[] = {
        {"persons", persons, {"tags", "contacts"}},
        {"tasks", tasks, {"person_ids", "reminder"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        // Qt's own reading of the text is the expected value on both paths. Each text holds a
        // single record, hence value(0).
        const QJsonObject reply = parsed(c.text, false).value(0);
        for (const bool viaText : {true, false}) {
            SCOPED_TRACE(viaText ? "from the text" : "from the parsed records");
            QTemporaryDir dir;
            // A new database for each path, or the row written from the text could still be there
            // to satisfy the check meant for the parsed records. Declared after dir, it is
            // destroyed first, so the file is closed before its directory is removed.
            LocalDatabase db(dir.filePath(QStringLiteral("cache.db")));
            if (viaText)
                db.cacheJsonRecords(table, {c.text});
            else if (table == QLatin1String("persons"))
                db.cachePersons({reply});
            else
                db.cacheTasks({reply});
            // Goes through the getters and not through a dump, since the stored lists have to be
            // decoded again. Were tags handed back as one undecoded string, shownScalars would
            // give a single entry against six.
            const QJsonObject row = table == QLatin1String("persons")
                ? db.getCachedPersons(QStringLiteral("u1")).value(0)
                : db.getCachedTasks(QStringLiteral("u1")).value(0);
            for (const QString &column : c.columns) {
                SCOPED_TRACE(column.toStdString());
                EXPECT_EQ(shownScalars(row.value(column)), shownScalars(reply.value(column)));
            }
        }
    }
}

}  // namespace
