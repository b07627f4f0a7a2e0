#include "models/json_model.h"
#include "models/task.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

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

    copy.insert("id", "changed");
    copy.insert("extra", 1);
    copy.remove("tags");
    EXPECT_EQ(source, (QJsonObject{{"id", "p1"}, {"tags", QJsonArray{"a"}}}));

    // A model counts as a map.
    Task task(source);
    QJsonObject fromModel = JsonModel::asMap(task);
    fromModel.insert("title", "new");
    EXPECT_FALSE(task.contains("title"));
}

TEST(JsonModelCompacted, AnEqualCopyOfItsOwnWhateverTheValues)
{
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
    EXPECT_EQ(model.set("d", QJsonValue(QJsonValue::Undefined)), QJsonValue(QJsonValue::Null));
    EXPECT_TRUE(model.contains("d"));  // assigning keeps the key present
    EXPECT_EQ(model.keys(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(model.size(), 4);

    EXPECT_EQ(model.remove("a"), QJsonValue(1));
    EXPECT_TRUE(model.remove("a").isNull());
    EXPECT_FALSE(model.remove("nope").isUndefined());
    EXPECT_EQ(model.toJson(), (QJsonObject{{"b", QJsonValue()}, {"c", "x"}, {"d", QJsonValue()}}));

    model.data() = QJsonObject();
    EXPECT_TRUE(model.isEmpty());
}

TEST(JsonModel, ToJsonIsTheWrappedMapAndCopiesAreValues)
{
    Task task(QJsonObject{{"title", "a"}});
    const QJsonObject *wrapped = &task.toJson();
    task.data().insert("title", "b");
    EXPECT_EQ(wrapped, &task.toJson());
    EXPECT_EQ((*wrapped)["title"], QJsonValue("b"));

    Task copy = task;
    copy.set("title", "c");
    EXPECT_EQ(task.title(), "b");
    EXPECT_EQ(copy.title(), "c");
}

TEST(JsonModel, KeysWrittenInTheSourceReadAsTheirTexts)
{
    const JsonModel model(QJsonObject{{"id", "p1"}, {"n", QJsonValue()}, {QStringLiteral("名字"), "张三"}});
    for (const char *key : {"id", "n", "missing", "名字", ""}) {
        const QString text = QString::fromUtf8(key);
        EXPECT_EQ(model.value(key), model.value(text)) << key;
        EXPECT_FALSE(model.value(key).isUndefined()) << key;
    }
    EXPECT_EQ(model.value("名字"), QJsonValue(QStringLiteral("张三")));
    EXPECT_TRUE(model.value("missing").isNull());
}
