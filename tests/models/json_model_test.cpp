/*
 * Checks a model that wraps a JSON map, in three forms of storage: a whole object, a record packed
 * by a packer, and records whose values lie one after another in a shared list. The tests run the
 * same reads and writes on a packed or pooled record and on a whole one and expect equal results,
 * so the form must not show from outside. Copies may share data until one is written to; a write
 * must then leave the other copies and the neighbouring records as they were.
 */
#include "models/json_model.h"
#include "models/task.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <functional>
#include <utility>
#include <vector>

TEST(JsonModelAsMap, NonMapsGiveAnEmptyMap)
{
    for (const QJsonValue &value : {QJsonValue(QJsonArray{1, 2}), QJsonValue(3), QJsonValue("text"), QJsonValue(true),
                                    QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)})
        EXPECT_TRUE(JsonModel::asMap(value).isEmpty()) << value.type();
}

TEST(JsonModelAsMap, MapGivesAnIndependentTopLevelCopy)
{
    const QJsonObject source{{"id", "p1"}, {"tags", QJsonArray{"a"}}};
    QJsonObject copy = JsonModel::asMap(source);
    EXPECT_EQ(copy, source);

    // QJsonObject shares its data between copies until one is written to, so these writes are what
    // prove that the source stays as it was.
    copy.insert("id", "changed");
    copy.insert("extra", 1);
    copy.remove("tags");
    EXPECT_EQ(source, (QJsonObject{{"id", "p1"}, {"tags", QJsonArray{"a"}}}));

    // A model counts as a map.
    Task task(source);
    // A model is accepted where a JSON value is expected, and its map comes back as a copy: the
    // new title must not reach the task.
    QJsonObject fromModel = JsonModel::asMap(task);
    fromModel.insert("title", "new");
    EXPECT_FALSE(task.contains("title"));
}

TEST(JsonModelCompacted, AnEqualCopyOfItsOwnWhateverTheValues)
{
    // Built by separate inserts instead of one initializer list, so the compacted copy is also
    // tried on an object that grew step by step.
    QJsonObject grown;
    for (int i = 0; i < 20; ++i)
        grown.insert(QStringLiteral("k%1").arg(i), i);
    const struct {
        const char *name;
        QJsonObject record;
    } cases[] = {
        {"empty", QJsonObject()},
        {"texts and numbers",
         QJsonObject{{"id", "t1"}, {"title", "任务：整理报告"}, {"budget_amount", 12.5}, {"is_active", 1}}},
        {"nulls, booleans, lists and maps",
         QJsonObject{{"notes", QJsonValue::Null},
                     {"is_all_day", true},
                     {"person_ids", QJsonArray{"p1", 2}},
                     {"reminder", QJsonObject{{"type", "before"}, {"value", 1}}}}},
        {"grown key by key", grown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject before = c.record;
        QJsonObject copy = JsonModel::compacted(c.record);
        EXPECT_EQ(copy, c.record);
        EXPECT_EQ(copy.keys(), c.record.keys());
        // The empty record is excused from this check; the others must come back with storage of
        // their own, not as a second handle on the same data.
        if (!c.record.isEmpty()) {
            EXPECT_FALSE(JsonModel::sharesData(copy, c.record));
        }
        copy.insert("id", "changed");
        copy.remove("title");
        EXPECT_EQ(c.record, before);
    }
}

TEST(JsonModel, MapOperationsActOnTheWrappedObject)
{
    JsonModel model(QJsonObject{{"a", 1}, {"b", QJsonValue()}});

    EXPECT_EQ(model.value("a"), QJsonValue(1));
    EXPECT_TRUE(model.value("b").isNull());
    EXPECT_TRUE(model.value("missing").isNull());  // absent reads as null, not undefined
    EXPECT_FALSE(model.value("missing").isUndefined());
    EXPECT_TRUE(model.contains("b"));
    EXPECT_FALSE(model.contains("missing"));

    EXPECT_EQ(model.set("c", "x"), QJsonValue("x"));
    // QJsonObject itself removes a key when undefined is inserted. The model stores null instead,
    // so the key stays and the call returns what was stored.
    EXPECT_EQ(model.set("d", QJsonValue(QJsonValue::Undefined)), QJsonValue(QJsonValue::Null));
    EXPECT_TRUE(model.contains("d"));  // assigning keeps the key present
    EXPECT_EQ(model.keys(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(model.size(), 4);

    EXPECT_EQ(model.remove("a"), QJsonValue(1));
    // The first removal returned the old value. A second one finds nothing and returns null, in
    // line with reading an absent key.
    EXPECT_TRUE(model.remove("a").isNull());
    EXPECT_FALSE(model.remove("nope").isUndefined());
    EXPECT_EQ(model.toJson(), (QJsonObject{{"b", QJsonValue()}, {"c", "x"}, {"d", QJsonValue()}}));

    // data() gives write access to the wrapped map itself, so assigning to it replaces the whole
    // content.
    model.data() = QJsonObject();
    EXPECT_TRUE(model.isEmpty());
}

TEST(JsonModel, ToJsonIsTheWrappedMapAndCopiesAreValues)
{
    Task task(QJsonObject{{"title", "a"}});
    task.data().insert("title", "b");
    // Two calls return handles on the same data, so asking for the map does not build a new one
    // each time.
    EXPECT_TRUE(JsonModel::sharesData(task.toJson(), task.toJson()));
    EXPECT_EQ(task.toJson()["title"], QJsonValue("b"));

    Task copy = task;
    copy.set("title", "c");
    EXPECT_EQ(task.title(), "b");
    EXPECT_EQ(copy.title(), "c");
}

TEST(JsonModel, KeysWrittenInTheSourceReadAsTheirTexts)
{
    const JsonModel model(QJsonObject{{"id", "p1"}, {"n", QJsonValue()}, {QStringLiteral("名字"), "张三"}});
    // Keys given as char pointers are read as UTF-8 and must find the same value as a QString. The
    // list includes a non-ASCII key, an absent one and the empty one.
    for (const char *key : {"id", "n", "missing", "名字", ""}) {
        const QString text = QString::fromUtf8(key);
        EXPECT_EQ(model.value(key), model.value(text)) << key;
        EXPECT_FALSE(model.value(key).isUndefined()) << key;
    }
    EXPECT_EQ(model.value("名字"), QJsonValue(QStringLiteral("张三")));
    EXPECT_TRUE(model.value("missing").isNull());
}

namespace {

// Records of the shapes a cache read gives: keys of one layout, another, and
// some no list of sorted ASCII keys holds.
const QList<QJsonObject> &packedCases()
{
    // The first two records have the same keys but different values, and other tests rely on their
    // places 0 and 1. The last one is empty.
    static const QList<QJsonObject> cases{
        {{"id", "t1"}, {"title", "任务"}, {"status", "pending"}, {"person_ids", QJsonArray{"p1", "p2"}}},
        {{"id", "t2"}, {"title", ""}, {"status", QJsonValue()}, {"person_ids", QJsonArray()}},
        {{"id", "t3"}, {"is_all_day", 1}, {"budget_amount", 12.5}, {"reminder", QJsonObject{{"type", "time"}}}},
        {{"id", "p1"}, {QStringLiteral("名字"), "张三"}, {"Z", true}, {"a", false}},
        {},
    };
    return cases;
}

}  // namespace

TEST(JsonModelPacked, ReadsAsTheObjectItWasMadeFrom)
{
    // One packer serves all the records in turn, so a record must read correctly whatever layout
    // was packed before it.
    JsonModel::Packer packer;
    for (const QJsonObject &object : packedCases()) {
        const JsonModel whole(object);
        const JsonModel packed = packer.pack<JsonModel>(object);
        EXPECT_EQ(packed.toJson(), object);
        EXPECT_EQ(packed.keys(), whole.keys());
        EXPECT_EQ(packed.size(), whole.size());
        EXPECT_EQ(packed.isEmpty(), whole.isEmpty());
        // Equality is checked with the packed record on either side, since the two operands are
        // stored differently.
        EXPECT_EQ(packed, whole);
        EXPECT_EQ(whole, packed);
        for (const char *key : {"id", "title", "status", "person_ids", "reminder", "名字", "Z", "a", "missing", ""}) {
            const QString text = QString::fromUtf8(key);
            EXPECT_EQ(packed.value(key), whole.value(key)) << key;
            EXPECT_EQ(packed.value(text), whole.value(text)) << key;
            EXPECT_EQ(packed.contains(text), whole.contains(text)) << key;
        }
    }
}

TEST(JsonModelPacked, WritesActAsOnTheObjectAndCopiesAreValues)
{
    using Write = std::function<void(JsonModel &)>;
    const std::vector<std::pair<const char *, Write>> writes{
        {"a key it has", [](JsonModel &m) { m.set("id", "t9"); }},
        {"undefined as null", [](JsonModel &m) { m.set("title", QJsonValue(QJsonValue::Undefined)); }},
        {"a new key", [](JsonModel &m) { m.set("notes", "n"); }},
        {"a removal", [](JsonModel &m) { m.remove("status"); }},
        {"a removal of an absent key", [](JsonModel &m) { m.remove("notes"); }},
        {"through data()", [](JsonModel &m) { m.data().insert("status", "completed"); }},
    };
    JsonModel::Packer packer;
    for (const auto &[name, write] : writes) {
        for (const QJsonObject &object : packedCases()) {
            JsonModel whole(object);
            const JsonModel packed = packer.pack<JsonModel>(object);
            JsonModel written = packed;
            // Before the write the copy still shares its data with packed. This makes the checks
            // below meaningful: the write has to separate the two.
            EXPECT_TRUE(JsonModel::sharesData(written, packed)) << name;
            write(whole);
            write(written);
            EXPECT_EQ(written.toJson(), whole.toJson()) << name;
            EXPECT_EQ(written.keys(), whole.keys()) << name;
            EXPECT_EQ(written.value("id"), whole.value("id")) << name;
            EXPECT_EQ(written.value("title"), whole.value("title")) << name;
            EXPECT_EQ(packed.toJson(), object) << name;  // the copy it was written through is untouched
            // The two stay equal only where the write changed nothing, as when the absent key
            // notes is removed.
            EXPECT_EQ(written == packed, whole.toJson() == object) << name;
        }
    }
}

TEST(JsonModelPacked, CopiesShareAndRecordsOfOneLayoutDoNot)
{
    JsonModel::Packer packer;
    const JsonModel a = packer.pack<JsonModel>(packedCases()[0]);
    // The same object packed a second time: equal to the first in content, but with values of its
    // own, so it does not count as shared.
    const JsonModel b = packer.pack<JsonModel>(packedCases()[0]);
    const JsonModel c = packer.pack<JsonModel>(packedCases()[1]);
    const JsonModel copy = a;
    EXPECT_TRUE(JsonModel::sharesData(a, copy));
    EXPECT_FALSE(JsonModel::sharesData(a, b));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_FALSE(JsonModel::sharesData(a, JsonModel(packedCases()[0])));

    // Squeezing acts on a copy that still shares with a, and must change neither the content of
    // the copy nor that of a.
    JsonModel squeezed = copy;
    squeezed.squeeze();
    EXPECT_EQ(squeezed, a);
}

namespace {

// Declared ahead because pooledCases calls it before its definition.
QList<QJsonObject> pooledObjects();

// The records of `objects` packed with their values in one list, one after another.
QList<JsonModel> sharingValues(const QList<QJsonObject> &objects)
{
    QJsonArray values;
    QList<std::pair<JsonModel::LayoutPtr, qsizetype>> places;
    for (const QJsonObject &object : objects) {
        // The record's place is the length of the list before its own values go in. The first four
        // packed cases have four values each, so they start at 0, 4, 8 and 12, and the empty one
        // at 16 takes no room. Values are appended in the order of the object's keys, which the
        // layout must match.
        places.append({JsonModel::LayoutPtr(new JsonModel::Layout(object.keys())), values.size()});
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            values.append(it.value());
    }
    // Records are made only once the list is complete, so they all receive the same one. Made
    // inside the first loop, they would hold shorter, separate lists.
    QList<JsonModel> records;
    for (const auto &[layout, first] : places)
        records.append(JsonModel::packed<JsonModel>(layout, values, first));
    return records;
}

// The packed cases sharing one list of values, many times over, with a record of long texts among them.
QList<JsonModel> pooledCases()
{
    return sharingValues(pooledObjects());
}

QList<QJsonObject> pooledObjects()
{
    QList<QJsonObject> objects;
    // 300 rounds of five cases plus the long text make 1501 records. The case at index i is
    // packedCases()[i % 5], except for the last.
    for (int round = 0; round < 300; ++round)
        objects.append(packedCases());
    objects.append(QJsonObject{{"id", "t4"}, {"title", QString(9000, QChar(0x4EFB))}});
    return objects;
}

}  // namespace

TEST(JsonModelPooled, ReadAndCompareAsTheObjectsTheyWereMadeFrom)
{
    JsonModel::Packer packer;
    const QList<JsonModel> pooled = pooledCases();
    const QList<QJsonObject> objects = pooledObjects();
    ASSERT_EQ(pooled.size(), objects.size());
    for (qsizetype i = 0; i < pooled.size(); ++i) {
        const JsonModel whole(objects[i]);
        const JsonModel packed = packer.pack<JsonModel>(objects[i]);
        EXPECT_EQ(pooled[i].toJson(), objects[i]) << i;
        EXPECT_EQ(pooled[i].keys(), whole.keys()) << i;
        EXPECT_EQ(pooled[i].size(), whole.size()) << i;
        EXPECT_EQ(pooled[i], whole) << i;
        EXPECT_EQ(whole, pooled[i]) << i;
        EXPECT_EQ(pooled[i], packed) << i;
        EXPECT_EQ(packed, pooled[i]) << i;
        for (const char *key : {"id", "title", "status", "person_ids", "reminder", "名字", "Z", "a", "missing"})
            EXPECT_EQ(pooled[i].value(key), whole.value(key)) << i << key;
        // Neighbours are other records.
        if (i > 0) {
            EXPECT_EQ(pooled[i] == pooled[i - 1], objects[i] == objects[i - 1]) << i;
        }
        const JsonModel copy = pooled[i];
        EXPECT_TRUE(JsonModel::sharesData(copy, pooled[i])) << i;
        if (i > 0) {
            // Lying in the same list of values does not count as sharing; only a copy of the same
            // record does.
            EXPECT_FALSE(JsonModel::sharesData(pooled[i], pooled[i - 1])) << i;
        }
    }
}

TEST(JsonModelPooled, AWriteTouchesOnlyItsRecord)
{
    using Write = std::function<void(JsonModel &)>;
    const std::vector<std::pair<const char *, Write>> writes{
        {"a key it has", [](JsonModel &m) { m.set("id", "t9"); }},
        {"a new key", [](JsonModel &m) { m.set("notes", "n"); }},
        {"a removal", [](JsonModel &m) { m.remove("id"); }},
        {"through data()", [](JsonModel &m) { m.data().insert("status", "completed"); }},
    };
    const QList<QJsonObject> objects = pooledObjects();
    for (const auto &[name, write] : writes) {
        JsonModel::Packer packer;
        QList<JsonModel> pooled = pooledCases();
        // This copy of the list still shares with pooled, so a write that reached the common
        // values would show here.
        const QList<JsonModel> before = pooled;
        // Index 7 is the third case and the middle, 750, the first case again, so the writes meet
        // different layouts and places inside the list.
        for (const qsizetype at : {qsizetype(0), qsizetype(7), pooled.size() / 2}) {
            JsonModel whole(objects[at]);
            write(whole);
            write(pooled[at]);
            EXPECT_EQ(pooled[at].toJson(), whole.toJson()) << name << at;
            EXPECT_EQ(pooled[at], whole) << name << at;
            EXPECT_EQ(before[at].toJson(), objects[at]) << name << at;
        }
        // The records that were not written to must still read as their objects, even those right
        // beside a changed one.
        for (qsizetype i = 0; i < pooled.size(); ++i) {
            if (i != 0 && i != 7 && i != pooled.size() / 2) {
                EXPECT_EQ(pooled[i].toJson(), objects[i]) << name << i;
            }
        }
    }
}

TEST(JsonModelPooled, NumbersCompareAsTheirListsCompared)
{
    // Pairs that are equal in value but may be stored differently: integers and doubles, 2^60 in
    // both forms, and zero with and without a sign.
    const QList<QJsonValue> numbers{1, 1.0, 1.5, qint64(1) << 60, double(qint64(1) << 60), -0.0, 0};
    JsonModel::Packer packer;
    QList<QJsonObject> objects;
    QList<JsonModel> packed;
    for (const QJsonValue &n : numbers) {
        objects.append(QJsonObject{{"id", "t1"}, {"n", n}});
        packed.append(packer.pack<JsonModel>(objects.constLast()));
    }
    const QList<JsonModel> records = sharingValues(objects);
    for (qsizetype a = 0; a < numbers.size(); ++a) {
        // No outcome is fixed here for a pair. Records in a shared list only have to agree with
        // packed ones, whichever way those compare; the ids are equal, so the number decides.
        for (qsizetype b = 0; b < numbers.size(); ++b)
            EXPECT_EQ(records[a] == records[b], packed[a] == packed[b]) << a << " " << b;
    }
}
