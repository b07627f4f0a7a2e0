#pragma once

#include "services/cache_changes.h"
#include "services/cache_rows.h"
#include "services/sqlite_connection.h"

#include <QByteArrayView>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class CacheReader;

namespace CacheSchema {
struct Table;
}

// The local SQLite cache of the server's records and of the changes made on
// this device that still wait for a push. Synchronous: every call runs on the
// caller's thread (the writer's connection, the UI thread's) and throws
// DatabaseError on any SQLite failure; what the stores show is read by its
// reader() on a thread of its own. The file is opened on first use; a failed
// open is retried by the next call. It runs in write-ahead-log mode where the
// file allows it, and it and its folder are readable by the user only.
//
// A file that is not a database, or fails SQLite's quick check, is renamed
// aside (with its journal files) when it opens, and a fresh cache starts in
// its place with the flagged rows that could still be read from it.
class LocalDatabase {
public:
    explicit LocalDatabase(QString path);
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase &) = delete;
    LocalDatabase &operator=(const LocalDatabase &) = delete;

    // <per-user app data>/databases/quillmoss.db
    static QString defaultPath();

    const QString &path() const noexcept { return _path; }

    // Opens the file now when it is not open yet (every other call opens it
    // at its first use); throws DatabaseError as that first use would.
    void open() { database(); }
    // Begins the open on a worker thread (its quick check reads every page of
    // the file, a long wait for a large cache) and ends when the file can be
    // used; a call before then waits for it, and the set-aside listener is
    // told when the next call takes the file in. A failed open is tried again
    // by the next call. Nothing is begun when the file is open or opening.
    QFuture<void> openInBackground();
    // Whether the open file was renamed aside or removed since it opened
    // (by another run of the app, by hand): the path holds another file or none.
    bool fileMoved() const { return _db.isOpen() && _db.fileMoved(); }

    // Which reader a read goes to. The task list has one of its own: it and
    // the people list are the long reads of a start-up, and on readers of
    // their own they run side by side instead of taking turns on one thread.
    enum class ReadLane { Shared, Tasks };
    // Reads the cache on a thread of its own (services/cache_reader.h): what
    // the stores' lists read, so the UI thread never waits for the rows.
    CacheReader &reader(ReadLane lane = ReadLane::Shared);
    // Ends the reads under way and joins the readers' threads (CacheReader::stop).
    void stopReader();

    // How many writes `table` (a data table) has taken in this cache's run:
    // rows read while the count stood still are the table's rows still.
    quint64 writesOf(const QString &table) const;

    // A statement waits this long for another connection's lock before it fails
    // with DatabaseError::Kind::locked. The cache is used on the UI thread, so
    // the wait is short; a save that meets a lock waits on timers instead and
    // tries again (retryWhileLocked).
    static constexpr int busyTimeoutMs = 50;
    // The server's ids are random, so a page of new people lands all over the
    // id index: with 16 KiB pages its commit writes a quarter of the log frames
    // it would write with SQLite's 4 KiB, in a quarter of the write calls.
    static constexpr int pageBytes = 16384;

    // Each call writes its records in one transaction: all of them or, when one
    // fails, none. Keys that are not columns of the table are dropped. A row
    // flagged locally_updated = 1 is kept as it is; any other row is replaced whole.
    void cachePersons(const QList<QJsonObject> &records);
    void cachePersonRelations(const QList<QJsonObject> &records);
    void cacheTransactions(const QList<QJsonObject> &records);
    void cacheTasks(const QList<QJsonObject> &records);
    void cacheAccounts(const QList<QJsonObject> &records);
    void cacheTransactionCategories(const QList<QJsonObject> &records);
    void cacheBudgets(const QList<QJsonObject> &records);

    // A record of a batch that the table cannot keep: its place in the array
    // and the column it lacks ("id", or a required column absent or null).
    struct Refusal {
        qsizetype position;
        const char *column;
    };

    // A batch as a reply holds it: UTF-8 JSON text of an array of records, or
    // of an object that holds that array under `arrayKey`.
    struct JsonRecords {
        QByteArrayView text;
        QByteArrayView arrayKey;  // empty: the text is the array
        // Keys whose non-empty text values are stored lower-cased.
        std::span<const QLatin1StringView> lowerCaseKeys;
        // When given, gets the positions in the array of the records that may
        // hold a text under those keys (a column or not) that is not in lower
        // case; the others read the same lower-cased. Complete only when the
        // write succeeds.
        std::vector<qsizetype> *mixedCase = nullptr;
        // When given, a record the table cannot keep is passed over and told
        // here, in order, and the others are written: a list read shows what
        // the cache keeps. Without it, such a record fails the whole batch.
        // Complete only when the write succeeds.
        std::vector<Refusal> *refused = nullptr;
        // When given, a record without its user_id (absent, null or empty) is
        // kept as this user's: a list read's records are its reader's.
        QByteArrayView owner;
        // Another required field absent or null is kept as the app reads its
        // absence (empty text, 0) rather than failing the record.
        bool keepEmpty = false;
    };
    // Writes the records into `table` (one of the seven data tables) exactly as
    // the calls above write the same records parsed, reading the values where
    // they lie in the text. Every record needs an id (see `refused`). Text that
    // is not such a batch, the array of records given twice included, throws
    // FormatError; then, as on a DatabaseError, nothing is written.
    void cacheJsonRecords(const QString &table, const JsonRecords &records);

    // One page of a batch that spans several replies: the text of its array of
    // records, and the positions in that array (ascending) of the elements to
    // pass over. Those need not be records; they are only checked to be JSON.
    struct JsonRecordPage {
        QByteArrayView array;
        std::span<const qsizetype> skipped;
    };
    // A batch that spans several replies, such as a pulled table, goes in as its
    // pages come: each page's records are set aside at once in the connection's
    // temporary store (on disk, without a lock on the cache file), and the table
    // takes them all in one transaction at the end. Until then it is as it was.
    //
    // Starts an empty set-aside batch for `table`, dropping one left before.
    void beginPagedRecords(const QString &table);
    // Sets aside the page's records but the skipped ones, each as cacheJsonRecords
    // reads it. Text that is not such an array throws FormatError.
    void addPagedRecords(const QString &table, const JsonRecordPage &page,
                         std::span<const QLatin1StringView> lowerCaseKeys = {});
    // Writes the records set aside, in the order they came, into the table in one
    // transaction: all of them or, on any error, none. A row flagged
    // locally_updated = 1 is kept as it is. The batch is gone afterwards.
    void writePagedRecords(const QString &table);
    // Drops the batch unwritten.
    void dropPagedRecords(const QString &table) noexcept;

    // Whether a row read keeps its null columns as null keys (CacheRows).
    using NullColumns = CacheRows::NullColumns;

    // What the lists read, the reader's way (reader()) or below: the live rows
    // of one user, and the user's rows that wait for a push.
    static CacheRows::Query personsQuery(const QString &userId);
    // The same people for a read in the cache's order, a batch at a time
    // without holding a statement between batches (CacheRows::Query::order).
    static CacheRows::Query personKeysQuery(const QString &userId, NullColumns nulls = NullColumns::Kept);
    static CacheRows::Query personNamesQuery(const QString &userId);  // id and name
    static CacheRows::Query transactionsQuery(const QString &userId);
    static CacheRows::Query tasksQuery(const QString &userId, NullColumns nulls = NullColumns::Kept);
    // The same tasks for a read in an order of its own (CacheRows::Query::order):
    // each task's rowid, status, priority and end date, by end date.
    static CacheRows::Query taskKeysQuery(const QString &userId, NullColumns nulls = NullColumns::Kept);
    static CacheRows::Query accountsQuery(const QString &userId);
    static CacheRows::Query categoriesQuery(const QString &userId);
    static CacheRows::Query pendingRowsQuery(const QString &userId, const QString &table,
                                             NullColumns nulls = NullColumns::Kept);

    // The same rows read on the caller's thread, for a caller that may wait
    // (tests, tools); the stores read through reader(). Live rows of one
    // user. Without a user id there is no one to read for.
    QList<QJsonObject> getCachedPersons(const std::optional<QString> &userId);
    // The names of the same people by id, read without building their records.
    QHash<QString, QString> getCachedPersonNames(const std::optional<QString> &userId);
    QList<QJsonObject> getCachedTransactions(const QString &userId);  // newest date first
    QList<QJsonObject> getCachedTasks(const QString &userId, NullColumns nulls = NullColumns::Kept);  // by end_date
    QList<QJsonObject> getCachedAccounts(const QString &userId);  // by sort_order
    // The user's categories and the shared "system" ones, by sort_order.
    QList<QJsonObject> getCachedTransactionCategories(const QString &userId);

    // The user's rows of a data table that wait for a push (flagged), deleted
    // ones included, read as that table's cached list gives its rows (JSON
    // columns decoded): what a list read lays over the server's rows.
    QList<QJsonObject> getPendingRows(const QString &userId, const QString &table,
                                      NullColumns nulls = NullColumns::Kept);

    // Sync flags. `table` must be one of the seven data tables. The reads here
    // are the push's: it reads the rows it sends and clears their flags after,
    // on the thread that writes them.
    // Flags the row (and with action "delete" marks it deleted); a missing row is left
    // alone. True when a row was flagged.
    bool markRecordSyncNeeded(const QString &table, const QString &id, const std::optional<QString> &action = {});
    // Writes the known fields into the row and flags it; inserts the row when it is missing.
    void updateRecordLocally(const QString &table, const QString &id, const QJsonObject &fields);
    void clearRecordUpdated(const QString &table, const QString &id);
    // The user's flagged rows as stored (JSON columns as text).
    QList<QJsonObject> getPendingSync(const QString &userId, const QString &table);
    // Flagged ids of every user.
    QSet<QString> getLocallyUpdatedIds(const QString &table);

    // Where a table's pull stopped at a paging limit, per user: the "since" of
    // the page it did not ask for. The next pull of the table goes on from it.
    // Kept in sync_log as a row of operation "pull" and status "cut", with the
    // user's id as sync_id and the cursor as cloud_timestamp.
    std::optional<QString> pullCursor(const QString &userId, const QString &table);
    // Keeps the cursor in place of any earlier one; nullopt forgets it (the
    // table arrived whole).
    void keepPullCursor(const QString &userId, const QString &table, const std::optional<QString> &cursor);

    // A deleted account leaves the machine: every cached row of the user in every
    // data table, and the sync log's entries for them, go in one transaction (the
    // shared "system" categories stay). Rows of the user that a reply still on its
    // way writes later are dropped as they come, for as long as this cache lives.
    // The write-ahead log is emptied afterwards, so no copy of them stays there.
    void removeUserRows(const QString &userId);

    // Local time stamp as written into updated_at: ISO 8601 without zone, with milliseconds.
    static QString localTimestamp();

    // Lets the file grow to so many pages only, as a full disk would (tests).
    void limitPagesForTesting(qint64 pages);

    // A broken cache file that an open set aside.
    struct SetAside {
        QString brokenPath;  // where the old file lies now
        QString fault;  // what was wrong with it, in SQLite's words
        bool readable = false;  // it held tables to look for flagged rows in
        bool allFlaggedRead = false;  // every table's flagged rows were read
        int carriedRows = 0;  // flagged rows carried into the fresh cache
    };
    // Told of every file this cache set aside, on the thread that opened it,
    // while the opening call is still running; a file set aside before a
    // listener was set is told to the next one set. For the window, which
    // tells the user.
    void setSetAsideListener(std::function<void(const SetAside &)> listener);

    // Writes the stores did not make: a table written from pulled pages.
    CacheChanges &changes() noexcept { return _changes; }

private:
    SqliteConnection &database();
    void openAndMigrate();
    // A file opened (and migrated) on the calling thread, to be taken in by database().
    struct OpenedFile;
    static std::shared_ptr<OpenedFile> openFile(const QString &path);
    void adopt(OpenedFile &opened);
    void cacheRecords(const CacheSchema::Table &table, const QList<QJsonObject> &records);
    // The table's upsert, prepared once per connection.
    SqliteStatement &upsertFor(const CacheSchema::Table &table);
    QList<QJsonObject> readRows(const CacheRows::Query &query);
    // Inside a write's transaction: what it wrote of a removed user goes again.
    void dropRemovedUsersRows(SqliteConnection &db, const CacheSchema::Table &table);

    QString _path;
    SqliteConnection _db;
    // The open begun by openInBackground(), until database() takes it in.
    QFuture<std::shared_ptr<OpenedFile>> _opening;
    std::function<void(const SetAside &)> _setAsideListener;
    // Set aside before anyone listened.
    std::vector<SetAside> _untoldSetAsides;
    // One per data table, in CacheSchema::dataTables() order; finalized before the connection closes.
    std::vector<SqliteStatement> _upserts;
    // A write to the table (or to every table) counts in writesOf().
    void wrote(const CacheSchema::Table &table);
    void wroteEveryTable();

    QSet<QString> _removedUsers;
    CacheChanges _changes;
    std::vector<quint64> _writes;  // by data table, in CacheSchema::dataTables() order
    // Goes first: its thread is joined before the writer's connection closes.
    std::array<std::unique_ptr<CacheReader>, 2> _readers;  // by ReadLane
};
