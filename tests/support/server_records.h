#pragma once

#include <QJsonObject>
#include <QJsonValue>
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

}  // namespace test
