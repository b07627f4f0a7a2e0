#pragma once

#include "services/cache_rows.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class LocalDatabase;
class SqliteConnection;
class SqliteStatement;

namespace CacheSchema {
struct Table;
}

// How a read of the cache ended.
enum class CacheReadEnd {
    complete,  // every row came and was taken
    failed,  // the cache could not be read (logged)
    ended,  // the taker wanted no more or went, or the reader stopped
};

// What one read asks for: the rows (CacheRows::Query) and how each becomes
// the caller's record, on the reader's thread: from the row read as every
// column a key, from the row packed (JsonModel: for records kept by the
// thousand), or straight from the statement's columns, without a JSON object.
template <typename Record>
struct CacheQuery {
    CacheRows::Query rows;
    std::function<Record(const QJsonObject &)> record;
    std::function<Record(JsonModel)> packed;
    std::function<Record(const SqliteStatement &)> fromColumns;
};

namespace CacheReading {

// What both threads know of one read; the rest of it each keeps to itself.
struct Ticket {
    quint64 id = 0;
    // Raised by either side: the read stops at its next batch.
    std::atomic<bool> ended{false};
};

// One read on the reader's thread, a batch a step.
class Job {
public:
    explicit Job(std::shared_ptr<Ticket> ticket) : ticket(std::move(ticket)) {}
    virtual ~Job() = default;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    // Reads the next batch, of `rows` rows at most, and hands it over; false
    // once the read has nothing left. Throws DatabaseError.
    virtual bool step(SqliteConnection &db, qsizetype rows) = 0;
    // Its next batch waits until the taker has taken the ones before.
    virtual bool paced() const = 0;

    const std::shared_ptr<Ticket> ticket;
};

// The reader's thread: its connection, and the reads one after another.
class Worker;

}  // namespace CacheReading

// Reads the cache off the UI thread, on a thread of its own with a connection
// of its own to the file: write-ahead logging lets it read while the writer's
// connection writes, and a read sees what was committed before it was asked
// for. Each read hands its records back on the thread that asked, in order,
// in batches that grow from a first screenful; the records are built on the
// reader's thread. A read in a given order (CacheRows::Query::order) is paced:
// its next batch is read while the one before is taken, and handed over only
// after that batch and the events it queued (a list's rebuild) have run, so
// the screen fills as they come and the UI thread never takes more than a
// batch at a time; between its batches the reads behind it run.
//
// The thread starts with the first read and is stopped and joined when the
// reader goes (or stop() is called), ending any read at its next row.
class CacheReader : public QObject {
    Q_OBJECT
public:
    // `database` is the writer: the file opens there first, so that a broken
    // file is set aside and the schema is this version's before any read.
    explicit CacheReader(LocalDatabase &database, QObject *parent = nullptr);
    ~CacheReader() override;
    CacheReader(const CacheReader &) = delete;
    CacheReader &operator=(const CacheReader &) = delete;

    // The first batch holds what a list shows at once; each later one twice
    // the one before, up to the last size.
    static constexpr qsizetype firstBatchRows = 100;
    static constexpr qsizetype largestBatchRows = 3200;

    // Reads on the reader's thread. Each batch goes to `take` on this thread,
    // from the event loop, while `receiver` lives; `take` returns false to end
    // the read there. The task ends after the last batch was taken, or once
    // the read failed, ended or the reader stopped; it never throws.
    template <typename Record>
    QCoro::Task<CacheReadEnd> read(CacheQuery<Record> query, const QObject *receiver,
                                   std::function<bool(QList<Record>)> take);

    // Every record of a read, at once; none when it did not complete.
    template <typename Record>
    QCoro::Task<std::optional<QList<Record>>> readAll(CacheQuery<Record> query);

    // Ends every read (their tasks end now, ended) and joins the thread; reads
    // asked for afterwards end at once. For the owner of the services, before
    // they go.
    void stop();

    // The reads under way in every reader of the process (UI thread): what a
    // test waits for, beside the requests, to know the app has settled.
    static int readsUnderWay() { return _underWay; }

private:
    friend class CacheReading::Worker;

    // What this thread keeps of a read.
    struct Waiter {
        std::shared_ptr<CacheReading::Ticket> ticket;
        QPointer<const QObject> receiver;
        // Takes the batch a job of the same read made: the pointer is to its QList<Record>.
        std::function<bool(void *batch)> take;
        bool done = false;
        CacheReadEnd end = CacheReadEnd::complete;
        std::coroutine_handle<> resume;
    };
    struct Awaiter;
    template <typename Record>
    class RowsJob;

    // Queues the job (starting the thread); the awaiter waits for its end.
    Awaiter start(std::unique_ptr<CacheReading::Job> job, std::shared_ptr<Waiter> waiter);
    std::shared_ptr<Waiter> makeWaiter(const QObject *receiver, std::function<bool(void *)> take);
    // On this thread: the batch goes to its taker while the read lasts.
    void deliver(quint64 id, void *batch);
    void finish(quint64 id, CacheReadEnd end);
    // After a batch and the events it queued: the worker may read the next one.
    void taken(quint64 id);
    Waiter *waiterOf(quint64 id);

    LocalDatabase &_database;
    QThread _thread;
    CacheReading::Worker *_worker = nullptr;  // on _thread, deleted after it ends
    std::deque<std::shared_ptr<Waiter>> _waiters;
    quint64 _nextId = 0;
    bool _stopped = false;
    static inline int _underWay = 0;
};

#include "services/cache_reader_impl.h"
