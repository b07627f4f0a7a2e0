#include "services/sqlite_connection.h"

#include "utils/json/exceptions.h"

#include <sqlite3.h>

#include <utility>

SqliteConnection::SqliteConnection(SqliteConnection &&other) noexcept : _db(std::exchange(other._db, nullptr)) {}

SqliteConnection &SqliteConnection::operator=(SqliteConnection &&other) noexcept
{
    if (this != &other) {
        close();
        _db = std::exchange(other._db, nullptr);
    }
    return *this;
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString &path)
{
    openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqliteConnection::openForReading(const QString &path)
{
    // Read-write all the same: a reader of a write-ahead log takes its part of
    // the shared index beside the file.
    openWith(path, SQLITE_OPEN_READWRITE);
    try {
        exec(QStringLiteral("PRAGMA query_only = ON"));
    } catch (const DatabaseError &) {
        close();
        throw;
    }
}

void SqliteConnection::openWith(const QString &path, int flags)
{
    close();
    sqlite3 *db = nullptr;
    // A connection is used by one thread at a time: no lock around every bind and step.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw sqliteError(rc, QStringLiteral("open %1: %2").arg(path, message));
    }
    _db = db;
}

void SqliteConnection::close() noexcept
{
    // Statements are owned by their SqliteStatement objects; close_v2 defers until they finalize.
    sqlite3_close_v2(std::exchange(_db, nullptr));
}

void SqliteConnection::interrupt() noexcept
{
    if (_db)
        sqlite3_interrupt(_db);
}

bool SqliteConnection::fileMoved() const
{
    int moved = 0;
    if (sqlite3_file_control(handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;  // a file system that cannot tell
    return moved != 0;
}

sqlite3 *SqliteConnection::handle() const
{
    if (!_db)
        throw DatabaseError(QStringLiteral("database is not open"));
    return _db;
}

void SqliteConnection::exec(const QString &sql)
{
    sqlite3 *db = handle();
    char *error = nullptr;
    if (const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error); rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        throw sqliteError(rc, QStringLiteral("exec: %1").arg(message));
    }
}

SqliteStatement SqliteConnection::prepare(const QString &sql)
{
    sqlite3 *db = handle();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *statement = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &statement, nullptr); rc != SQLITE_OK)
        throw sqliteError(rc, QStringLiteral("prepare: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
    if (!statement)
        throw DatabaseError(QStringLiteral("prepare: empty statement"));
    return SqliteStatement(statement);
}

void SqliteConnection::setBusyTimeout(int ms)
{
    if (sqlite3_busy_timeout(handle(), ms) != SQLITE_OK)
        throw DatabaseError(QStringLiteral("busy timeout: %1").arg(QString::fromUtf8(sqlite3_errmsg(_db))));
}

QString SqliteConnection::journalMode()
{
    SqliteStatement statement = prepare(QStringLiteral("PRAGMA journal_mode"));
    return statement.step() ? statement.columnText(0) : QString();
}

namespace {

// The pragma answers with the mode now in force; it keeps the old one when it cannot switch.
bool switchJournalMode(SqliteConnection &db, QLatin1StringView mode)
{
    SqliteStatement statement = db.prepare(QStringLiteral("PRAGMA journal_mode = %1").arg(mode));
    return statement.step() && statement.columnText(0).compare(mode, Qt::CaseInsensitive) == 0;
}

// A pragma that answers with one whole number; 0 when it gives none.
qint64 integerPragma(SqliteConnection &db, QLatin1StringView name)
{
    SqliteStatement statement = db.prepare(QStringLiteral("PRAGMA %1").arg(name));
    return statement.step() ? statement.columnInt(0) : 0;
}

}  // namespace

bool SqliteConnection::useWriteAheadLog()
{
    if (!switchJournalMode(*this, QLatin1StringView("wal")))
        return false;
    // Safe only with the log: in a rollback journal NORMAL can corrupt the file on power loss.
    exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    return true;
}

bool SqliteConnection::leaveWriteAheadLog()
{
    if (!switchJournalMode(*this, QLatin1StringView("delete")))
        return false;
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
    return true;
}

int SqliteConnection::pageSize()
{
    return int(integerPragma(*this, QLatin1StringView("page_size")));
}

void SqliteConnection::setPageSize(int bytes)
{
    // PRAGMA takes no bound parameters; the value is an int, never outside text.
    exec(QStringLiteral("PRAGMA page_size = %1").arg(bytes));
}

qint64 SqliteConnection::pageCount()
{
    return integerPragma(*this, QLatin1StringView("page_count"));
}

int SqliteConnection::userVersion()
{
    return int(integerPragma(*this, QLatin1StringView("user_version")));
}

void SqliteConnection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is an int, never outside text.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(handle());
}

SqliteConnection::Transaction::Transaction(SqliteConnection &connection, TransactionMode mode) : _connection(connection)
{
    switch (mode) {
    case TransactionMode::Deferred:
        _connection.exec(QStringLiteral("BEGIN DEFERRED"));
        return;
    case TransactionMode::Immediate:
        _connection.exec(QStringLiteral("BEGIN IMMEDIATE"));
        return;
    case TransactionMode::Exclusive:
        _connection.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        return;
    }
}

SqliteConnection::Transaction::~Transaction()
{
    if (!_open)
        return;
    try {
        _connection.exec(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError &) {
        // SQLite may already have rolled back on its own (e.g. after SQLITE_FULL).
    }
}

void SqliteConnection::Transaction::commit()
{
    _connection.exec(QStringLiteral("COMMIT"));
    _open = false;
}
