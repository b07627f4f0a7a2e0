#include "services/local_database.h"

#include "platform/platform.h"
#include "platform/private_files.h"
#include "services/cache_reader.h"
#include "services/cache_rows.h"
#include "services/cache_schema.h"
#include "services/json_record_binder.h"
#include "services/record_binder.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_reader.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using CacheSchema::Table;

namespace {

const Table &tableNamed(QStringView name)
{
    const Table *table = CacheSchema::findTable(name);
    if (!table)
        throw DatabaseError(QStringLiteral("unknown table: %1").arg(name));
    return *table;
}

void deleteRowsOf(SqliteConnection &db, const Table &table, const QString &userId)
{
    SqliteStatement rows = db.prepare(QStringLiteral("DELETE FROM %1 WHERE user_id = ?").arg(table.tableName()));
    rows.bind(1, userId);
    rows.execute();
}

// Copies the log into the file and empties it, so removed rows leave the
// -wal file now rather than when the last connection closes. A reader that
// holds the log keeps it until the next checkpoint; the removal stands.
void truncateWriteAheadLog(SqliteConnection &db)
{
    try {
        SqliteStatement checkpoint = db.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (checkpoint.step() && checkpoint.columnInt(0) != 0)
            qWarning().noquote() << "LocalDatabase: the write-ahead log is in use; it is emptied at a later checkpoint";
    } catch (const DatabaseError &e) {
        qWarning().noquote() << "LocalDatabase: the write-ahead log is not emptied:" << e.message();
    }
}

// --- Schema steps -----------------------------------------------------------

bool hasColumn(SqliteConnection &db, const Table &table, const char *column)
{
    SqliteStatement info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table.tableName()));
    const QLatin1String wanted(column);
    int nameColumn = -1;
    for (int c = 0; c < info.columnCount(); ++c) {
        if (info.columnName(c) == QLatin1String("name"))
            nameColumn = c;
    }
    while (info.step()) {
        if (info.columnText(nameColumn) == wanted)
            return true;
    }
    return false;
}

void addColumn(SqliteConnection &db, const Table &table, const char *column)
{
    const CacheSchema::Column *definition = table.column(QString::fromLatin1(column));
    Q_ASSERT(definition);
    db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                .arg(table.tableName(), CacheSchema::columnDefinition(*definition)));
}

void addColumnIfMissing(SqliteConnection &db, const Table &table, const char *column)
{
    if (!hasColumn(db, table, column))
        addColumn(db, table, column);
}

void createSchema(SqliteConnection &db)
{
    for (const Table &table : CacheSchema::dataTables())
        db.exec(table.createStatement());
    db.exec(CacheSchema::syncLogTable().createStatement());
}

// Accounts as version 8 made them: without person_id, which version 13 adds.
QString createVersion8Accounts(const Table &accounts)
{
    QStringList definitions;
    for (const CacheSchema::Column &column : accounts.columns) {
        if (QLatin1String(column.name) != QLatin1String("person_id"))
            definitions.append(CacheSchema::columnDefinition(column));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(accounts.tableName(), definitions.join(QStringLiteral(", ")));
}

void upgradeSchema(SqliteConnection &db, int from)
{
    const Table &persons = tableNamed(u"persons");
    const Table &relations = tableNamed(u"person_relation");
    const Table &transactions = tableNamed(u"transactions");
    const Table &tasks = tableNamed(u"tasks");
    const Table &categories = tableNamed(u"transaction_categories");
    const Table &accounts = tableNamed(u"accounts");

    if (from < 2) {
        addColumn(db, tasks, "importance");
        addColumn(db, tasks, "urgency");
    }
    if (from < 3) {
        addColumn(db, tasks, "person_ids");
        addColumn(db, tasks, "budget_amount");
    }
    if (from < 4) {
        for (const char *column : {"start_time", "end_time", "is_all_day", "reminder"})
            addColumn(db, tasks, column);
    }
    if (from < 5) {
        for (const char *column : {"recurrence_interval", "calendar_type", "lunar_month", "lunar_day"})
            addColumn(db, tasks, column);
    }
    if (from < 6)
        addColumn(db, persons, "contacts");
    if (from < 7) {
        addColumn(db, persons, "introduced_by");
        db.exec(relations.createStatement());
    }
    if (from < 8) {
        addColumn(db, transactions, "account_id");
        addColumn(db, transactions, "category_id");
        db.exec(categories.createStatement());
        db.exec(createVersion8Accounts(accounts));
    }
    if (from < 9)
        addColumn(db, transactions, "target_account_id");
    if (from < 10)
        addColumn(db, persons, "my_relation_type");
    if (from < 11) {
        addColumnIfMissing(db, persons, "my_relation_type");
        addColumnIfMissing(db, accounts, "initial_date");
        addColumnIfMissing(db, tasks, "reminder_notified_at");
    }
    if (from < 12)
        addColumnIfMissing(db, transactions, "person_ids");
    if (from < 13)
        addColumnIfMissing(db, accounts, "person_id");
}

// Resets a statement and drops its bindings on every way out of a write that
// bound texts it does not own.
struct BindingRelease {
    SqliteStatement &statement;
    ~BindingRelease()
    {
        statement.reset();
        statement.clearBindings();
    }
};

// Writes the records of the array at the reader's position, passing over the
// elements at `skipped` (ascending positions). `written` counts the records
// written, for the error texts; `where` names the batch in them. Given
// `refused`, a record the table cannot keep is passed over and told there;
// without it, one without an id fails the batch, and so does one the table
// refuses as it is written.
void writeRecordArray(JsonReader &reader, JsonRecordBinder &binder, SqliteStatement &statement,
                      std::span<const qsizetype> skipped, qsizetype &written, const QString &where,
                      std::vector<qsizetype> *mixedCase = nullptr,
                      std::vector<LocalDatabase::Refusal> *refused = nullptr)
{
    if (reader.peek() != JsonReader::Kind::Array)
        reader.fail("has no array of records");
    if (!reader.enterArray())
        return;
    auto skip = skipped.begin();
    qsizetype position = 0;
    do {
        if (skip != skipped.end() && *skip == position) {
            ++skip;
            reader.skipValue();
        } else if (const char *lacking = binder.bind(statement, reader); lacking && refused) {
            refused->push_back({position, lacking});
        } else {
            if (lacking && qstrcmp(lacking, "id") == 0)
                reader.fail("has a record without an id");
            if (mixedCase && binder.hadMixedCase())
                mixedCase->push_back(position);
            try {
                statement.execute();
            } catch (const DatabaseError &error) {
                throw DatabaseError(QStringLiteral("%1 record %2: %3").arg(where).arg(written).arg(error.message()),
                                    error.kind());
            }
            statement.reset();
            ++written;
        }
        ++position;
    } while (reader.nextInArray());
}

// --- Broken files -----------------------------------------------------------

// The files SQLite keeps beside a database and reads together with it.
constexpr const char *kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// False for a file that is not empty and does not start as every SQLite
// database does. Such a file is set aside before SQLite opens it: SQLite
// would delete a log or journal beside it that does not fit it.
bool startsAsDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;  // not for this check to say; the open will
    const QByteArray head = file.read(16);
    return head.isEmpty() || head == QByteArrayView("SQLite format 3\0", 16);
}

// What is wrong with the file, or nullopt when it can serve as the cache. The
// quick check reads every page once (a few milliseconds per megabyte) and
// checks the structure without comparing indexes to their tables. A lock or a
// failure to read is no verdict on the file: it is thrown.
std::optional<QString> faultOf(SqliteConnection &db)
{
    try {
        SqliteStatement check = db.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        if (!check.step())
            return QStringLiteral("quick check gave no answer");
        const QString answer = check.columnText(0);
        if (answer == QLatin1String("ok"))
            return std::nullopt;
        return answer;
    } catch (const DatabaseError &error) {
        if (error.kind() == DatabaseError::Kind::broken)
            return error.message();
        throw;
    }
}

// The flagged rows of a file that failed its check, as far as they read.
struct FlaggedRows {
    std::vector<std::pair<const Table *, QList<QJsonObject>>> tables;
    bool readable = false;
    bool complete = true;
    int count = 0;
};

FlaggedRows readFlaggedRows(SqliteConnection &db)
{
    FlaggedRows out;
    for (const Table &table : CacheSchema::dataTables()) {
        QList<QJsonObject> rows;
        try {
            // The table itself, page by page: an index of its flagged rows
            // could read whole while their pages are damaged.
            SqliteStatement select = db.prepare(
                QStringLiteral("SELECT * FROM %1 NOT INDEXED WHERE locally_updated = 1").arg(table.tableName()));
            out.readable = true;
            // Columns this version knows, by name; the rest is dropped.
            std::vector<QString> names;
            for (int c = 0; c < select.columnCount(); ++c) {
                const CacheSchema::Column *column = table.column(select.columnName(c));
                names.push_back(column ? QString::fromLatin1(column->name) : QString());
            }
            while (select.step()) {
                QJsonObject row;
                for (int c = 0; c < int(names.size()); ++c) {
                    if (!names[c].isEmpty() && !select.columnIsNull(c))
                        row.insert(names[c], select.columnValue(c));
                }
                rows.append(row);
            }
        } catch (const DatabaseError &error) {
            // The rows before a damaged page are kept. A table an older version
            // never made has nothing to lose.
            if (error.kind() == DatabaseError::Kind::broken)
                out.complete = false;
        }
        out.count += int(rows.size());
        out.tables.emplace_back(&table, std::move(rows));
    }
    out.complete = out.complete && out.readable;
    return out;
}

// Writes the carried rows into the fresh cache; a row it cannot take (one the
// damage left without a required column) is passed over. Returns the rows written.
int writeFlaggedRows(SqliteConnection &db, const FlaggedRows &flagged)
{
    int written = 0;
    SqliteConnection::Transaction transaction(db);
    for (const auto &[table, rows] : flagged.tables) {
        for (const QJsonObject &row : rows) {
            const QStringList columns = row.keys();  // names from the schema's list
            SqliteStatement insert =
                db.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                               .arg(table->tableName(), columns.join(QStringLiteral(", ")),
                                    QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
            for (qsizetype i = 0; i < columns.size(); ++i)
                insert.bind(int(i + 1), row.value(columns[i]));
            try {
                insert.execute();
                ++written;
            } catch (const DatabaseError &error) {
                qWarning().noquote() << "LocalDatabase: a flagged row of the broken file is lost:" << error.message();
            }
        }
    }
    transaction.commit();
    return written;
}

// Renames the file and the files beside it to <path>.broken-<local time>, so
// they stay together and can be opened as one. Returns the new name.
QString setFileAside(const QString &path)
{
    const QString stem =
        path + QStringLiteral(".broken-") + Platform::clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    const auto taken = [](const QString &name) {
        if (QFileInfo::exists(name))
            return true;
        for (const char *suffix : kCompanionSuffixes) {
            if (QFileInfo::exists(name + QLatin1String(suffix)))
                return true;
        }
        return false;
    };
    for (int n = 2; taken(aside); ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, aside))
        throw DatabaseError(QStringLiteral("cannot set the broken cache file %1 aside").arg(path));
    for (const char *suffix : kCompanionSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        // A log or journal left under the old name would be read into the fresh file.
        if (QFileInfo::exists(companion) && !QFile::rename(companion, aside + QLatin1String(suffix))
            && !QFile::remove(companion))
            throw DatabaseError(QStringLiteral("cannot set %1 aside").arg(companion));
    }
    return aside;
}

// People, phone numbers and money: the folders and files are the user's alone,
// also when an older version made them readable to others.
void preparePrivateFiles(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!PrivateFiles::makeFolder(folder))
        throw DatabaseError(QStringLiteral("cannot create the database folder %1").arg(folder));
    if (path == LocalDatabase::defaultPath())
        PrivateFiles::restrictFolder(QFileInfo(folder).absolutePath());
    // SQLite gives its journal and log files the mode of the database file.
    if (!PrivateFiles::makeFile(path))
        throw DatabaseError(QStringLiteral("cannot create the database file %1").arg(path));
    for (const char *suffix : kCompanionSuffixes)
        PrivateFiles::restrictFile(path + QLatin1String(suffix));
}

void openConnection(SqliteConnection &db, const QString &path)
{
    db.open(path);
    // Another process may hold the write lock: the UI thread waits only briefly.
    db.setBusyTimeout(LocalDatabase::busyTimeoutMs);
}

// Opens the file; a broken one is first set aside, its flagged rows read
// into `flagged` where they can be, and a fresh file opened in its place.
std::optional<LocalDatabase::SetAside> openOrSetAside(SqliteConnection &db, const QString &path, FlaggedRows &flagged)
{
    // Before anything writes to it: a broken file is kept as it is, beside the fresh one.
    std::optional<QString> fault;
    if (!startsAsDatabase(path)) {
        fault = QStringLiteral("not an SQLite file");
    } else {
        openConnection(db, path);
        fault = faultOf(db);
        if (fault)
            flagged = readFlaggedRows(db);
    }
    std::optional<LocalDatabase::SetAside> setAside;
    if (fault) {
        db.close();
        const QString aside = setFileAside(path);
        if (!PrivateFiles::makeFile(path))
            throw DatabaseError(QStringLiteral("cannot create the database file %1").arg(path));
        openConnection(db, path);
        setAside = LocalDatabase::SetAside{aside, *fault, flagged.readable, flagged.complete, 0};
    }
    return setAside;
}

// A fresh file takes the page size as it is made. An older cache is rebuilt
// with it once, outside the log (a log keeps the size it was made with); one
// of a later version, or one another connection holds, is left as it is.
void usePageSize(SqliteConnection &db)
{
    if (db.pageSize() == LocalDatabase::pageBytes)
        return;
    if (db.pageCount() == 0) {
        db.setPageSize(LocalDatabase::pageBytes);
        return;
    }
    if (db.userVersion() > CacheSchema::version)
        return;
    try {
        if (db.journalMode().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 && !db.leaveWriteAheadLog())
            return;
        db.setPageSize(LocalDatabase::pageBytes);
        db.exec(QStringLiteral("VACUUM"));
    } catch (const DatabaseError &e) {
        qInfo().noquote() << "LocalDatabase: keeping the cache's page size:" << e.message();
    }
}

// Every list read looks for the user's rows that wait for a push: an index of
// those alone finds the few without a pass over the table. A file another
// connection holds gets them at a later open.
void addPendingIndexes(SqliteConnection &db)
{
    try {
        for (const Table &table : CacheSchema::dataTables())
            db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1_pending ON %1 (user_id) WHERE locally_updated = 1")
                        .arg(table.tableName()));
    } catch (const DatabaseError &e) {
        qWarning().noquote() << "LocalDatabase: the index of rows waiting for a push is not made:" << e.message();
    }
}

// The page size, the journal mode, the temporary store and the schema of this version.
void migrate(SqliteConnection &db)
{
    usePageSize(db);
    // A file another connection is reading keeps its journal mode; a later open switches it.
    try {
        if (!db.useWriteAheadLog())
            qInfo().noquote() << "LocalDatabase: no write-ahead log, keeping journal mode" << db.journalMode();
    } catch (const DatabaseError &e) {
        qWarning().noquote() << "LocalDatabase: keeping the current journal mode:" << e.message();
    }
    // Pulled pages wait in temporary tables: in a file (private, deleted as it
    // opens), not in memory, however many pages come.
    db.exec(QStringLiteral("PRAGMA temp_store = FILE"));
    // The page cache held to SQLite's documented default (2000 KiB): a 100k-row
    // write or read otherwise leaves several times that allocated for good,
    // while the operating system keeps the file's pages at hand anyway.
    db.exec(QStringLiteral("PRAGMA cache_size = -2000"));
    const bool later = db.userVersion() > CacheSchema::version;
    if (db.userVersion() < CacheSchema::version) {
        SqliteConnection::Transaction transaction(db, SqliteConnection::TransactionMode::Exclusive);
        const int version = db.userVersion();  // again, now that no one else can change it
        if (version < CacheSchema::version) {
            if (version == 0)
                createSchema(db);
            else
                upgradeSchema(db, version);
            db.setUserVersion(CacheSchema::version);
        }
        transaction.commit();
    }
    if (!later)
        addPendingIndexes(db);
}

// The flagged rows of the broken file, written into the fresh one.
void carryFlaggedRows(SqliteConnection &db, const QString &path, LocalDatabase::SetAside &setAside,
                      const FlaggedRows &flagged)
{
    setAside.carriedRows = writeFlaggedRows(db, flagged);
    qWarning().noquote() << QStringLiteral("LocalDatabase: %1 is broken (%2); set aside as %3, a fresh cache "
                                           "started with %4 of its %5 flagged rows%6")
                                .arg(path, setAside.fault, setAside.brokenPath)
                                .arg(setAside.carriedRows)
                                .arg(flagged.count)
                                .arg(setAside.allFlaggedRead ? QString() : QStringLiteral("; some could not be read"));
}

}  // namespace

LocalDatabase::LocalDatabase(QString path) : _path(std::move(path)), _writes(CacheSchema::dataTables().size(), 0) {}

struct LocalDatabase::OpenedFile {
    SqliteConnection db;
    std::optional<SetAside> setAside;
};

LocalDatabase::~LocalDatabase()
{
    // The worker's open ends before the file and its folder may go.
    if (_opening.isValid())
        _opening.waitForFinished();
}

CacheReader &LocalDatabase::reader(ReadLane lane)
{
    std::unique_ptr<CacheReader> &reader = _readers[std::size_t(lane)];
    if (!reader)
        reader = std::make_unique<CacheReader>(*this);
    return *reader;
}

void LocalDatabase::stopReader()
{
    for (const std::unique_ptr<CacheReader> &reader : _readers)
        if (reader)
            reader->stop();
}

quint64 LocalDatabase::writesOf(const QString &table) const
{
    const std::span<const Table> tables = CacheSchema::dataTables();
    return _writes[std::size_t(&tableNamed(table) - tables.data())];
}

void LocalDatabase::wrote(const Table &table)
{
    ++_writes[std::size_t(&table - CacheSchema::dataTables().data())];
}

void LocalDatabase::wroteEveryTable()
{
    for (quint64 &writes : _writes)
        ++writes;
}

QString LocalDatabase::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
        + QStringLiteral("/databases/quillmoss.db");
}

QString LocalDatabase::localTimestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

SqliteConnection &LocalDatabase::database()
{
    if (_opening.isValid()) {
        // Waits for the worker's open to end, not only for its result: a
        // caller's copy of the future reads finished from here on. One that
        // failed is tried again below.
        QFuture<std::shared_ptr<OpenedFile>> opening = std::exchange(_opening, {});
        opening.waitForFinished();
        const std::shared_ptr<OpenedFile> opened = opening.result();
        if (opened)
            adopt(*opened);
    }
    if (!_db.isOpen())
        openAndMigrate();
    return _db;
}

QFuture<void> LocalDatabase::openInBackground()
{
    if (!_db.isOpen() && !_opening.isValid()) {
        _opening = QtConcurrent::run([path = _path]() -> std::shared_ptr<OpenedFile> {
            try {
                return openFile(path);
            } catch (const std::exception &e) {
                qWarning().noquote() << "LocalDatabase: the cache did not open, the next use tries again:" << e.what();
                return nullptr;
            }
        });
    }
    return QFuture<void>(_opening);
}

void LocalDatabase::openAndMigrate()
{
    adopt(*openFile(_path));
}

std::shared_ptr<LocalDatabase::OpenedFile> LocalDatabase::openFile(const QString &path)
{
    preparePrivateFiles(path);
    // A local connection: any failure below closes it and leaves this cache closed.
    auto opened = std::make_shared<OpenedFile>();
    FlaggedRows flagged;
    opened->setAside = openOrSetAside(opened->db, path, flagged);
    migrate(opened->db);
    // A later version's database is used as it is and keeps its version.
    if (opened->setAside)
        carryFlaggedRows(opened->db, path, *opened->setAside, flagged);
    return opened;
}

void LocalDatabase::adopt(OpenedFile &opened)
{
    if (opened.setAside)
        wroteEveryTable();
    _db = std::move(opened.db);
    if (!opened.setAside)
        return;
    if (_setAsideListener)
        _setAsideListener(*opened.setAside);
    else
        _untoldSetAsides.push_back(*opened.setAside);
}

void LocalDatabase::setSetAsideListener(std::function<void(const SetAside &)> listener)
{
    _setAsideListener = std::move(listener);
    if (!_setAsideListener)
        return;
    std::vector<SetAside> untold = std::exchange(_untoldSetAsides, {});
    for (const SetAside &setAside : untold)
        _setAsideListener(setAside);
}

SqliteStatement &LocalDatabase::upsertFor(const Table &table)
{
    SqliteConnection &db = database();
    const std::span<const Table> tables = CacheSchema::dataTables();
    const auto slot = std::size_t(&table - tables.data());
    if (_upserts.size() != tables.size())
        _upserts.resize(tables.size());
    if (!_upserts[slot].isValid())
        _upserts[slot] = db.prepare(table.upsertStatement());
    return _upserts[slot];
}

void LocalDatabase::cacheRecords(const Table &table, const QList<QJsonObject> &records)
{
    if (records.isEmpty())
        return;
    SqliteConnection &db = database();
    SqliteStatement &statement = upsertFor(table);
    RecordBinder binder(table);

    SqliteConnection::Transaction transaction(db);
    for (qsizetype r = 0; r < records.size(); ++r) {
        try {
            binder.bind(statement, records[r]);
            statement.execute();
        } catch (const DatabaseError &error) {
            statement.reset();
            statement.clearBindings();
            throw DatabaseError(QStringLiteral("%1 record %2: %3").arg(table.tableName()).arg(r).arg(error.message()),
                                error.kind());
        }
        statement.reset();
    }
    // The buffers the statement points into go with the binder.
    statement.clearBindings();
    dropRemovedUsersRows(db, table);
    wrote(table);
    transaction.commit();
}

void LocalDatabase::cachePersons(const QList<QJsonObject> &records)
{
    cacheRecords(tableNamed(u"persons"), records);
}

void LocalDatabase::cachePersonRelations(const QList<QJsonObject> &records)
{
    cacheRecords(tableNamed(u"person_relation"), records);
}

void LocalDatabase::cacheTransactions(const QList<QJsonObject> &records)
{
    cacheRecords(tableNamed(u"transactions"), records);
}

void LocalDatabase::cacheTasks(const QList<QJsonObject> &records)
{
    cacheRecords(tableNamed(u"tasks"), records);
}

void LocalDatabase::cacheAccounts(const QList<QJsonObject> &records)
{
    cacheRecords(tableNamed(u"accounts"), records);
}

void LocalDatabase::cacheTransactionCategories(const QList<QJsonObject> &records)
{
    cacheRecords(tableNamed(u"transaction_categories"), records);
}

void LocalDatabase::cacheBudgets(const QList<QJsonObject> &records)
{
    cacheRecords(tableNamed(u"budgets"), records);
}

void LocalDatabase::cacheJsonRecords(const QString &table, const JsonRecords &records)
{
    const Table &target = tableNamed(table);
    SqliteConnection &db = database();
    SqliteStatement &statement = upsertFor(target);
    JsonRecordBinder binder(target, records.lowerCaseKeys, records.owner, records.keepEmpty);
    JsonReader reader(records.text);
    qsizetype r = 0;
    if (records.mixedCase)
        records.mixedCase->clear();
    if (records.refused)
        records.refused->clear();

    SqliteConnection::Transaction transaction(db);
    // The statement points into the text and the binder's buffers: it lets go on every path.
    const BindingRelease release{statement};
    const QString where = target.tableName();
    auto writeArray = [&] {
        writeRecordArray(reader, binder, statement, {}, r, where, records.mixedCase, records.refused);
    };
    try {
        if (records.arrayKey.isEmpty()) {
            writeArray();
        } else {
            bool found = false;
            if (reader.peek() != JsonReader::Kind::Object)
                reader.fail("is not an object");
            std::string name;
            if (reader.enterObject()) {
                do {
                    const JsonReader::String key = reader.readKey();
                    name.clear();
                    JsonReader::appendText(name, key);
                    if (QByteArrayView(name.data(), qsizetype(name.size())) == records.arrayKey) {
                        if (found)
                            reader.fail("has the array of records twice");
                        found = true;
                        writeArray();
                    } else {
                        reader.skipValue();
                    }
                } while (reader.nextInObject());
            }
            if (!found)
                reader.fail("has no array of records");
        }
        reader.finish();
    } catch (const FormatError &error) {
        throw FormatError(QStringLiteral("%1 record %2: %3").arg(target.tableName()).arg(r).arg(error.message()));
    }
    dropRemovedUsersRows(db, target);
    wrote(target);
    transaction.commit();
}

void LocalDatabase::beginPagedRecords(const QString &table)
{
    const Table &target = tableNamed(table);
    SqliteConnection &db = database();
    db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(target.stagingName()));
    db.exec(target.createStagingStatement());
}

void LocalDatabase::addPagedRecords(const QString &table, const JsonRecordPage &page,
                                    std::span<const QLatin1StringView> lowerCaseKeys)
{
    const Table &target = tableNamed(table);
    SqliteConnection &db = database();
    SqliteStatement statement = db.prepare(target.insertStagingStatement());
    JsonRecordBinder binder(target, lowerCaseKeys);
    qsizetype r = 0;

    // Writes only the temporary store: the cache file's lock is not taken.
    SqliteConnection::Transaction transaction(db, SqliteConnection::TransactionMode::Deferred);
    const BindingRelease release{statement};
    JsonReader reader(page.array);
    const QString where = target.tableName();
    try {
        writeRecordArray(reader, binder, statement, page.skipped, r, where);
        reader.finish();
    } catch (const FormatError &error) {
        throw FormatError(QStringLiteral("%1 record %2: %3").arg(where).arg(r).arg(error.message()));
    }
    transaction.commit();
}

void LocalDatabase::writePagedRecords(const QString &table)
{
    const Table &target = tableNamed(table);
    struct Drop {
        LocalDatabase &database;
        const QString &table;
        ~Drop() { database.dropPagedRecords(table); }
    } drop{*this, table};
    SqliteConnection &db = database();
    SqliteStatement statement = db.prepare(target.upsertFromStagingStatement());
    SqliteConnection::Transaction transaction(db);
    try {
        statement.execute();
    } catch (const DatabaseError &error) {
        throw DatabaseError(QStringLiteral("%1: %2").arg(target.tableName(), error.message()), error.kind());
    }
    statement = SqliteStatement();  // done with the set-aside table before it goes
    dropRemovedUsersRows(db, target);
    wrote(target);
    transaction.commit();
    Q_EMIT _changes.tablePulled(target.tableName());
}

void LocalDatabase::dropPagedRecords(const QString &table) noexcept
{
    try {
        if (_db.isOpen())
            _db.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(tableNamed(table).stagingName()));
    } catch (const std::exception &e) {
        // Left for the next beginPagedRecords(), which drops it first.
        qWarning().noquote() << "LocalDatabase: cannot drop set-aside records:" << e.what();
    }
}

QList<QJsonObject> LocalDatabase::readRows(const CacheRows::Query &query)
{
    SqliteStatement statement = database().prepare(query.sql);
    for (qsizetype i = 0; i < query.arguments.size(); ++i)
        statement.bind(int(i + 1), query.arguments[i]);
    CacheRows::RowReader reader(statement, query.nulls);
    QList<QJsonObject> rows = reader.next(std::numeric_limits<qsizetype>::max());
    if (query.table)
        CacheRows::decodeListColumns(*query.table, rows, query.nulls);
    return rows;
}

CacheRows::Query LocalDatabase::personsQuery(const QString &userId)
{
    return {
        QStringLiteral("SELECT * FROM persons WHERE is_active = 1 AND user_id = ?"), {userId}, &tableNamed(u"persons")};
}

CacheRows::Query LocalDatabase::personKeysQuery(const QString &userId, NullColumns nulls)
{
    CacheRows::Query query{
        QStringLiteral("SELECT rowid FROM persons WHERE is_active = 1 AND user_id = ? ORDER BY rowid"),
        {userId},
        &tableNamed(u"persons"),
        nulls};
    query.order = [](SqliteStatement &keys) {
        std::vector<qint64> rowids;
        while (keys.step())
            rowids.push_back(keys.columnInt(0));
        return rowids;
    };
    query.byRowids = QStringLiteral("SELECT t.* FROM json_each(?1) AS j JOIN persons AS t ON t.rowid = j.value "
                                    "WHERE t.is_active = 1 AND t.user_id = ?2 ORDER BY j.key");
    return query;
}

CacheRows::Query LocalDatabase::personNamesQuery(const QString &userId)
{
    return {QStringLiteral("SELECT id, name FROM persons WHERE is_active = 1 AND user_id = ?"), {userId}};
}

CacheRows::Query LocalDatabase::transactionsQuery(const QString &userId)
{
    // The latest day first, and within a day the newest made first, as the server lists them.
    return {QStringLiteral(
                "SELECT * FROM transactions WHERE is_active = 1 AND user_id = ? ORDER BY date DESC, created_at DESC"),
            {userId},
            &tableNamed(u"transactions")};
}

CacheRows::Query LocalDatabase::tasksQuery(const QString &userId, NullColumns nulls)
{
    // Tasks due alike stand as the server lists them: the newest made first.
    return {QStringLiteral(
                "SELECT * FROM tasks WHERE is_active = 1 AND user_id = ? ORDER BY end_date ASC, created_at DESC"),
            {userId},
            &tableNamed(u"tasks"),
            nulls};
}

CacheRows::Query LocalDatabase::taskKeysQuery(const QString &userId, NullColumns nulls)
{
    CacheRows::Query query{QStringLiteral("SELECT rowid, status, priority, end_date FROM tasks WHERE is_active = 1 "
                                          "AND user_id = ? ORDER BY end_date ASC, created_at DESC, rowid ASC"),
                           {userId},
                           &tableNamed(u"tasks"),
                           nulls};
    query.byRowids = QStringLiteral("SELECT t.* FROM json_each(?1) AS j JOIN tasks AS t ON t.rowid = j.value "
                                    "WHERE t.is_active = 1 AND t.user_id = ?2 ORDER BY j.key");
    return query;
}

CacheRows::Query LocalDatabase::pendingRowsQuery(const QString &userId, const QString &table, NullColumns nulls)
{
    const Table &target = tableNamed(table);
    return {QStringLiteral("SELECT * FROM %1 WHERE locally_updated = 1 AND user_id = ?").arg(target.tableName()),
            {userId},
            &target,
            nulls};
}

CacheRows::Query LocalDatabase::accountsQuery(const QString &userId)
{
    return {QStringLiteral("SELECT * FROM accounts WHERE is_active = 1 AND user_id = ? ORDER BY sort_order ASC"),
            {userId}};
}

CacheRows::Query LocalDatabase::categoriesQuery(const QString &userId)
{
    return {QStringLiteral("SELECT * FROM transaction_categories WHERE is_active = 1 AND (user_id = ? OR user_id = "
                           "'system') ORDER BY sort_order ASC"),
            {userId}};
}

QList<QJsonObject> LocalDatabase::getCachedPersons(const std::optional<QString> &userId)
{
    // Without a user there are no rows that may be shown.
    if (!userId)
        return {};
    return readRows(personsQuery(*userId));
}

QHash<QString, QString> LocalDatabase::getCachedPersonNames(const std::optional<QString> &userId)
{
    QHash<QString, QString> names;
    if (!userId)
        return names;
    const CacheRows::Query query = personNamesQuery(*userId);
    SqliteStatement statement = database().prepare(query.sql);
    statement.bind(1, *userId);
    while (statement.step())
        names.insert(statement.columnText(0), statement.columnText(1));
    return names;
}

QList<QJsonObject> LocalDatabase::getCachedTransactions(const QString &userId)
{
    return readRows(transactionsQuery(userId));
}

QList<QJsonObject> LocalDatabase::getCachedTasks(const QString &userId, NullColumns nulls)
{
    return readRows(tasksQuery(userId, nulls));
}

QList<QJsonObject> LocalDatabase::getPendingRows(const QString &userId, const QString &table, NullColumns nulls)
{
    return readRows(pendingRowsQuery(userId, table, nulls));
}

QList<QJsonObject> LocalDatabase::getCachedAccounts(const QString &userId)
{
    return readRows(accountsQuery(userId));
}

QList<QJsonObject> LocalDatabase::getCachedTransactionCategories(const QString &userId)
{
    return readRows(categoriesQuery(userId));
}

bool LocalDatabase::markRecordSyncNeeded(const QString &table, const QString &id, const std::optional<QString> &action)
{
    const Table &target = tableNamed(table);
    const bool deleting = action && *action == QLatin1String("delete");
    SqliteConnection &db = database();
    SqliteStatement statement =
        db.prepare(QStringLiteral("UPDATE %1 SET locally_updated = 1, updated_at = ?%2 WHERE id = ?")
                       .arg(target.tableName(), deleting ? QStringLiteral(", is_active = 0") : QString()));
    statement.bind(1, localTimestamp());
    statement.bind(2, id);
    wrote(target);
    statement.execute();
    return db.changes() > 0;
}

void LocalDatabase::updateRecordLocally(const QString &table, const QString &id, const QJsonObject &fields)
{
    const Table &target = tableNamed(table);
    QStringList columns;
    QList<QJsonValue> values;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const CacheSchema::Column *column = target.column(it.key());
        // The id argument names the row; the flag and the time stamp are set below.
        if (!column || it.key() == QLatin1String("id") || it.key() == QLatin1String("locally_updated")
            || it.key() == QLatin1String("updated_at"))
            continue;
        columns.append(QString::fromLatin1(column->name));
        values.append(it.value());
    }
    columns.append(QStringLiteral("locally_updated"));
    values.append(1);
    columns.append(QStringLiteral("updated_at"));
    values.append(localTimestamp());

    SqliteConnection &db = database();
    SqliteConnection::Transaction transaction(db);

    QStringList assignments;
    for (const QString &column : columns)
        assignments.append(column + QStringLiteral(" = ?"));
    SqliteStatement update = db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?")
                                            .arg(target.tableName(), assignments.join(QStringLiteral(", "))));
    for (qsizetype i = 0; i < values.size(); ++i)
        update.bind(int(i + 1), values[i]);
    update.bind(int(values.size() + 1), id);
    update.execute();

    if (db.changes() == 0) {
        columns.append(QStringLiteral("id"));
        values.append(id);
        QStringList placeholders(columns.size(), QStringLiteral("?"));
        SqliteStatement insert = db.prepare(
            QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                .arg(target.tableName(), columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))));
        for (qsizetype i = 0; i < values.size(); ++i)
            insert.bind(int(i + 1), values[i]);
        insert.execute();
    }
    dropRemovedUsersRows(db, target);
    wrote(target);
    transaction.commit();
}

void LocalDatabase::clearRecordUpdated(const QString &table, const QString &id)
{
    const Table &target = tableNamed(table);
    SqliteStatement statement =
        database().prepare(QStringLiteral("UPDATE %1 SET locally_updated = 0 WHERE id = ?").arg(target.tableName()));
    statement.bind(1, id);
    wrote(target);
    statement.execute();
}

void LocalDatabase::removeUserRows(const QString &userId)
{
    // The shared categories are no one's to remove.
    if (userId.isEmpty() || userId == QLatin1String("system"))
        return;
    SqliteConnection &db = database();
    SqliteConnection::Transaction transaction(db);
    for (const Table &table : CacheSchema::dataTables()) {
        SqliteStatement log = db.prepare(
            QStringLiteral("DELETE FROM %1 WHERE table_name = ? AND record_id IN (SELECT id FROM %2 WHERE user_id = ?)")
                .arg(CacheSchema::syncLogTable().tableName(), table.tableName()));
        log.bind(1, table.tableName());
        log.bind(2, userId);
        log.execute();
        deleteRowsOf(db, table, userId);
    }
    // And where the user's cut pulls were to go on.
    SqliteStatement cursors =
        db.prepare(QStringLiteral("DELETE FROM sync_log WHERE operation = 'pull' AND status = 'cut' AND sync_id = ?"));
    cursors.bind(1, userId);
    cursors.execute();
    wroteEveryTable();
    transaction.commit();
    _removedUsers.insert(userId);
    truncateWriteAheadLog(db);
}

void LocalDatabase::dropRemovedUsersRows(SqliteConnection &db, const Table &table)
{
    for (const QString &userId : std::as_const(_removedUsers))
        deleteRowsOf(db, table, userId);
}

QList<QJsonObject> LocalDatabase::getPendingSync(const QString &userId, const QString &table)
{
    const Table &target = tableNamed(table);
    return readRows(
        {QStringLiteral("SELECT * FROM %1 WHERE locally_updated = 1 AND user_id = ?").arg(target.tableName()),
         {userId}});
}

QSet<QString> LocalDatabase::getLocallyUpdatedIds(const QString &table)
{
    const Table &target = tableNamed(table);
    SqliteStatement statement =
        database().prepare(QStringLiteral("SELECT id FROM %1 WHERE locally_updated = 1").arg(target.tableName()));
    QSet<QString> ids;
    while (statement.step()) {
        if (!statement.columnIsNull(0))
            ids.insert(statement.columnText(0));
    }
    return ids;
}

std::optional<QString> LocalDatabase::pullCursor(const QString &userId, const QString &table)
{
    const Table &target = tableNamed(table);
    SqliteStatement select = database().prepare(
        QStringLiteral("SELECT cloud_timestamp FROM sync_log WHERE operation = 'pull' AND status = 'cut' "
                       "AND sync_id = ? AND table_name = ? ORDER BY id DESC LIMIT 1"));
    select.bind(1, userId);
    select.bind(2, target.tableName());
    if (!select.step() || select.columnIsNull(0))
        return std::nullopt;
    return select.columnText(0);
}

void LocalDatabase::keepPullCursor(const QString &userId, const QString &table, const std::optional<QString> &cursor)
{
    const Table &target = tableNamed(table);
    SqliteConnection &db = database();
    SqliteConnection::Transaction transaction(db);
    SqliteStatement forget = db.prepare(QStringLiteral(
        "DELETE FROM sync_log WHERE operation = 'pull' AND status = 'cut' AND sync_id = ? AND table_name = ?"));
    forget.bind(1, userId);
    forget.bind(2, target.tableName());
    forget.execute();
    if (cursor) {
        SqliteStatement keep = db.prepare(
            QStringLiteral("INSERT INTO sync_log (sync_id, table_name, record_id, operation, cloud_timestamp, status, "
                           "created_at) VALUES (?, ?, '', 'pull', ?, 'cut', ?)"));
        keep.bind(1, userId);
        keep.bind(2, target.tableName());
        keep.bind(3, *cursor);
        keep.bind(4, localTimestamp());
        keep.execute();
    }
    transaction.commit();
}

void LocalDatabase::limitPagesForTesting(qint64 pages)
{
    // PRAGMA takes no bound parameters; the value is a number, never outside text.
    database().exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
}
