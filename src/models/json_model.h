#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstring>

// A record read from the server or the cache: one JSON object, owned by value.
// Server field names live in the record types: their getters read through the
// tolerant readers of utils/json/json_value.h, and callers use the getters.
class JsonModel {
public:
    JsonModel() = default;
    explicit JsonModel(QJsonObject data) : _data(std::move(data)) {}

    // A top-level copy of a map value; an empty map for anything else.
    static QJsonObject asMap(const QJsonValue &value);
    static QJsonObject asMap(const JsonModel &model) { return model._data; }

    // Whether the two share their data, as copies of one object do: equal
    // without a walk through their values.
    static bool sharesData(const QJsonObject &a, const QJsonObject &b)
    {
        static_assert(sizeof(QJsonObject) == sizeof(void *), "a QJsonObject is one shared-data pointer");
        return std::memcmp(static_cast<const void *>(&a), static_cast<const void *>(&b), sizeof(QJsonObject)) == 0;
    }

    // An equal copy that holds its list of values in storage of their own size
    // (a record built key by key grew it by doubling): for records kept long
    // and by the thousand. sharesData() does not take it for the record.
    static QJsonObject compacted(const QJsonObject &record);

    // The value under key; null (not undefined) when absent.
    QJsonValue value(const QString &key) const;
    // The same for a key written in the source: looked up as it stands,
    // without a QString made for every read.
    QJsonValue value(const char *key) const;
    // Stores the value and yields it. An undefined value is stored as null, so
    // the key is present afterwards.
    QJsonValue set(const QString &key, const QJsonValue &value);
    // Removes the key and yields its old value, null when absent.
    QJsonValue remove(const QString &key);

    QStringList keys() const { return _data.keys(); }
    bool contains(const QString &key) const { return _data.contains(key); }
    qsizetype size() const { return _data.size(); }
    bool isEmpty() const { return _data.isEmpty(); }

    // The wrapped map itself, not a copy.
    const QJsonObject &toJson() const { return _data; }
    QJsonObject &data() { return _data; }

private:
    QJsonObject _data;
};
