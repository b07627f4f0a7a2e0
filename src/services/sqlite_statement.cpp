/*
 * Wraps one prepared SQLite statement through its life: values are bound, step() moves from row to
 * row, the column readers turn the current row into Qt and JSON values, and reset() makes it ready
 * to run again. Bind and step failures pass through sqliteError(), which sorts result codes into
 * kinds of DatabaseError. The wrapper owns the raw handle, so a move leaves the source with null.
 * Column values may be read only while the last step() returned true.
 */
#include "services/sqlite_statement.h"

#include "utils/json/exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

#include <utility>

DatabaseError sqliteError(int rc, const QString &message)
{
    // Extended result codes carry the primary code in their low byte, so the mask sorts them too:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseError(message, DatabaseError::Kind::locked);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DatabaseError(message, DatabaseError::Kind::broken);
    case SQLITE_FULL:
        return DatabaseError(message, DatabaseError::Kind::full);
    default:
        return DatabaseError(message);
    }
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : _statement(std::exchange(other._statement, nullptr))
{}

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        // The old statement has to be finalized before its handle is overwritten, or it would
        // leak; finalizing null does nothing.
        sqlite3_finalize(_statement);
        _statement = std::exchange(other._statement, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(_statement);
}

void SqliteStatement::check(int rc, const char *what) const
{
    if (rc == SQLITE_OK)
        return;
    // The connection's text is more exact than the general one for the code, but it takes a
    // statement to reach the connection.
    const char *message = _statement ? sqlite3_errmsg(sqlite3_db_handle(_statement)) : sqlite3_errstr(rc);
    throw sqliteError(rc, QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(message)));
}

void SqliteStatement::bind(int index, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        bindNull(index);
        return;
    case QJsonValue::Bool:
        bind(index, qint64(value.toBool() ? 1 : 0));
        return;
    case QJsonValue::Double: {
        // toInteger() gives the default for non-integral numbers, so a mismatch means a real.
        const double d = value.toDouble();
        // 5.0 gives 5 and is bound as an integer; 2.5 gives the default 0, which differs, and is
        // bound as a real.
        const qint64 i = value.toInteger();
        if (double(i) == d)
            bind(index, i);
        else
            bind(index, d);
        return;
    }
    case QJsonValue::String:
        bind(index, value.toString());
        return;
    case QJsonValue::Array:
        bindUtf8(index, QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        return;
    case QJsonValue::Object:
        bindUtf8(index, QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        return;
    }
}

void SqliteStatement::bindUtf8(int index, const QByteArray &utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes before it returns: the callers here pass
    // temporaries that are gone right after.
    check(sqlite3_bind_text(_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT), "bind");
}

void SqliteStatement::bind(int index, const QString &value)
{
    bindUtf8(index, value.toUtf8());
}

void SqliteStatement::bindStaticText(int index, const char *utf8, qsizetype size)
{
    check(sqlite3_bind_text(_statement, index, utf8, int(size), SQLITE_STATIC), "bind");
}

void SqliteStatement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(_statement, index, value), "bind");
}

void SqliteStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(_statement, index, value), "bind");
}

void SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(_statement, index), "bind");
}

int SqliteStatement::parameterCount() const
{
    return sqlite3_bind_parameter_count(_statement);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement's error text names the failed constraint; reset so it can be reused.
    const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(_statement)));
    // The message was copied before this point because its memory belongs to SQLite and later
    // calls may overwrite it.
    sqlite3_reset(_statement);
    throw sqliteError(rc, QStringLiteral("step: %1").arg(message));
}

void SqliteStatement::execute()
{
    // Rows that do come are dropped. The statement is left stepped, so reset() must come before
    // new bindings.
    while (step()) {}
}

void SqliteStatement::reset()
{
    // The result of reset repeats the last step's error, which step() already reported.
    sqlite3_reset(_statement);
}

void SqliteStatement::clearBindings()
{
    sqlite3_clear_bindings(_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(_statement);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(_statement, column));
}

SqliteStatement::ColumnType SqliteStatement::columnType(int column) const
{
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Real;
    case SQLITE_NULL:
        return ColumnType::Null;
    default:
        return ColumnType::Text;
    }
}

QJsonValue SqliteStatement::columnValue(int column) const
{
    // The type is read before the value, because SQLite leaves it undefined once a read has
    // converted the column.
    return columnValue(column, columnType(column));
}

QJsonValue SqliteStatement::columnValue(int column, ColumnType type) const
{
    switch (type) {
    case ColumnType::Integer:
        return QJsonValue(qint64(sqlite3_column_int64(_statement, column)));
    case ColumnType::Real:
        return QJsonValue(sqlite3_column_double(_statement, column));
    case ColumnType::Null:
        return QJsonValue(QJsonValue::Null);
    case ColumnType::Text:
        break;
    }
    return QJsonValue(columnText(column));
}

qint64 SqliteStatement::columnInt(int column) const
{
    return sqlite3_column_int64(_statement, column);
}

QString SqliteStatement::columnText(int column) const
{
    // The text call comes first: it converts the value to UTF-8, and the bytes call then gives the
    // length of that form. NULL gives a null pointer and length 0, hence an empty string.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(_statement, column));
}

bool SqliteStatement::columnIsNull(int column) const
{
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

QByteArrayView SqliteStatement::columnUtf8(int column) const
{
    // Same order of calls as in columnText(), but the view points into SQLite's own buffer.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
    return QByteArrayView(text, sqlite3_column_bytes(_statement, column));
}
