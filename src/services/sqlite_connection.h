#pragma once

#include "services/sqlite_statement.h"

#include <QString>

struct sqlite3;

// One open SQLite database file. Move-only; closed on destruction. Every
// failure throws DatabaseError with SQLite's own message.
class SqliteConnection {
public:
    SqliteConnection() = default;
    SqliteConnection(SqliteConnection &&other) noexcept;
    SqliteConnection &operator=(SqliteConnection &&other) noexcept;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;
    ~SqliteConnection();

    // Opens (creating when missing) the file read-write; closes any file open before.
    void open(const QString &path);
    // Opens a file that exists, for reads only: the connection refuses to
    // write (query_only), so a bug cannot write past the writer's connection.
    void openForReading(const QString &path);
    void close() noexcept;
    bool isOpen() const noexcept { return _db != nullptr; }

    // Runs one or more statements that take no parameters.
    void exec(const QString &sql);
    SqliteStatement prepare(const QString &sql);

    // Makes the statement running on this connection fail at its next step
    // (SQLITE_INTERRUPT). Any thread may call it while the connection stays open.
    void interrupt() noexcept;
    // Whether the open file was renamed or removed since it was opened: the
    // path names another file, or none, now.
    bool fileMoved() const;

    // How long a statement waits for another connection's lock before it fails with "database is locked".
    void setBusyTimeout(int ms);
    // Write-ahead logging with synchronous NORMAL: a crash may lose the last
    // commits, never the file. False when the file cannot use it; it then
    // keeps its journal mode and its full sync.
    bool useWriteAheadLog();
    // Back to a rollback journal with full sync; false while another connection keeps the log open.
    bool leaveWriteAheadLog();
    QString journalMode();

    int pageSize();
    // Taken by a file that holds nothing yet, or at its next VACUUM outside the log.
    void setPageSize(int bytes);
    qint64 pageCount();

    int userVersion();
    void setUserVersion(int version);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;

    // Deferred takes no lock until a statement needs one: a transaction that
    // writes only the temporary store never waits for the file's write lock.
    enum class TransactionMode { Deferred, Immediate, Exclusive };

    // Begins on construction; rolls back on destruction unless committed.
    class Transaction {
    public:
        explicit Transaction(SqliteConnection &connection, TransactionMode mode = TransactionMode::Immediate);
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        ~Transaction();
        void commit();

    private:
        SqliteConnection &_connection;
        bool _open = true;
    };

private:
    sqlite3 *handle() const;
    void openWith(const QString &path, int flags);

    sqlite3 *_db = nullptr;
};
