/*
 * Holds JsonText::appendCompact() byte for byte against QJsonDocument's compact output, and checks
 * that it adds to a buffer instead of replacing its content.
 */
#include "utils/json/json_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray compact(const QJsonValue &value)
{
    QByteArray out;
    JsonText::appendCompact(out, value);
    return out;
}

// A QJsonDocument has an array or an object at its root, so cases must be one of these; a bare
// number would come out as "{}" here.
QByteArray viaDocument(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

TEST(JsonText, WritesWhatQtsCompactDocumentWrites)
{
    // Two surrogate halves kept apart by a letter, so neither has a partner to form a character
    // with.
    const QString lone = QString(QChar(0xd83d)) + QStringLiteral("x") + QChar(0xdc31);
    const QJsonValue cases[] = {
        QJsonArray{},
        QJsonObject{},
        QJsonArray{"同事", "羽毛球"},
        QJsonArray{QJsonObject{{"type", "wechat"}, {"value", "wx1"}}},
        QJsonArray{"引号\"和\\斜杠", "控制\b\f\n\r\t\x01\x1f", "🐱猫", lone, "\x7f"},
        QJsonArray{0, -1, 42, qint64(9007199254740991), qint64(-9007199254740991), 0.5, -2.25, 1e300, 3.0, 0.1},
        QJsonArray{true, false, QJsonValue::Null, QJsonArray{QJsonArray{1}, QJsonObject{{"a", QJsonArray{}}}}},
        QJsonObject{{"level", 2}, {"名字", "值"}, {"k\"ey", QJsonObject{{"n", QJsonValue::Null}}}},
    };
    for (const QJsonValue &value : cases) {
        const QByteArray expected = viaDocument(value);
        EXPECT_EQ(compact(value), expected) << expected.constData();
    }
}

TEST(JsonText, AppendsToWhatTheBufferHolds)
{
    QByteArray out("x=");
    JsonText::appendCompact(out, QJsonArray{"a"});
    // A bare number works too, and nothing is put between the two values.
    JsonText::appendCompact(out, QJsonValue(7));
    EXPECT_EQ(out, QByteArray("x=[\"a\"]7"));
}

}  // namespace
