/*
 * Binds JSON records to the parameters of a prepared statement, one parameter per table column.
 * The key layout of the last record is cached, so a record with the same keys goes straight from
 * key position to column, and another layout is learned first. Values are then bound by their JSON
 * type, with per-column rules for defaults and list columns. Text and JSON are encoded into one
 * buffer per column, which the statement reads in place.
 */
#include "services/record_binder.h"

#include "services/sqlite_statement.h"
#include "utils/json/json_text.h"

#include <QCborMap>
#include <QJsonArray>

using CacheSchema::Table;

RecordBinder::RecordBinder(const Table &table)
    : _rules(CacheSchema::writeRulesFor(table)), _buffers(table.columns.size())
{
    // Same order as the table's columns: index c here is also the index into _buffers, and SQLite
    // parameter c + 1, since parameters count from 1. These are views, so the column names must
    // outlive the binder.
    for (const CacheSchema::Column &column : table.columns)
        _keys.emplace_back(column.name);
}

void RecordBinder::bind(SqliteStatement &statement, const QJsonObject &record)
{
    if (!hasShapeOf(record))
        learnShape(record);
    qsizetype position = 0;
    for (auto it = record.constBegin(), end = record.constEnd(); it != end; ++it, ++position) {
        if (const int c = _shapeColumns[position]; c >= 0)
            bindValue(statement, c, it.value());
    }
    // SQLite keeps a parameter's value across a reset, so a column skipped here could carry over
    // the previous row's value.
    for (const int c : _shapeMissing)
        bindMissing(statement, c);
}

bool RecordBinder::hasShapeOf(const QJsonObject &record) const
{
    if (record.size() != qsizetype(_shapeKeys.size()))
        return false;
    // Shares the record's storage: its keys compare where they are.
    const QCborMap keys = QCborMap::fromJsonObject(record);
    // QJsonObject keeps its keys sorted, so two records with the same keys list them in the same
    // order and a comparison by position is enough.
    std::size_t position = 0;
    for (auto it = keys.constBegin(), end = keys.constEnd(); it != end; ++it, ++position) {
        if (it.key() != _shapeKeys[position])
            return false;
    }
    return true;
}

// With columns id and name, a record with the keys extra and id gives _shapeColumns {-1, 0} and
// _shapeMissing {1}: extra is skipped and name is bound as missing.
void RecordBinder::learnShape(const QJsonObject &record)
{
    _shapeKeys.clear();
    _shapeColumns.clear();
    std::vector<bool> present(_keys.size(), false);
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        const QString key = it.key();
        int column = -1;
        for (int c = 0; c < int(_keys.size()); ++c) {
            if (key == _keys[c]) {
                column = c;
                present[c] = true;
                break;
            }
        }
        _shapeKeys.emplace_back(key);
        _shapeColumns.push_back(column);
    }
    _shapeMissing.clear();
    for (int c = 0; c < int(_keys.size()); ++c) {
        if (!present[c])
            _shapeMissing.push_back(c);
    }
}

// Defaults for an absent key. They differ from those for an explicit null in one column:
// locallyUpdated gets 0 here, but NULL in bindValue.
void RecordBinder::bindMissing(SqliteStatement &statement, int c)
{
    if (c == _rules.locallyUpdated)
        statement.bind(c + 1, qint64(0));
    else if (c == _rules.isActive)
        statement.bind(c + 1, qint64(1));
    else if (c == _rules.systemUserId)
        bindText(statement, c, QStringLiteral("system"));
    else
        statement.bindNull(c + 1);
}

void RecordBinder::bindValue(SqliteStatement &statement, int c, QJsonValueConstRef value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        if (c == _rules.systemUserId)
            return bindText(statement, c, QStringLiteral("system"));
        if (c == _rules.isActive)
            return statement.bind(c + 1, qint64(1));
        statement.bindNull(c + 1);
        return;
    case QJsonValue::Bool:
        // A list column always holds a JSON list, so a lone true is stored as the text [true].
        if (c == _rules.wrapped)
            return bindJson(statement, c, QJsonArray{value.toBool()});
        statement.bind(c + 1, qint64(value.toBool() ? 1 : 0));
        return;
    case QJsonValue::Double: {
        if (c == _rules.wrapped)
            return bindJson(statement, c, QJsonArray{QJsonValue(value)});
        // toInteger() gives the default for a non-integral number, so a mismatch means a real.
        const double d = value.toDouble();
        const qint64 i = value.toInteger();
        // 3.0 gives 3 and is bound as an integer; 2.5 gives the default 0, which differs from 2.5,
        // and is bound as a real.
        if (double(i) == d)
            statement.bind(c + 1, i);
        else
            statement.bind(c + 1, d);
        return;
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        if (c == _rules.systemUserId && text.isEmpty())
            return bindText(statement, c, QStringLiteral("system"));
        bindText(statement, c, text);
        return;
    }
    case QJsonValue::Array:
        return bindJson(statement, c, value);
    case QJsonValue::Object:
        // A map in a list column stands for a list of one.
        if (c == _rules.wrapped)
            return bindJson(statement, c, QJsonArray{value.toObject()});
        return bindJson(statement, c, value);
    }
}

void RecordBinder::bindText(SqliteStatement &statement, int c, QStringView text)
{
    QByteArray &buffer = _buffers[c];
    // An upper bound for the encoded size, not the exact one. The buffer only grows here and may
    // be longer than the text, so the bound length is taken from the end pointer.
    const qsizetype room = _utf8.requiredSpace(text.size());
    if (buffer.size() < room)
        buffer.resize(room);
    const char *start = buffer.constData();
    const char *end = _utf8.appendToBuffer(buffer.data(), text);
    // The statement reads this memory when it runs, so the buffer must stay unchanged until then.
    // One buffer per column keeps the texts of a row from overwriting each other.
    statement.bindStaticText(c + 1, start, end - start);
}

template <typename Value>
void RecordBinder::bindJson(SqliteStatement &statement, int c, const Value &json)
{
    QByteArray &buffer = _buffers[c];
    buffer.resize(0);  // keeps its memory
    JsonText::appendCompact(buffer, json);
    statement.bindStaticText(c + 1, buffer.constData(), buffer.size());
}
