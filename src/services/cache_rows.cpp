#include "services/cache_rows.h"

#include "models/json_model.h"
#include "services/cache_schema.h"
#include "services/sqlite_statement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1StringView>

#include <array>
#include <cstring>
#include <iterator>
#include <optional>

namespace CacheRows {
namespace {

// Decodes any JSON text, scalars included (QJsonDocument alone takes only arrays and objects).
std::optional<QJsonValue> decodeJson(const QString &text)
{
    QJsonParseError error{};
    // Lists and maps, the usual case, parse as they are.
    if (text.startsWith(QLatin1Char('[')) || text.startsWith(QLatin1Char('{'))) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return std::nullopt;
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[" + text.toUtf8() + "]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

enum class OnBadJson { Null, KeepText, EmptyList };

// A non-empty text is decoded; what does not decode, and any other value
// that is not null, becomes the fallback (a null one goes with the row's other
// nulls when they are dropped).
void decodeColumn(QJsonObject &row, const QString &key, OnBadJson fallback, NullColumns nulls)
{
    const auto it = row.find(key);
    if (it == row.end()) {
        if (fallback == OnBadJson::EmptyList)
            row.insert(key, QJsonArray());
        return;
    }
    const QJsonValue value = it.value();
    if (value.isString() && !value.toString().isEmpty()) {
        if (const auto decoded = decodeJson(value.toString())) {
            it.value() = *decoded;
            return;
        }
        if (fallback == OnBadJson::KeepText)
            return;
    } else if (fallback == OnBadJson::KeepText || (value.isNull() && fallback == OnBadJson::Null)) {
        return;
    }
    if (fallback == OnBadJson::EmptyList)
        it.value() = QJsonArray();
    else if (nulls == NullColumns::Dropped)
        row.erase(it);
    else
        it.value() = QJsonValue(QJsonValue::Null);
}

}  // namespace

RowReader::RowReader(SqliteStatement &statement, NullColumns nulls) : _statement(statement), _nulls(nulls)
{
    for (int c = 0; c < statement.columnCount(); ++c)
        _names.append(statement.columnName(c));
    _texts.resize(std::size_t(_names.size()));
}

QJsonValue RowReader::valueOf(int column, SqliteStatement::ColumnType type)
{
    if (type != SqliteStatement::ColumnType::Text)
        return _statement.columnValue(column, type);
    const QByteArrayView utf8 = _statement.columnUtf8(column);
    Texts &texts = _texts[std::size_t(column)];
    if (!texts.repeating || utf8.size() > sharedTextBytes)
        return QJsonValue(QString::fromUtf8(utf8));
    _probe.resize(utf8.size());
    std::memcpy(_probe.data(), utf8.data(), std::size_t(utf8.size()));
    const auto it = texts.values.constFind(_probe);
    if (it != texts.values.cend())
        return it.value();
    QJsonValue value(QString::fromUtf8(utf8));
    if (texts.values.size() < sharedTexts) {
        texts.values.insert(_probe, value);
    } else {
        texts.repeating = false;
        texts.values.clear();
    }
    return value;
}

RowReader::Blank RowReader::makeBlank(quint64 mask) const
{
    Blank blank;
    for (int c = 0; c < int(_names.size()); ++c) {
        if (mask & (quint64(1) << c))
            blank.row.insert(_names[c], QJsonValue(QJsonValue::Null));
    }
    for (int c = 0; c < int(_names.size()); ++c) {
        const auto it = blank.row.constFind(_names[c]);
        blank.positions.push_back(it == blank.row.constEnd() ? -1 : std::distance(blank.row.constBegin(), it));
    }
    return blank;
}

const RowReader::Blank &RowReader::blankOf(quint64 mask)
{
    auto it = _blanks.constFind(mask);
    if (it == _blanks.cend())
        it = _blanks.insert(mask, makeBlank(mask));
    return *it;
}

QJsonObject RowReader::keyedRow()
{
    QJsonObject row;
    for (int c = 0; c < int(_names.size()); ++c) {
        const SqliteStatement::ColumnType type = _statement.columnType(c);
        if (_nulls == NullColumns::Kept || type != SqliteStatement::ColumnType::Null)
            row.insert(_names[c], valueOf(c, type));
    }
    return JsonModel::compacted(row);
}

QList<QJsonObject> RowReader::next(qsizetype limit)
{
    QList<QJsonObject> rows;
    const int columns = int(_names.size());
    const quint64 all = columns >= maskedColumns ? ~quint64(0) : (quint64(1) << columns) - 1;
    while (!_done && rows.size() < limit) {
        if (!_statement.step()) {
            _done = true;
            break;
        }
        if (columns > maskedColumns) {
            rows.append(keyedRow());
            continue;
        }
        // Each column's type once: SQLite is asked for it again on every read.
        std::array<SqliteStatement::ColumnType, maskedColumns> types{};
        quint64 mask = all;
        for (int c = 0; c < columns; ++c) {
            types[std::size_t(c)] = _statement.columnType(c);
            if (_nulls == NullColumns::Dropped && types[std::size_t(c)] == SqliteStatement::ColumnType::Null)
                mask &= ~(quint64(1) << c);
        }
        const Blank &blank = blankOf(mask);
        QJsonObject row = blank.row;
        for (int c = 0; c < columns; ++c) {
            const SqliteStatement::ColumnType type = types[std::size_t(c)];
            if (blank.positions[size_t(c)] >= 0 && type != SqliteStatement::ColumnType::Null)
                (row.begin() + blank.positions[size_t(c)]).value() = valueOf(c, type);
        }
        rows.append(std::move(row));
    }
    return rows;
}

void decodeListColumns(const CacheSchema::Table &table, QList<QJsonObject> &rows, NullColumns nulls)
{
    const QLatin1StringView name(table.name);
    const QString personIds = QStringLiteral("person_ids");
    if (name == QLatin1StringView("persons")) {
        const QString contacts = QStringLiteral("contacts");
        const QString tags = QStringLiteral("tags");
        for (QJsonObject &row : rows) {
            decodeColumn(row, contacts, OnBadJson::Null, nulls);
            decodeColumn(row, tags, OnBadJson::KeepText, nulls);
        }
    } else if (name == QLatin1StringView("transactions")) {
        for (QJsonObject &row : rows)
            decodeColumn(row, personIds, OnBadJson::EmptyList, nulls);
    } else if (name == QLatin1StringView("tasks")) {
        const QString reminder = QStringLiteral("reminder");
        for (QJsonObject &row : rows) {
            decodeColumn(row, personIds, OnBadJson::Null, nulls);
            decodeColumn(row, reminder, OnBadJson::Null, nulls);
        }
    }
}

}  // namespace CacheRows
