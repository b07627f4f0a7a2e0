#pragma once

#include "support/fake_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace test {

// A task as the server sends it for user "u1", "pending" unless `fields` say
// otherwise.
inline QJsonObject taskRecord(const QString &id, const QString &title, QJsonObject fields = {})
{
    fields.insert("id", id);
    fields.insert("title", title);
    fields.insert("user_id", "u1");
    if (!fields.contains("status"))
        fields.insert("status", "pending");
    return fields;
}

// A transaction as the server sends it for user "u1": a transfer is of type
// "transfer", the others "daily".
inline QJsonObject transactionRecord(const QString &id, const QString &direction, const QJsonValue &amount,
                                     const QJsonValue &date, QJsonObject extra = {})
{
    extra.insert("id", id);
    extra.insert("user_id", "u1");
    extra.insert("direction", direction);
    extra.insert("type", direction == "transfer" ? "transfer" : "daily");
    extra.insert("amount", amount);
    extra.insert("date", date);
    return extra;
}

// Answers every "/sync/pull" with one last page: `people` (persons of user "u1",
// as the server keeps them) for the persons table, nothing for the others.
inline void servePulledPeople(FakeServer &server, const QList<QPair<QString, QString>> &people)
{
    server.onHandler("POST", "/sync/pull", [people](const RestRequest &request) {
        QJsonArray records;
        if (FakeServer::jsonBody(request).value("table_name") == QLatin1String("persons"))
            for (const auto &[id, name] : people)
                records.append(QJsonObject{{"id", id},
                                           {"user_id", "u1"},
                                           {"name", name},
                                           {"is_active", 1},
                                           {"updated_at", "2024-03-01T00:00:00"}});
        return RestReply::json(200, toJsonBytes(QJsonObject{{"records", records}, {"has_more", false}}));
    });
}

}  // namespace test
