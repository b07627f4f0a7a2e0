/*
 * Pins the tables behind five enums: the order of their entries, the text used on the wire, the
 * Chinese label and, where there is one, the colour. Each test walks its expected rows beside
 * all(), checks every column and parses the wire text back to the value. It then feeds in text or
 * JSON values that match no entry. The task and transaction enums answer those with a fixed
 * fallback, while the relation type answers with nullopt, so its caller can tell an unknown type
 * from a real one.
 */
#include "models/relation_edge_type.h"
#include "models/task_priority.h"
#include "models/task_status.h"
#include "models/transaction_direction.h"
#include "models/transaction_type.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

// The using directive is local to each test, because all(), wire() and label() exist under the
// same names in every one of these namespaces.
TEST(TaskStatus, TableAndFallback)
{
    using namespace TaskStatuses;
    // Asserted before the loop, which indexes all() by row number and would run past the end of a
    // shorter table.
    ASSERT_EQ(all().size(), 4);
    const struct {
        TaskStatus value;
        const char *wire, *label;
        // QRgb is laid out as 0xAARRGGBB; the leading FF makes each colour opaque.
        QRgb color;
    } rows[] = {
        {TaskStatus::pending, "pending", "待办", 0xFFFFB74D},
        {TaskStatus::inProgress, "in_progress", "进行中", 0xFF4A90D9},
        {TaskStatus::completed, "completed", "已完成", 0xFF6ECB62},
        {TaskStatus::cancelled, "cancelled", "已取消", 0xFF9E9E9E},
    };
    for (qsizetype i = 0; i < 4; ++i) {
        // Compares by position, so reordering the table fails the test even when every entry is
        // still there.
        const auto &r = rows[i];
        EXPECT_EQ(all()[i].value, r.value);
        EXPECT_EQ(wire(r.value), r.wire);
        EXPECT_EQ(label(r.value), QString::fromUtf8(r.label));
        EXPECT_EQ(color(r.value), r.color);
        EXPECT_EQ(fromValue(QJsonValue(r.wire)), r.value);
    }
    // Matching is exact and case-sensitive. Wrong case, unknown or empty text, a number, null and
    // a missing value all become pending.
    for (const QJsonValue &v : {QJsonValue("Pending"), QJsonValue("done"), QJsonValue(""), QJsonValue(1),
                                QJsonValue(QJsonValue::Null), QJsonValue(QJsonValue::Undefined)})
        EXPECT_EQ(fromValue(v), TaskStatus::pending);
    // A capital letter is enough to lose the match: "Completed" is read as pending, not as
    // completed.
    EXPECT_EQ(fromValue(QJsonValue("Completed")), TaskStatus::pending);
}

TEST(TaskPriority, TableAndFallback)
{
    using namespace TaskPriorities;
    const struct {
        TaskPriority value;
        const char *wire, *label;
        QRgb color;
    } rows[] = {
        {TaskPriority::high, "high", "高优先级", 0xFFE53935},
        {TaskPriority::medium, "medium", "中优先级", 0xFFFFB74D},
        {TaskPriority::low, "low", "低优先级", 0xFF4A90D9},
    };
    ASSERT_EQ(all().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        const auto &r = rows[i];
        EXPECT_EQ(all()[i].value, r.value);
        EXPECT_EQ(wire(r.value), r.wire);
        EXPECT_EQ(label(r.value), QString::fromUtf8(r.label));
        EXPECT_EQ(color(r.value), r.color);
        EXPECT_EQ(fromValue(QJsonValue(r.wire)), r.value);
    }
    // The fallback is medium, the middle row, so it cannot be replaced by taking the first entry
    // of the table.
    for (const QJsonValue &v : {QJsonValue("HIGH"), QJsonValue("urgent"), QJsonValue(QJsonValue::Null)})
        EXPECT_EQ(fromValue(v), TaskPriority::medium);
}

TEST(TransactionType, TableAndFallback)
{
    using namespace TransactionTypes;
    const struct {
        TransactionType value;
        const char *wire, *label;
    } rows[] = {
        {TransactionType::business, "business", "商务"}, {TransactionType::social, "social", "社交"},
        {TransactionType::daily, "daily", "日常"},       {TransactionType::gift, "gift", "礼物"},
        {TransactionType::other, "other", "其他"},       {TransactionType::transfer, "transfer", "转账"},
    };
    ASSERT_EQ(all().size(), 6);
    for (qsizetype i = 0; i < 6; ++i) {
        const auto &r = rows[i];
        EXPECT_EQ(all()[i].value, r.value);
        EXPECT_EQ(wire(r.value), r.wire);
        EXPECT_EQ(label(r.value), QString::fromUtf8(r.label));
        EXPECT_EQ(fromValue(QJsonValue(r.wire)), r.value);
    }
    // Unknown types become other, which is not the last entry: transfer comes after it.
    for (const QJsonValue &v : {QJsonValue("Gift"), QJsonValue("food"), QJsonValue(QJsonValue::Null)})
        EXPECT_EQ(fromValue(v), TransactionType::other);
}

TEST(TransactionDirection, TableAndFallback)
{
    using namespace TransactionDirections;
    const struct {
        TransactionDirection value;
        const char *wire, *label;
        QRgb color;
    } rows[] = {
        {TransactionDirection::expense, "expense", "支出", 0xFFE53935},
        {TransactionDirection::income, "income", "收入", 0xFF6ECB62},
        {TransactionDirection::transfer, "transfer", "转账", 0xFF4A90D9},
    };
    ASSERT_EQ(all().size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        const auto &r = rows[i];
        EXPECT_EQ(all()[i].value, r.value);
        EXPECT_EQ(wire(r.value), r.wire);
        EXPECT_EQ(label(r.value), QString::fromUtf8(r.label));
        EXPECT_EQ(color(r.value), r.color);
        EXPECT_EQ(fromValue(QJsonValue(r.wire)), r.value);
    }
    // Something that is not a string, such as true, or a missing value is read as expense, the
    // same as text in the wrong case.
    for (const QJsonValue &v : {QJsonValue("INCOME"), QJsonValue(true), QJsonValue(QJsonValue::Undefined)})
        EXPECT_EQ(fromValue(v), TransactionDirection::expense);
}

TEST(RelationEdgeType, TableAndTryParse)
{
    using namespace RelationEdgeTypes;
    // friend_ has its underscore because friend is a C++ keyword; the wire text stays "friend".
    const struct {
        RelationEdgeType value;
        const char *wire, *label;
        QRgb color;
    } rows[] = {
        {RelationEdgeType::myRelation, "my_relation", "我的联系人", 0xFF4A90D9},
        {RelationEdgeType::friend_, "friend", "朋友", 0xFF4CAF50},
        {RelationEdgeType::colleague, "colleague", "同事", 0xFF2196F3},
        {RelationEdgeType::relative, "relative", "亲属", 0xFFFF9800},
        {RelationEdgeType::classmate, "classmate", "同学", 0xFF9C27B0},
        {RelationEdgeType::client, "client", "客户", 0xFFF44336},
        {RelationEdgeType::partner, "partner", "合作伙伴", 0xFF00BCD4},
        {RelationEdgeType::referrer, "referrer", "介绍人", 0xFF795548},
        {RelationEdgeType::other, "other", "其他", 0xFF607D8B},
    };
    ASSERT_EQ(all().size(), 9);
    for (qsizetype i = 0; i < 9; ++i) {
        const auto &r = rows[i];
        EXPECT_EQ(all()[i].value, r.value);
        EXPECT_EQ(wire(r.value), r.wire);
        EXPECT_EQ(label(r.value), QString::fromUtf8(r.label));
        EXPECT_EQ(color(r.value), r.color);
        EXPECT_EQ(tryParse(r.wire), r.value);
    }
    // Null and empty strings, changed case, a leading space and a label in place of the wire text
    // all fail to parse; the input is not trimmed or folded first.
    for (const QString &text : {QString(), QString(""), QString("My_Relation"), QString("MY_RELATION"),
                                QString(" friend"), QString::fromUtf8("朋友")})
        EXPECT_EQ(tryParse(text), std::nullopt) << text.toStdString();
}
