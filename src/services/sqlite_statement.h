#pragma once

#include "utils/json/exceptions.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QString>

struct sqlite3_stmt;

// The DatabaseError of an SQLite result code, with SQLite's text as `message`.
DatabaseError sqliteError(int rc, const QString &message);

// One prepared statement. Move-only; finalized on destruction. Every failure
// throws DatabaseError with SQLite's own message.
class SqliteStatement {
public:
    SqliteStatement() = default;
    explicit SqliteStatement(sqlite3_stmt *statement) noexcept : _statement(statement) {}
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement();

    // Parameter indexes start at 1, as in SQLite.
    // A JSON value binds by kind: null/undefined as NULL, booleans as 1/0,
    // integral numbers as integers, other numbers as reals, texts as text, and
    // arrays/objects as their compact JSON text.
    void bind(int index, const QJsonValue &value);
    void bind(int index, const QString &value);
    // UTF-8 bytes that SQLite reads in place, without a copy: they must stay
    // unchanged until the statement has been stepped, or bound again.
    void bindStaticText(int index, const char *utf8, qsizetype size);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bindNull(int index);
    int parameterCount() const;

    // True while a row is available; false when the statement is done.
    bool step();
    // Steps a statement that returns no rows.
    void execute();
    // Ready for the next step or binding; bound values are kept until clearBindings().
    void reset();
    void clearBindings();

    int columnCount() const;
    QString columnName(int column) const;
    // How a column of the current row reads; a BLOB reads as text.
    enum class ColumnType { Integer, Real, Text, Null };
    ColumnType columnType(int column) const;
    // INTEGER and REAL as numbers, TEXT (and BLOB) as text, NULL as null.
    QJsonValue columnValue(int column) const;
    // The same for a column whose type was just read (columnType()).
    QJsonValue columnValue(int column, ColumnType type) const;
    qint64 columnInt(int column) const;
    QString columnText(int column) const;
    bool columnIsNull(int column) const;
    // A text column's UTF-8 bytes where SQLite holds them: valid until the
    // next step or reset, and read before the column is read any other way.
    QByteArrayView columnUtf8(int column) const;

    bool isValid() const noexcept { return _statement != nullptr; }

private:
    void check(int rc, const char *what) const;
    void bindUtf8(int index, const QByteArray &utf8);

    sqlite3_stmt *_statement = nullptr;
};
