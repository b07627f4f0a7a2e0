#pragma once

#include "services/cache_write_rules.h"

#include <QByteArray>
#include <QCborValue>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QStringEncoder>

#include <vector>

class SqliteStatement;

// Binds records to the upsert straight from their JSON values: a missing key
// or null as NULL, booleans as 1/0, integral numbers as integers, texts
// encoded once into a buffer of their column that SQLite reads in place,
// lists and maps as their compact JSON text. The buffers keep their memory
// from row to row.
class RecordBinder {
public:
    explicit RecordBinder(const CacheSchema::Table &table);

    // Rows of a batch mostly share their keys: the column of each key position
    // is worked out once, and a later row with the same keys, checked in place
    // without copying them out, is bound by position.
    void bind(SqliteStatement &statement, const QJsonObject &record);

private:
    bool hasShapeOf(const QJsonObject &record) const;
    void learnShape(const QJsonObject &record);
    void bindMissing(SqliteStatement &statement, int c);
    void bindValue(SqliteStatement &statement, int c, QJsonValueConstRef value);
    void bindText(SqliteStatement &statement, int c, QStringView text);
    template <typename Value>
    void bindJson(SqliteStatement &statement, int c, const Value &json);

    CacheSchema::WriteRules _rules;
    std::vector<QLatin1StringView> _keys;
    // The keys of the last row bound, the column of each (-1: none) and the columns it lacks.
    std::vector<QCborValue> _shapeKeys;
    std::vector<int> _shapeColumns;
    std::vector<int> _shapeMissing;
    std::vector<QByteArray> _buffers;
    QStringEncoder _utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};
