/*
 * Turns one JSON object after another into the bound values of an SQLite upsert, without building
 * a document. bind walks the members, finds each key's column with the help of _shape, converts
 * the value, then fills the columns the record lacked. The binding helpers note in _held what the
 * statement still holds, so a row that repeats the last one needs few new bindings. These notes
 * point into the reply's text, so all records must come from text that outlives the binder.
 */
#include "services/json_record_binder.h"

#include "services/sqlite_statement.h"

#include <algorithm>
#include <cstring>

using CacheSchema::Table;

// A table with a system user column ignores `owner`. Otherwise an owner makes user_id the column
// that falls back, and without one _userColumn is -1. _rules must stay declared first, as later
// members are set from it. The keys are views of the table's column names, which must outlive the
// binder.
JsonRecordBinder::JsonRecordBinder(const Table &table, std::span<const QLatin1StringView> lowerCaseKeys,
                                   QByteArrayView owner, bool keepEmpty)
    : _rules(CacheSchema::writeRulesFor(table)),
      _id(table.indexOf(u"id")),
      _userColumn(_rules.systemUserId >= 0 ? _rules.systemUserId
                      : owner.isEmpty()    ? -1
                                           : table.indexOf(u"user_id")),
      _fallbackUser(_rules.systemUserId >= 0 ? QByteArray("system") : owner.toByteArray()),
      _owned(table.indexOf(u"user_id")),
      _lowerCaseKeys(lowerCaseKeys),
      _lower(table.columns.size(), false),
      _present(table.columns.size(), false),
      _null(table.columns.size(), false),
      _keepEmpty(keepEmpty),
      _buffers(table.columns.size()),
      _held(table.columns.size()),
      _heldFrom(table.columns.size(), -1)
{
    for (const CacheSchema::Column &column : table.columns) {
        _textColumn.push_back(column.type == CacheSchema::ColumnType::Text);
        // Until the key is added below, _keys.size() is this column's index; after that it is one
        // more, hence the - 1 in the inner loop.
        const QLatin1StringView name(column.name);
        // user_id that falls back to a user always holds a value.
        const bool required = column.notNull && int(_keys.size()) != _userColumn;
        _required.push_back(required ? column.name : nullptr);
        _keys.emplace_back(name.data(), name.size());
        for (const QLatin1StringView key : lowerCaseKeys) {
            if (key == name)
                _lower[_keys.size() - 1] = 1;
        }
    }
}

const char *JsonRecordBinder::bind(SqliteStatement &statement, JsonReader &reader)
{
    if (reader.peek() != JsonReader::Kind::Object)
        reader.fail("has a record that is not an object");
    // _held is true of one statement only: with another, nothing is known and every column is
    // bound anew.
    if (&statement != _heldBy) {
        std::fill(_held.begin(), _held.end(), Held{});
        std::fill(_heldFrom.begin(), _heldFrom.end(), -1);
        _heldBy = &statement;
    }
    std::fill(_present.begin(), _present.end(), false);
    std::fill(_null.begin(), _null.end(), false);
    _mixedCase = false;
    if (reader.enterObject()) {
        qsizetype position = 0;
        do {
            bool lowerCaseKey = false;
            int c = -1;
            const qsizetype begin = reader.offset();
            if (position < qsizetype(_shape.size())) {
                // A place counts only if it bound the column last. With {"a":1,"a":2} twice, place
                // 0 finds _heldFrom at 1 and binds 1 again, then place 1 binds 2. `same` is tested
                // first because it is empty for a member without a column, whose -1 must not be
                // used as an index.
                Member &member = _shape[position];
                // A member written as the last row's, whose column still holds
                // what that one bound, needs no second look.
                if (!member.same.isEmpty() && _heldFrom[member.column] == position
                    && reader.readSameMember(member.same)) {
                    // Sets the flags bindValue would have set, since the checks after the loop
                    // read them: a repeated null is still a null. _mixedCase needs no such care,
                    // as a column's text that set it was bound from a buffer and has no `same`.
                    _present[member.column] = true;
                    _null[member.column] = member.null;
                    if (member.column == _id)
                        _idBound = member.idBound;
                    ++position;
                    continue;
                }
                // The last row's key at this place is compared where it lies.
                if (member.plain && reader.readKeyIf(member.name)) {
                    c = member.column;
                    lowerCaseKey = member.lowerCase;
                    ++position;
                } else {
                    c = columnOf(reader.readKey(), position++, lowerCaseKey);
                }
            } else {
                c = columnOf(reader.readKey(), position++, lowerCaseKey);
            }
            // Taken anew, since columnOf may have grown _shape and moved its members. `same` is
            // emptied before the value is read, so a list or an unknown key cannot keep what an
            // earlier row left here.
            Member &member = _shape[position - 1];
            member.same = {};
            if (c < 0) {
                if (lowerCaseKey)
                    noteCase(reader);
                else
                    reader.skipValue();
                continue;
            }
            _present[c] = true;
            const JsonReader::Kind kind = reader.peek();
            bindValue(statement, c, reader, kind);
            _heldFrom[c] = position - 1;
            // Only a value told again without a look at its bytes, and no
            // array or object: their containers are entered once.
            const Held::Kind held = _held[c].kind;
            if (kind != JsonReader::Kind::Array && kind != JsonReader::Kind::Object && held != Held::Other
                && held != Held::Unknown) {
                member.same = reader.text().sliced(begin, reader.offset() - begin);
                member.null = _null[c];
                member.idBound = _idBound;
            }
        } while (reader.nextInObject());
    }
    const char *lacking = nullptr;
    // _idBound lasts from row to row, so it means something only when this record had an id.
    // Tested before the loop, so "id" is told ahead of any other lacking column.
    if (_id >= 0 && !(_present[_id] && _idBound))
        lacking = "id";
    for (int c = 0; c < int(_present.size()); ++c) {
        if (!_present[c]) {
            // The statement still holds the last row's value, so an absent column is bound too.
            // _heldFrom is reset because a short row leaves the later places of _shape untouched:
            // a member of row 1 written again in row 3 would otherwise pass as still bound, though
            // row 2 went without it.
            bindMissing(statement, c);
            _heldFrom[c] = -1;
        }
        if (!_required[c] || (_present[c] && !_null[c]))
            continue;
        // An owner is never made up: a record without one is not kept.
        if (_keepEmpty && c != _owned) {
            // Replaces the null bound for this column a moment ago, by bindMissing or by the
            // record's own null.
            bindEmpty(statement, c);
            _heldFrom[c] = -1;
        } else if (!lacking) {
            // The first lacking column is kept, and the loop goes on so that the others are still
            // bound.
            lacking = _required[c];
        }
    }
    return lacking;
}

// Rows of a batch mostly share their key order: the key at each position
// is checked against the last row's first.
int JsonRecordBinder::columnOf(JsonReader::String key, qsizetype position, bool &lowerCaseKey)
{
    QByteArrayView name = key.raw;
    if (!key.plain) {
        _key.clear();
        JsonReader::appendText(_key, key);
        name = QByteArrayView(_key.data(), qsizetype(_key.size()));
    }
    if (position < qsizetype(_shape.size()) && _shape[position].name == name) {
        lowerCaseKey = _shape[position].lowerCase;
        return _shape[position].column;
    }
    // Column and lower-case flag are found separately: a key can be a lower-case key and have no
    // column, and then its value goes to noteCase.
    int column = -1;
    for (int c = 0; c < int(_keys.size()); ++c) {
        if (_keys[c] == name) {
            column = c;
            break;
        }
    }
    lowerCaseKey = std::any_of(_lowerCaseKeys.begin(), _lowerCaseKeys.end(), [&](QLatin1StringView lower) {
        return QByteArrayView(lower.data(), lower.size()) == name;
    });
    if (position >= qsizetype(_shape.size()))
        _shape.resize(position + 1);
    // The name is copied because it may lie in _key, which the next escaped key overwrites. An
    // extra key in one row shifts the places after it; those are searched and stored again, and
    // the next row is compared with the new order.
    _shape[position] = {QByteArray(name.data(), name.size()), column, lowerCaseKey, key.plain};
    return column;
}

// A lower-case key without a column: only its case is looked at.
void JsonRecordBinder::noteCase(JsonReader &reader)
{
    if (reader.peek() != JsonReader::Kind::String)
        return reader.skipValue();
    const JsonReader::String text = reader.readString();
    // An escape is taken as mixed case without decoding it: a needless true is allowed here, a
    // missed capital is not.
    if (!text.plain) {
        _mixedCase = true;
        return;
    }
    for (const char ch : text.raw) {
        if ((ch >= 'A' && ch <= 'Z') || uchar(ch) >= 0x80) {
            _mixedCase = true;
            return;
        }
    }
}

// A rule without a column is -1 and matches nothing, as c starts at 0.
void JsonRecordBinder::bindMissing(SqliteStatement &statement, int c)
{
    if (c == _rules.locallyUpdated)
        bindInteger(statement, c, 0);
    else if (c == _rules.isActive)
        bindInteger(statement, c, 1);
    else if (c == _userColumn)
        bindFallbackUser(statement, c);
    else
        bindNull(statement, c);
}

void JsonRecordBinder::bindFallbackUser(SqliteStatement &statement, int c)
{
    bindFixed(statement, c, _fallbackUser.constData(), _fallbackUser.size());
}

void JsonRecordBinder::bindEmpty(SqliteStatement &statement, int c)
{
    if (_textColumn[c])
        bindFixed(statement, c, "", 0);
    else
        bindInteger(statement, c, 0);
}

void JsonRecordBinder::bindValue(SqliteStatement &statement, int c, JsonReader &reader, JsonReader::Kind kind)
{
    // Cleared first, and set again only by a number or a text: {"id":"a","id":null} ends without a
    // usable id.
    if (c == _id)
        _idBound = false;
    _null[c] = false;  // the last of a repeated key counts
    switch (kind) {
    case JsonReader::Kind::Null:
        reader.readNull();
        // Both fallbacks return before _null is set, so bind takes the column as filled.
        if (c == _userColumn)
            return bindFallbackUser(statement, c);
        if (c == _rules.isActive)
            return bindInteger(statement, c, 1);
        _null[c] = true;
        bindNull(statement, c);
        return;
    case JsonReader::Kind::Bool: {
        const bool value = reader.readBool();
        // A wrapped column holds a JSON list, so a lone true becomes the text [true], 6 bytes
        // long.
        if (c == _rules.wrapped)
            return value ? bindFixed(statement, c, "[true]", 6) : bindFixed(statement, c, "[false]", 7);
        bindInteger(statement, c, value ? 1 : 0);
        return;
    }
    case JsonReader::Kind::Number:
        return bindNumber(statement, c, reader);
    case JsonReader::Kind::String:
        return bindString(statement, c, reader);
    case JsonReader::Kind::Array:
        return bindJson(statement, c, reader);
    case JsonReader::Kind::Object:
        // A map in a list column stands for a list of one.
        if (c == _rules.wrapped)
            return bindWrapped(statement, c, reader);
        return bindJson(statement, c, reader);
    }
}

void JsonRecordBinder::bindNumber(SqliteStatement &statement, int c, JsonReader &reader)
{
    if (c == _rules.wrapped)
        return bindWrapped(statement, c, reader);
    const JsonReader::Number number = reader.readNumber();
    _idBound = _idBound || c == _id;
    if (number.isInteger)
        return bindInteger(statement, c, number.integer);
    // An integral double within 64 bits is stored as an integer, as QJsonValue::toInteger gives it.
    const double d = number.real;
    // The range is tested before the cast, which is undefined for a double outside 64 bits. The
    // upper bound is exclusive because 2^63 itself does not fit. So 3.0 is bound as integer 3,
    // while 2.5 and 1e30 stay real.
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && double(qint64(d)) == d)
        bindInteger(statement, c, qint64(d));
    else
        bindReal(statement, c, d);
}

void JsonRecordBinder::bindString(SqliteStatement &statement, int c, JsonReader &reader)
{
    const JsonReader::String text = reader.readString();
    _idBound = _idBound || c == _id;
    if (c == _userColumn && text.raw.isEmpty())
        return bindFallbackUser(statement, c);
    if (_lower[c] && !text.raw.isEmpty())
        return bindLowerCase(statement, c, text);
    if (text.plain)
        return bindInText(statement, c, text.raw);
    // One buffer per column, so decoding a later column cannot overwrite a text already bound for
    // this row.
    std::string &buffer = _buffers[c];
    buffer.clear();  // keeps its memory
    JsonReader::appendText(buffer, text);
    bindText(statement, c, buffer.data(), qsizetype(buffer.size()));
}

void JsonRecordBinder::bindLowerCase(SqliteStatement &statement, int c, JsonReader::String text)
{
    // Most come in lower-case ASCII already: bound where they lie.
    if (text.plain && std::none_of(text.raw.begin(), text.raw.end(), [](char ch) {
            return (ch >= 'A' && ch <= 'Z') || uchar(ch) >= 0x80;
        }))
        return bindInText(statement, c, text.raw);
    std::string &buffer = _buffers[c];
    buffer.clear();
    JsonReader::appendText(buffer, text);
    bool ascii = true;
    // Lowers ASCII in place and stops at the first byte above it; the whole text then goes through
    // QString. "HIGH" becomes "high" here, while "É" needs the second step.
    for (char &ch : buffer) {
        if (uchar(ch) >= 0x80) {
            ascii = false;
            break;
        }
        if (ch >= 'A' && ch <= 'Z') {
            ch = char(ch - 'A' + 'a');
            _mixedCase = true;
        }
    }
    if (!ascii) {
        const QByteArray lower = QString::fromUtf8(buffer.data(), qsizetype(buffer.size())).toLower().toUtf8();
        // Chinese choices have no case: only a change counts.
        if (QByteArrayView(lower) != QByteArrayView(buffer.data(), qsizetype(buffer.size())))
            _mixedCase = true;
        buffer.assign(lower.constData(), size_t(lower.size()));
    }
    bindText(statement, c, buffer.data(), qsizetype(buffer.size()));
}

void JsonRecordBinder::bindJson(SqliteStatement &statement, int c, JsonReader &reader)
{
    // A list written as the cache keeps it is bound where it lies in the text.
    std::string &buffer = _buffers[c];
    // readCompact gives either a view of the reply's text or the buffer it filled; the address
    // tells which. Buffer bytes change from row to row, so they must not be noted as InText.
    const QByteArrayView json = reader.readCompact(buffer);
    if (json.data() == buffer.data())
        return bindText(statement, c, json.data(), json.size());
    bindInText(statement, c, json);
}

void JsonRecordBinder::bindWrapped(SqliteStatement &statement, int c, JsonReader &reader)
{
    // The number 5 becomes [5], and {"a":1} becomes [{"a":1}].
    std::string &buffer = _buffers[c];
    buffer.assign(1, '[');
    reader.appendCompact(buffer);
    buffer.push_back(']');
    bindText(statement, c, buffer.data(), qsizetype(buffer.size()));
}

// SQLite keeps a statement's values from step to step: a column whose value
// is the one it already holds is not bound again.
void JsonRecordBinder::bindNull(SqliteStatement &statement, int c)
{
    Held &held = _held[c];
    if (held.kind == Held::Null)
        return;
    // SQLite numbers parameters from 1, columns here count from 0.
    statement.bindNull(c + 1);
    held.kind = Held::Null;
}

void JsonRecordBinder::bindInteger(SqliteStatement &statement, int c, qint64 value)
{
    Held &held = _held[c];
    if (held.kind == Held::Integer && held.integer == value)
        return;
    statement.bind(c + 1, value);
    held = {Held::Integer, value, nullptr};
}

void JsonRecordBinder::bindFixed(SqliteStatement &statement, int c, const char *text, qsizetype size)
{
    Held &held = _held[c];
    // Compares addresses, not bytes, so the text behind a pointer given here must never change.
    if (held.kind == Held::Fixed && held.fixed == text)
        return;
    statement.bindStaticText(c + 1, text, size);
    held = {Held::Fixed, 0, text};
}

// Rows of a reply mostly repeat their owner, their enums and their times: the
// same bytes are left bound where the last row's lie.
void JsonRecordBinder::bindInText(SqliteStatement &statement, int c, QByteArrayView text)
{
    Held &held = _held[c];
    // Equal sizes are required first, so memcmp stays within both texts. The older bytes are read
    // again here, long after their row was bound.
    if (held.kind == Held::InText && held.integer == text.size()
        && std::memcmp(held.fixed, text.data(), size_t(text.size())) == 0)
        return;
    statement.bindStaticText(c + 1, text.data(), text.size());
    held = {Held::InText, text.size(), text.data()};
}

void JsonRecordBinder::bindText(SqliteStatement &statement, int c, const char *text, qsizetype size)
{
    // Bound every time: the buffer may have the same address and other bytes. Other also keeps
    // bind from storing a `same` for the member.
    statement.bindStaticText(c + 1, text, size);
    _held[c].kind = Held::Other;
}

void JsonRecordBinder::bindReal(SqliteStatement &statement, int c, double value)
{
    statement.bind(c + 1, value);
    _held[c].kind = Held::Other;
}
