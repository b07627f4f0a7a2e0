#include "services/local_database.h"
#include "services/sqlite_connection.h"
#include "utils/exceptions.h"
#include "utils/record_text.h"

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
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    QList<QJsonObject> records;
    for (const QJsonValue &value : document.array())
        records.append(normalise ? normalizeEnumFields(value.toObject()) : value.toObject());
    return records;
}

struct Shape {
    const char *name;
    const char *table;
    CacheCall call;
    QByteArray text;
};

// A record text is stored byte for byte as the same record parsed by Qt is.
TEST(LocalDatabaseJsonTest, TextIsStoredAsTheParsedRecords)
{
    const auto persons = &LocalDatabase::cachePersons;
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
             9007199254740993,1E2,0.1,-1.5e-7,2.5E+3,-123456789012345678]},
            {"id":"p2","user_id":"u1","name":"n","value_score":5.0},
            {"id":"p3","user_id":"u1","name":"n","value_score":-0.0},
            {"id":"p4","user_id":"u1","name":"n","value_score":1.5},
            {"id":"p5","user_id":"u1","name":"n","value_score":1e20},
            {"id":"p6","user_id":"u1","name":"n","value_score":12345678901234567890},
            {"id":"p7","user_id":"u1","name":"n","value_score":9007199254740993},
            {"id":"p8","user_id":"u1","name":"n","value_score":-9223372036854775808},
            {"id":"p9","user_id":"u1","name":"n","value_score":9223372036854775808.0},
            {"id":7,"user_id":"u1","name":"n","value_score":1E2}])"},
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
        {"white space everywhere", "persons", persons,
         "\n [ {\r\n\t\"id\" : \"p1\" ,\"user_id\":\"u1\" , \"name\" : \"n\" ,"
         " \"tags\" : [ 1 , { \"b\" : [ ] , \"a\" : { } } ] } ] \n"},
        {"keys with escapes and rows with other key orders", "persons", persons,
         R"([{"id":"p1","user_id":"u1","n\u0061me":"n","\u0074itle":"t"},
            {"name":"m","title":"s","user_id":"u1","id":"p2"},
            {"id":"p3","user_id":"u1","name":"o","company":"c","title":"x"},
            {"id":"p4","user_id":"u1","name":"o"}])"},
    };
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.name);
        QTemporaryDir dir;
        const QString viaText = dir.filePath(QStringLiteral("text.db"));
        const QString viaObjects = dir.filePath(QStringLiteral("objects.db"));
        const QString table = QString::fromLatin1(shape.table);
        {
            LocalDatabase db(viaText);
            db.cacheJsonRecords(table, {shape.text});
        }
        {
            LocalDatabase db(viaObjects);
            (db.*shape.call)(parsed(shape.text, false));
        }
        const QStringList stored = dump(viaText, table);
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_EQ(stored, dump(viaObjects, table));
    }
}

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
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].value(QStringLiteral("category")).toString(), QStringLiteral("friend"));
        EXPECT_EQ(rows[1].value(QStringLiteral("category")).toString(), QStringLiteral("ärztin"));
    }
    {
        LocalDatabase db(viaObjects);
        QList<QJsonObject> records;
        for (const QJsonValue &value : QJsonDocument::fromJson(reply).object().value(QStringLiteral("items")).toArray())
            records.append(normalizeEnumFields(value.toObject()));
        db.cachePersons(records);
    }
    EXPECT_EQ(dump(viaText, QStringLiteral("persons")), dump(viaObjects, QStringLiteral("persons")));
}

// A batch that is not valid JSON of records, or that SQLite refuses, throws and writes nothing.
TEST(LocalDatabaseJsonTest, BadTextThrowsAndLeavesTheCacheAsItWas)
{
    const QByteArray good = R"({"id":"p1","user_id":"u1","name":"新","is_active":true})";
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
        LocalDatabase db(path);
        db.cachePersons({QJsonObject{{"id", "p1"}, {"user_id", "u1"}, {"name", "旧"}}});
        const QStringList before = dump(path, QStringLiteral("persons"));
        try {
            db.cacheJsonRecords(QStringLiteral("persons"), {c.text, c.arrayKey});
            ADD_FAILURE() << "no error";
        } catch (const FormatError &error) {
            EXPECT_TRUE(c.format) << error.what();
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("persons record "))) << error.what();
        } catch (const DatabaseError &error) {
            EXPECT_FALSE(c.format) << error.what();
        }
        EXPECT_EQ(dump(path, QStringLiteral("persons")), before);
        // Nothing is left open or bound: the next batch goes through.
        db.cacheJsonRecords(QStringLiteral("persons"), {"[" + good + "]"});
        EXPECT_EQ(db.getCachedPersons(QStringLiteral("u1")).value(0).value(QStringLiteral("name")).toString(),
                  QStringLiteral("新"));
    }
}

}  // namespace
