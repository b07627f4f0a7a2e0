#include "services/cache_reader.h"

#include "services/local_database.h"
#include "services/sqlite_connection.h"
#include "utils/json/exceptions.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace CacheReading {

// Lives on the reader's thread: its connection, and the reads in the order
// they were asked for. Each turn of the thread's event loop steps one batch of
// the first read that can go on, so a stop comes between two batches (one
// long step is interrupted). A paced read waits while two of its batches are
// out; it holds no statement meanwhile (CacheRows::Query::order), so a read
// behind it runs then, on its own snapshot. Any other read steps to its end
// before the reads behind it begin.
class Worker : public QObject {
public:
    Worker(QString path, CacheReader *reader) : _path(std::move(path)), _reader(reader) {}
    ~Worker() override { release(); }

    // On the reader's thread as it ends: the connection is that thread's
    // alone, from its opening to its close.
    void release()
    {
        // The statements go before the connection they run on.
        _jobs.clear();
        QMutexLocker lock(&_handle);
        _db.close();
    }

    static constexpr int batchesOut = 2;

    void add(std::shared_ptr<Job> job)
    {
        _jobs.push_back(Running{std::move(job)});
        schedule();
    }

    void taken(quint64 id)
    {
        for (Running &running : _jobs) {
            if (running.job->ticket->id == id) {
                --running.out;
                schedule();
                return;
            }
        }
    }

    // Any thread: a step under way fails at its next row.
    void interrupt()
    {
        QMutexLocker lock(&_handle);
        _db.interrupt();
    }

private:
    struct Running {
        std::shared_ptr<Job> job;
        int out = 0;  // batches handed over and not yet taken
        qsizetype rows = CacheReader::firstBatchRows;

        bool canStep() const { return job->ticket->ended.load() || !job->paced() || out < batchesOut; }
    };

    void schedule()
    {
        if (_scheduled || std::none_of(_jobs.cbegin(), _jobs.cend(), [](const Running &r) { return r.canStep(); }))
            return;
        _scheduled = true;
        QMetaObject::invokeMethod(
            this, [this] { run(); }, Qt::QueuedConnection);
    }

    void open()
    {
        QMutexLocker lock(&_handle);
        _db.openForReading(_path);
        // Off the UI thread a lock may be waited for: the writer's are short.
        _db.setBusyTimeout(2000);
        _db.exec(QStringLiteral("PRAGMA cache_size = -2000"));
    }

    void run()
    {
        _scheduled = false;
        const auto next = std::find_if(_jobs.begin(), _jobs.end(), [](const Running &r) { return r.canStep(); });
        if (next == _jobs.end())
            return;
        if (next->job->ticket->ended.load()) {
            end(next, CacheReadEnd::ended);
            return;
        }
        try {
            if (!_db.isOpen())
                open();
            else if (_db.fileMoved())
                throw DatabaseError(QStringLiteral("the cache file was moved or removed"));
            const bool more = next->job->step(_db, next->rows);
            ++next->out;
            next->rows = std::min(next->rows * 2, CacheReader::largestBatchRows);
            if (!more) {
                end(next, CacheReadEnd::complete);
                return;
            }
        } catch (const std::exception &e) {
            const bool ended = next->job->ticket->ended.load();
            if (!ended)
                qWarning().noquote() << "CacheReader: a read failed:" << e.what();
            end(next, ended ? CacheReadEnd::ended : CacheReadEnd::failed);
            return;
        }
        schedule();
    }

    void end(std::vector<Running>::iterator running, CacheReadEnd end)
    {
        const quint64 id = running->job->ticket->id;
        _jobs.erase(running);  // with its statements
        CacheReader *reader = _reader;
        QMetaObject::invokeMethod(
            reader, [reader, id, end] { reader->finish(id, end); }, Qt::QueuedConnection);
        schedule();
    }

    const QString _path;
    CacheReader *const _reader;
    QMutex _handle;  // held while the connection opens or closes, and to interrupt it
    SqliteConnection _db;
    std::vector<Running> _jobs;
    bool _scheduled = false;
};

}  // namespace CacheReading

CacheReader::CacheReader(LocalDatabase &database, QObject *parent) : QObject(parent), _database(database)
{
    _thread.setObjectName(QStringLiteral("cache reader"));
}

CacheReader::~CacheReader()
{
    stop();
}

std::shared_ptr<CacheReader::Waiter> CacheReader::makeWaiter(const QObject *receiver, std::function<bool(void *)> take)
{
    auto waiter = std::make_shared<Waiter>();
    waiter->ticket = std::make_shared<CacheReading::Ticket>();
    waiter->ticket->id = ++_nextId;
    waiter->receiver = receiver;
    waiter->take = std::move(take);
    return waiter;
}

CacheReader::Awaiter CacheReader::start(std::unique_ptr<CacheReading::Job> job, std::shared_ptr<Waiter> waiter)
{
    const auto endNow = [&waiter](CacheReadEnd end) {
        waiter->done = true;
        waiter->end = end;
        return Awaiter{waiter};
    };
    if (_stopped)
        return endNow(CacheReadEnd::ended);
    try {
        // The writer opens the file first: it sets a broken one aside and brings the schema up.
        _database.open();
    } catch (const std::exception &e) {
        qWarning().noquote() << "CacheReader: the cache cannot be opened:" << e.what();
        return endNow(CacheReadEnd::failed);
    }
    if (_database.fileMoved()) {
        // What the path names now is not the file this run writes.
        qWarning().noquote() << "CacheReader: the cache file was moved or removed:" << _database.path();
        return endNow(CacheReadEnd::failed);
    }
    if (!_worker) {
        _worker = new CacheReading::Worker(_database.path(), this);
        _worker->moveToThread(&_thread);
        CacheReading::Worker *worker = _worker;
        connect(
            &_thread, &QThread::finished, worker, [worker] { worker->release(); }, Qt::DirectConnection);
        _thread.start();
    }
    _waiters.push_back(waiter);
    ++_underWay;
    CacheReading::Worker *worker = _worker;
    QMetaObject::invokeMethod(
        worker, [worker, job = std::shared_ptr<CacheReading::Job>(std::move(job))] { worker->add(job); },
        Qt::QueuedConnection);
    return Awaiter{std::move(waiter)};
}

CacheReader::Waiter *CacheReader::waiterOf(quint64 id)
{
    for (const std::shared_ptr<Waiter> &waiter : _waiters) {
        if (waiter->ticket->id == id)
            return waiter.get();
    }
    return nullptr;
}

void CacheReader::deliver(quint64 id, void *batch)
{
    Waiter *waiter = waiterOf(id);
    if (!waiter)
        return;
    if (!waiter->ticket->ended.load() && (!waiter->receiver || !waiter->take(batch)))
        waiter->ticket->ended = true;
    // Behind what taking the batch queued (a list's rebuild): the next batch
    // is read while the screen shows this one. An ended read hears of it there.
    QMetaObject::invokeMethod(
        this, [this, id] { taken(id); }, Qt::QueuedConnection);
}

void CacheReader::taken(quint64 id)
{
    if (!_worker)
        return;
    CacheReading::Worker *worker = _worker;
    QMetaObject::invokeMethod(
        worker, [worker, id] { worker->taken(id); }, Qt::QueuedConnection);
}

void CacheReader::finish(quint64 id, CacheReadEnd end)
{
    const auto it = std::find_if(_waiters.begin(), _waiters.end(),
                                 [id](const std::shared_ptr<Waiter> &waiter) { return waiter->ticket->id == id; });
    if (it == _waiters.end())
        return;
    const std::shared_ptr<Waiter> waiter = *it;
    _waiters.erase(it);
    --_underWay;
    waiter->done = true;
    // A read its taker ended did not complete, whatever the worker saw.
    waiter->end = waiter->ticket->ended.load() && end == CacheReadEnd::complete ? CacheReadEnd::ended : end;
    if (waiter->resume)
        std::exchange(waiter->resume, nullptr).resume();
}

void CacheReader::stop()
{
    if (_stopped)
        return;
    _stopped = true;
    for (const std::shared_ptr<Waiter> &waiter : _waiters)
        waiter->ticket->ended = true;
    if (_worker) {
        _worker->interrupt();
        _thread.quit();
        _thread.wait();
        delete std::exchange(_worker, nullptr);
    }
    // The reads end now, in the order they were asked for; their tasks may
    // go on, so nothing of this object is used from here.
    std::deque<std::shared_ptr<Waiter>> waiters = std::exchange(_waiters, {});
    _underWay -= int(waiters.size());
    for (const std::shared_ptr<Waiter> &waiter : waiters) {
        waiter->done = true;
        waiter->end = CacheReadEnd::ended;
        if (waiter->resume)
            std::exchange(waiter->resume, nullptr).resume();
    }
}
