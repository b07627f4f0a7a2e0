/*
 * Turns the rows of an SQLite statement into JSON objects or packed records. RowReader notes in a
 * bit mask which columns a row will have as keys, and rows with the same mask share a prepared key
 * set, so keys are not sorted again for each row. What it learns of masks and repeated texts stays
 * in the reader from one call to the next. JSON columns go through decodeColumn(), which works on
 * objects, records and staged values alike through small adaptors: next() leaves that decoding to
 * decodeListColumns(), while nextPacked() does it before a row is packed.
 */
#include "services/cache_rows.h"

#include "models/json_model.h"
#include "services/cache_schema.h"
#include "services/sqlite_statement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>

namespace CacheRows {

// What becomes of a column that does not decode: Null makes it null, or drops it where nulls are
// dropped; KeepText leaves the value as it was; EmptyList writes [], even where the row lacks the
// key.
enum class OnBadJson : int { Null, KeepText, EmptyList };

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
    // Wrapped in brackets, a scalar parses as a list of one: 5 becomes [5] and gives 5. The size
    // check refuses a text that only becomes valid by the wrapping, such as 1,2, which would give
    // two values.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[" + text.toUtf8() + "]"), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// A row as an object or as a record: the key's value, written or dropped.
class ObjectColumn {
public:
    // The key is looked up once, and the iterator does not follow an insert, so an adaptor is good
    // for a single write or drop.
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
    // A null person_ids that was dropped from its row has no key here, yet must still come out as
    // an empty list.
    if (!column.present()) {
        if (fallback == OnBadJson::EmptyList)
            column.write(QJsonArray());
        return;
    }
    // Run this once per row: a column already decoded to a list is no longer a string, so under
    // Null or EmptyList a second pass would replace it with the fallback. An empty text counts as
    // not decoding: it stays under KeepText and becomes the fallback otherwise.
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

// One column of a packed row being read: its bit in the row's mask, its
// value, and what its text takes in a list of values.
class StagedColumn {
public:
    StagedColumn(quint64 &mask, int column, QJsonValue &value, qsizetype &texts)
        : _mask(mask), _bit(quint64(1) << column), _value(value), _texts(texts)
    {}
    bool present() const { return (_mask & _bit) != 0; }
    QJsonValue value() const { return _value; }
    // Setting the bit brings back a column that was left out as null, and the text size is taken
    // anew, because a decoded list no longer counts as the text it came from.
    void write(const QJsonValue &value)
    {
        _mask |= _bit;
        _value = value;
        _texts = value.isString() ? textBytes(value.toString()) : 0;
    }
    // The staged value stays behind, but without its bit it is not packed.
    void drop() { _mask &= ~_bit; }

    // What a text takes in a list of values: its length and its characters,
    // one byte each when ASCII, else two, rounded up to eight.
    static qsizetype textBytes(qsizetype units, bool ascii)
    {
        // Five ASCII characters take 8 + 5 = 13, rounded up to 16; five others take 8 + 10 = 18,
        // rounded up to 24.
        return (8 + units * (ascii ? 1 : 2) + 7) & ~qsizetype(7);
    }
    static qsizetype textBytes(const QString &text)
    {
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        return textBytes(text.size(), ascii);
    }
    static qsizetype textBytes(QByteArrayView utf8)
    {
        qsizetype units = 0;
        bool ascii = true;
        for (const char ch : utf8) {
            const auto byte = uchar(ch);
            ascii = ascii && byte < 0x80;
            // Counts the UTF-16 units the text will have without converting it: one for each byte
            // that is not a continuation byte, and one more for the lead of a four-byte sequence,
            // which becomes a surrogate pair. So C3 A9 counts as 1 and F0 9F 98 80 as 2.
            units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
        }
        return textBytes(ascii ? utf8.size() : units, ascii);
    }

private:
    quint64 &_mask;
    const quint64 _bit;
    QJsonValue &_value;
    qsizetype &_texts;
};

struct ListColumn {
    const char *name;
    OnBadJson fallback;
};

// The JSON columns of a table, as its list reads decode them.
std::vector<ListColumn> listColumns(const CacheSchema::Table &table)
{
    // Both row forms take their JSON columns from here; a column not listed keeps its raw text.
    const QLatin1StringView name(table.name);
    if (name == QLatin1StringView("persons"))
        return {{"contacts", OnBadJson::Null}, {"tags", OnBadJson::KeepText}};
    if (name == QLatin1StringView("transactions"))
        return {{"person_ids", OnBadJson::EmptyList}};
    if (name == QLatin1StringView("tasks"))
        return {{"person_ids", OnBadJson::Null}, {"reminder", OnBadJson::Null}};
    return {};
}

template <typename Column, typename Row>
void decodeRows(const CacheSchema::Table &table, QList<Row> &rows, NullColumns nulls)
{
    for (const ListColumn &column : listColumns(table)) {
        // Made once per column, outside the row loop; the adaptors hold a reference to it.
        const QString key = QString::fromLatin1(column.name);
        for (Row &row : rows)
            decodeColumn(Column(row, key), column.fallback, nulls);
    }
}

// A packed row's texts fill at most one allocation of 16 KiB (its header and
// end mark aside) in the list of values it shares: the list grows its texts
// by doubling, so a list cut just short of a power of two holds them without
// a slack.
constexpr qsizetype kSharedTexts = 16 * 1024 - 64;

}  // namespace

// Names are read once, and a column's index in _names is its index in the statement and its bit in
// the masks.
RowReader::RowReader(SqliteStatement &statement, NullColumns nulls) : _statement(statement), _nulls(nulls)
{
    for (int c = 0; c < statement.columnCount(); ++c)
        _names.append(statement.columnName(c));
    _texts.resize(std::size_t(_names.size()));
}

// Gives equal short texts of a column one shared value instead of a new string for each row. Long
// texts, and columns found not to repeat, are converted directly.
QJsonValue RowReader::valueOf(int column, SqliteStatement::ColumnType type)
{
    if (type != SqliteStatement::ColumnType::Text)
        return _statement.columnValue(column, type);
    const QByteArrayView utf8 = _statement.columnUtf8(column);
    Texts &texts = _texts[std::size_t(column)];
    if (!texts.repeating || utf8.size() > sharedTextBytes)
        return QJsonValue(QString::fromUtf8(utf8));
    // The buffer is reused for each lookup, so a text seen before costs no new key.
    _probe.resize(utf8.size());
    std::memcpy(_probe.data(), utf8.data(), std::size_t(utf8.size()));
    const auto it = texts.values.constFind(_probe);
    if (it != texts.values.cend())
        return it.value();
    QJsonValue value(QString::fromUtf8(utf8));
    if (texts.values.size() < sharedTexts) {
        // The stored key shares the probe's bytes; the next resize or write detaches the probe and
        // leaves the key as it is.
        texts.values.insert(_probe, value);
    } else {
        // A new text when the table is full shows that the column hardly repeats: its table is
        // freed, and later rows skip the lookup.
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
    // A second pass, because QJsonObject keeps its keys sorted and an insert shifts those after
    // it. Columns id, name, due with mask 101 give the keys due, id, and so the positions 1, -1,
    // 0.
    for (int c = 0; c < int(_names.size()); ++c) {
        const auto it = blank.row.constFind(_names[c]);
        blank.positions.push_back(it == blank.row.constEnd() ? -1 : std::distance(blank.row.constBegin(), it));
    }
    return blank;
}

// One blank for each pattern of present columns. The reference points into the cache, so use it
// before asking for another mask.
const RowReader::Blank &RowReader::blankOf(quint64 mask)
{
    auto it = _blanks.constFind(mask);
    if (it == _blanks.cend())
        it = _blanks.insert(mask, makeBlank(mask));
    return *it;
}

// Builds a row key by key, for statements with more columns than a mask can hold.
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
        for (int c = 0; c < int(_names.size()); ++c) {
            // Turns the positions round, from key to column, so that values can be appended in key
            // order: the positions 1, -1, 0 become the columns 2, 0.
            if (blank.positions[std::size_t(c)] >= 0)
                packed.columns[std::size_t(blank.positions[std::size_t(c)])] = c;
        }
        it = _packedBlanks.insert(mask, std::move(packed));
    }
    return *it;
}

// Fills the mask and the types of the current row, or returns false when there are too many
// columns for a mask. Three columns start as 111, and a null in the second makes it 101 when nulls
// are dropped; when they are kept, each bit stays set.
bool RowReader::columnsOf(quint64 &mask, std::array<SqliteStatement::ColumnType, maskedColumns> &types)
{
    const int columns = int(_names.size());
    if (columns > maskedColumns)
        return false;
    // The full width is a case of its own because shifting a 64-bit value by 64 is undefined.
    mask = columns >= maskedColumns ? ~quint64(0) : (quint64(1) << columns) - 1;
    // Each column's type once: SQLite is asked for it again on every read.
    for (int c = 0; c < columns; ++c) {
        types[std::size_t(c)] = _statement.columnType(c);
        if (_nulls == NullColumns::Dropped && types[std::size_t(c)] == SqliteStatement::ColumnType::Null)
            mask &= ~(quint64(1) << c);
    }
    return true;
}

// Remembers the end, since SQLite may run a finished statement again from its start when it is
// stepped once more.
bool RowReader::stepped()
{
    if (_done)
        return false;
    _done = !_statement.step();
    return !_done;
}

template <typename Row, typename Keyed, typename Masked>
QList<Row> RowReader::readRows(qsizetype limit, Keyed keyed, Masked masked)
{
    QList<Row> rows;
    // The limit is tested before the step: the other way round, a full batch would step onto a row
    // and lose it.
    while (rows.size() < limit && stepped()) {
        quint64 mask = 0;
        std::array<SqliteStatement::ColumnType, maskedColumns> types{};
        if (columnsOf(mask, types))
            rows.append(masked(mask, types));
        else
            rows.append(keyed());
    }
    return rows;
}

// Finds the table's JSON columns among the statement's and keeps them until another table is asked
// for. If one is missing or beyond the mask, a single entry of -1 stands for the whole list and
// the result is false, because a fallback would have no bit to be written to. The separate flag is
// needed because a null table is a valid one, with no JSON columns.
bool RowReader::listColumnsOf(const CacheSchema::Table *table)
{
    if (!_listColumnsKnown || table != _listTable) {
        _listTable = table;
        _listColumnsKnown = true;
        _listColumns.clear();
        for (const ListColumn &column : table ? listColumns(*table) : std::vector<ListColumn>()) {
            const qsizetype at = _names.indexOf(QLatin1StringView(column.name));
            if (at < 0 || at >= maskedColumns) {
                _listColumns.clear();
                _listColumns.emplace_back(-1, column.fallback);
                break;
            }
            _listColumns.emplace_back(int(at), column.fallback);
        }
    }
    return _listColumns.empty() || _listColumns.front().first >= 0;
}

// Stages each row's values by column, decodes them there, and appends them to a list of values
// shared with neighbouring rows. A sharing row stands in the result as an empty record until
// finish() gives it its layout, the list and its first index in it, so finish() must run before
// the rows are returned.
QList<JsonModel> RowReader::nextPacked(qsizetype limit, const CacheSchema::Table *table)
{
    const bool staged = listColumnsOf(table);
    QList<JsonModel> rows;
    // The rows of the list of values under way: where each is, where its values start, its layout.
    struct Member {
        qsizetype row;
        qsizetype first;
        JsonModel::LayoutPtr layout;
    };
    QJsonArray shared;
    qsizetype sharedTexts = 0;
    std::vector<Member> members;
    const auto finish = [&] {
        if (members.empty())
            return;
        const QJsonArray held = JsonModel::withoutSlack(shared);
        // Starting a new list lets the next group's indexes begin at 0, while the finished rows
        // keep the old one.
        shared = QJsonArray();
        for (Member &member : members)
            rows[member.row] = JsonModel::packed<JsonModel>(std::move(member.layout), held, member.first);
        members.clear();
        sharedTexts = 0;
    };
    while (rows.size() < limit && stepped()) {
        quint64 mask = 0;
        std::array<SqliteStatement::ColumnType, maskedColumns> types{};
        if (!staged || !columnsOf(mask, types)) {
            // The long way: a row with too many columns, or a JSON column the statement lacks.
            QList<JsonModel> one{_packer.pack<JsonModel>(keyedRow())};
            if (table)
                decodeListColumns(*table, one, _nulls);
            rows.append(one.constFirst());
            continue;
        }
        // Columns without a bit are skipped and may still hold an earlier row's value.
        for (int c = 0; c < int(_names.size()); ++c) {
            if (!(mask & (quint64(1) << c)))
                continue;
            const SqliteStatement::ColumnType type = types[std::size_t(c)];
            if (type == SqliteStatement::ColumnType::Null) {
                _staged[std::size_t(c)] = QJsonValue(QJsonValue::Null);
                _stagedTexts[std::size_t(c)] = 0;
            } else {
                _staged[std::size_t(c)] = valueOf(c, type);
                _stagedTexts[std::size_t(c)] =
                    type == SqliteStatement::ColumnType::Text ? StagedColumn::textBytes(_statement.columnUtf8(c)) : 0;
            }
        }
        // Decoding may set or clear bits, so it has to come before the layout is looked up by the
        // mask.
        for (const auto &[c, fallback] : _listColumns)
            decodeColumn(StagedColumn(mask, c, _staged[std::size_t(c)], _stagedTexts[std::size_t(c)]), fallback,
                         _nulls);
        const PackedBlank &blank = packedBlankOf(mask);
        qsizetype texts = 0;
        for (const int c : blank.columns)
            texts += _stagedTexts[std::size_t(c)];
        // A row of long texts keeps a list of its own.
        if (texts > kSharedTexts / 4) {
            QJsonArray own;
            for (const int c : blank.columns)
                own.append(_staged[std::size_t(c)]);
            rows.append(JsonModel::packed<JsonModel>(blank.layout, JsonModel::withoutSlack(own)));
            continue;
        }
        // With 16000 bytes gathered, a row of 400 would pass 16320, so the group is closed first
        // and this row starts the next list. A row that gets here always fits a fresh one.
        if (sharedTexts + texts > kSharedTexts)
            finish();
        members.push_back({rows.size(), shared.size(), blank.layout});
        for (const int c : blank.columns)
            shared.append(_staged[std::size_t(c)]);
        sharedTexts += texts;
        rows.append(JsonModel());
    }
    finish();
    return rows;
}

QList<QJsonObject> RowReader::next(qsizetype limit)
{
    const int columns = int(_names.size());
    return readRows<QJsonObject>(
        limit, [this] { return keyedRow(); },
        [this, columns](quint64 mask, const std::array<SqliteStatement::ColumnType, maskedColumns> &types) {
        const Blank &blank = blankOf(mask);
        // The copy already has its keys, as nulls, in sorted order; values are then written by
        // position without a key search, and a kept null needs no write.
        QJsonObject row = blank.row;
        for (int c = 0; c < columns; ++c) {
            const SqliteStatement::ColumnType type = types[std::size_t(c)];
            if (blank.positions[size_t(c)] >= 0 && type != SqliteStatement::ColumnType::Null)
                (row.begin() + blank.positions[size_t(c)]).value() = valueOf(c, type);
        }
        return row;
        });
}

// Changes the rows in place. Objects from next() need this one pass, as they still hold their JSON
// columns as text.
void decodeListColumns(const CacheSchema::Table &table, QList<QJsonObject> &rows, NullColumns nulls)
{
    decodeRows<ObjectColumn>(table, rows, nulls);
}

// For records whose JSON columns are still text, as on the long way of nextPacked(); its other
// rows were decoded while staged and must not pass here again.
void decodeListColumns(const CacheSchema::Table &table, QList<JsonModel> &rows, NullColumns nulls)
{
    decodeRows<RecordColumn>(table, rows, nulls);
}

}  // namespace CacheRows
