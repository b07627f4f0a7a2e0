/*
 * Checks how a feedback reply's error field is read: absent or null means the feedback was
 * accepted, and a value of another type is a refusal whose text is kept.
 */
#include "models/feedback_reply.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

TEST(FeedbackReply, AnErrorOfAnyTypeButNullIsARefusal)
{
    const struct {
        QJsonObject reply;
        // An empty string is still a refusal, so test for a value, not for text. Numbers and
        // booleans become their plain text, arrays and objects compact JSON.
        std::optional<QString> error;
    } cases[] = {
        {QJsonObject{}, std::nullopt},
        {QJsonObject{{"status", "ok"}, {"detail", "x"}}, std::nullopt},
        {QJsonObject{{"error", QJsonValue()}}, std::nullopt},
        {QJsonObject{{"error", "session_expired"}}, QString("session_expired")},
        {QJsonObject{{"error", ""}}, QString("")},
        {QJsonObject{{"error", 500}}, QString("500")},
        {QJsonObject{{"error", false}}, QString("false")},
        {QJsonObject{{"error", QJsonArray{"a", 1}}}, QString(R"(["a",1])")},
        {QJsonObject{{"error", QJsonObject{{"code", 3}}}}, QString(R"({"code":3})")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FeedbackReply(c.reply).error(), c.error)
            << QJsonDocument(c.reply).toJson(QJsonDocument::Compact).toStdString();
}
