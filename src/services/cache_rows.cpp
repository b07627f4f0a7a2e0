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

// A row as an object or as a record: the key's value, written or dropped.
class ObjectColumn {
public:
    ObjectColumn(QJsonObject &row, const QString &key) : _row(row), _key(key), _it(row.find(key)) {}
    bool present() const { return _it != _row.end(); }
    QJsonValue value() const { return _it.value(); }
    void write(const QJsonValue &value)
    {
        if (present())
            _it.value() = value;
        else
            _row.insert(_key, value);
    }
    void drop() { _row.erase(_it); }

private:
    QJsonObject &_row;
    const QString &_key;
    QJsonObject::iterator _it;
};

class RecordColumn {
public:
    RecordColumn(JsonModel &row, const QString &key) : _row(row), _key(key) {}
    bool present() const { return _row.contains(_key); }
    QJsonValue value() const { return _row.value(_key); }
    void write(const QJsonValue &value) { _row.set(_key, value); }
    void drop() { _row.remove(_key); }

private:
    JsonModel &_row;
    const QString &_key;
};

// A non-empty text is decoded; what does not decode, and any other value
// that is not null, becomes the fallback (a null one goes with the row's other
// nulls when they are dropped).
template <typename Column>
void decodeColumn(Column column, OnBadJson fallback, NullColumns nulls)
{
    if (!column.present()) {
        if (fallback == OnBadJson::EmptyList)
            column.write(QJsonArray());
        return;
    }
    const QJsonValue value = column.value();
    if (value.isString() && !value.toString().isEmpty()) {
        if (const auto decoded = decodeJson(value.toString())) {
            column.write(*decoded);
            return;
        }
        if (fallback == OnBadJson::KeepText)
            return;
    } else if (fallback == OnBadJson::KeepText || (value.isNull() && fallback == OnBadJson::Null)) {
        return;
    }
    if (fallback == OnBadJson::EmptyList)
        column.write(QJsonArray());
    else if (nulls == NullColumns::Dropped)
        column.drop();
    else
        column.write(QJsonValue(QJsonValue::Null));
}

template <typename Column, typename Row>
void decodeRows(const CacheSchema::Table &table, QList<Row> &rows, NullColumns nulls)
{
    const QLatin1StringView name(table.name);
    const QString personIds = QStringLiteral("person_ids");
    if (name == QLatin1StringView("persons")) {
        const QString contacts = QStringLiteral("contacts");
        const QString tags = QStringLiteral("tags");
        for (Row &row : rows) {
            decodeColumn(Column(row, contacts), OnBadJson::Null, nulls);
            decodeColumn(Column(row, tags), OnBadJson::KeepText, nulls);
        }
    } else if (name == QLatin1StringView("transactions")) {
        for (Row &row : rows)
            decodeColumn(Column(row, personIds), OnBadJson::EmptyList, nulls);
    } else if (name == QLatin1StringView("tasks")) {
        const QString reminder = QStringLiteral("reminder");
        for (Row &row : rows) {
            decodeColumn(Column(row, personIds), OnBadJson::Null, nulls);
            decodeColumn(Column(row, reminder), OnBadJson::Null, nulls);
        }
    }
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

const RowReader::PackedBlank &RowReader::packedBlankOf(quint64 mask)
{
    auto it = _packedBlanks.constFind(mask);
    if (it == _packedBlanks.cend()) {
        const Blank &blank = blankOf(mask);
        PackedBlank packed;
        packed.layout = JsonModel::LayoutPtr(new JsonModel::Layout(blank.row.keys()));
        packed.columns.assign(std::size_t(blank.row.size()), -1);
        for (qsizetype i = 0; i < blank.row.size(); ++i)
            packed.nulls.append(QJsonValue(QJsonValue::Null));
        for (int c = 0; c < int(_names.size()); ++c) {
            if (blank.positions[std::size_t(c)] >= 0)
                packed.columns[std::size_t(blank.positions[std::size_t(c)])] = c;
        }
        it = _packedBlanks.insert(mask, std::move(packed));
    }
    return *it;
}

bool RowReader::columnsOf(quint64 &mask, std::array<SqliteStatement::ColumnType, maskedColumns> &types)
{
    const int columns = int(_names.size());
    if (columns > maskedColumns)
        return false;
    mask = columns >= maskedColumns ? ~quint64(0) : (quint64(1) << columns) - 1;
    // Each column's type once: SQLite is asked for it again on every read.
    for (int c = 0; c < columns; ++c) {
        types[std::size_t(c)] = _statement.columnType(c);
        if (_nulls == NullColumns::Dropped && types[std::size_t(c)] == SqliteStatement::ColumnType::Null)
            mask &= ~(quint64(1) << c);
    }
    return true;
}

template <typename Row, typename Keyed, typename Masked>
QList<Row> RowReader::readRows(qsizetype limit, Keyed keyed, Masked masked)
{
    QList<Row> rows;
    while (!_done && rows.size() < limit) {
        if (!_statement.step()) {
            _done = true;
            break;
        }
        quint64 mask = 0;
        std::array<SqliteStatement::ColumnType, maskedColumns> types{};
        if (columnsOf(mask, types))
            rows.append(masked(mask, types));
        else
            rows.append(keyed());
    }
    return rows;
}

QList<JsonModel> RowReader::nextPacked(qsizetype limit)
{
    return readRows<JsonModel>(
        limit, [this] { return _packer.pack<JsonModel>(keyedRow()); },
        [this](quint64 mask, const std::array<SqliteStatement::ColumnType, maskedColumns> &types) {
        const PackedBlank &blank = packedBlankOf(mask);
        // The first value written copies the list of values, to their number.
        QJsonArray values = blank.nulls;
        for (std::size_t place = 0; place < blank.columns.size(); ++place) {
            const int c = blank.columns[place];
            const SqliteStatement::ColumnType type = types[std::size_t(c)];
            if (type != SqliteStatement::ColumnType::Null)
                values.replace(qsizetype(place), valueOf(c, type));
        }
        return JsonModel::packed<JsonModel>(blank.layout, std::move(values));
        });
}

QList<QJsonObject> RowReader::next(qsizetype limit)
{
    const int columns = int(_names.size());
    return readRows<QJsonObject>(
        limit, [this] { return keyedRow(); },
        [this, columns](quint64 mask, const std::array<SqliteStatement::ColumnType, maskedColumns> &types) {
        const Blank &blank = blankOf(mask);
        QJsonObject row = blank.row;
        for (int c = 0; c < columns; ++c) {
            const SqliteStatement::ColumnType type = types[std::size_t(c)];
            if (blank.positions[size_t(c)] >= 0 && type != SqliteStatement::ColumnType::Null)
                (row.begin() + blank.positions[size_t(c)]).value() = valueOf(c, type);
        }
        return row;
        });
}

void decodeListColumns(const CacheSchema::Table &table, QList<QJsonObject> &rows, NullColumns nulls)
{
    decodeRows<ObjectColumn>(table, rows, nulls);
}

void decodeListColumns(const CacheSchema::Table &table, QList<JsonModel> &rows, NullColumns nulls)
{
    decodeRows<RecordColumn>(table, rows, nulls);
}

}  // namespace CacheRows
