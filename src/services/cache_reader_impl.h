/*
 * Carries a typed read from the asking coroutine to the reader's thread and back. read() wraps the
 * typed taker as one that takes a plain pointer, gives the waiter and the RowsJob the same ticket,
 * and suspends until the waiter is done. On the reader's thread each step() fetches one batch,
 * turns it into records and posts it to deliver(), so the caller's record functions run there
 * while its taker does not. The job prepares its statement in its first step, when it is first
 * given a connection, and keeps its place between steps in its own fields.
 */
#pragma once

// The templates of cache_reader.h; included at its end only.

#include "services/cache_schema.h"
#include "services/sqlite_connection.h"

#include <QMetaObject>

#include <algorithm>
#include <limits>
#include <type_traits>

// Shares the waiter, so the end of the read can still be fetched once the coroutine is resumed. A
// waiter has room for one handle, so one coroutine at most may wait on it.
struct CacheReader::Awaiter {
    std::shared_ptr<Waiter> waiter;

    bool await_ready() const noexcept { return waiter->done; }
    void await_suspend(std::coroutine_handle<> resume) noexcept { waiter->resume = resume; }
    CacheReadEnd await_resume() const noexcept { return waiter->end; }
};

// Reads the query's rows a batch at a time, builds the records on the
// reader's thread and hands each batch to the reader on its owner's thread.
template <typename Record>
class CacheReader::RowsJob final : public CacheReading::Job {
public:
    RowsJob(std::shared_ptr<CacheReading::Ticket> ticket, CacheQuery<Record> query, CacheReader *reader)
        : Job(std::move(ticket)), _query(std::move(query)), _reader(reader)
    {}

    // Straight columns win over packed rows, and those over keyed rows, so `record` must be set
    // when the other two are not. An unordered read learns of its end only by asking for a row too
    // many: with exactly 100 rows and a batch of 100, this step returns true, and the next one
    // finds nothing, posts nothing and returns false.
    bool step(SqliteConnection &db, qsizetype rows) override
    {
        const bool first = !_started;
        if (first)
            begin(db);
        QList<Record> batch = _query.fromColumns ? nextFromColumns(rows)
            : _query.packed                      ? nextFromPackedRows(rows)
                                                 : nextFromRows(rows);
        // The first batch comes even when empty: the taker learns there are no rows.
        if (first || !batch.isEmpty())
            post(std::move(batch));
        return !_done;
    }

    bool paced() const override { return bool(_query.rows.order); }

private:
    const CacheRows::Query &rowsQuery() const { return _query.rows; }

    void begin(SqliteConnection &db)
    {
        _started = true;
        _statement = db.prepare(rowsQuery().sql);
        for (qsizetype i = 0; i < rowsQuery().arguments.size(); ++i)
            _statement.bind(int(i + 1), rowsQuery().arguments[i]);
        // Without an order the bound statement is itself the read, and later steps go on from
        // where it stands.
        if (!rowsQuery().order)
            return;
        // The first statement serves only to get the ids in order; the second fetches rows by id.
        // Its parameter 1 is kept for a batch's ids, so the arguments move up by one: arguments[0]
        // is bound at 1 above and at 2 below.
        _order = rowsQuery().order(_statement);
        _statement = db.prepare(rowsQuery().byRowids);
        for (qsizetype i = 0; i < rowsQuery().arguments.size(); ++i)
            _statement.bind(int(i + 2), rowsQuery().arguments[i]);
        _done = _order.empty();
    }

    QList<Record> nextFromColumns(qsizetype rows)
    {
        QList<Record> batch;
        while (batch.size() < rows) {
            if (!_statement.step()) {
                _done = true;
                break;
            }
            batch.append(_query.fromColumns(_statement));
        }
        return batch;
    }

    QList<Record> nextFromRows(qsizetype rows)
    {
        QList<QJsonObject> read =
            nextRows(rows, [](CacheRows::RowReader &reader, qsizetype limit) { return reader.next(limit); });
        QList<Record> batch;
        batch.reserve(read.size());
        for (const QJsonObject &row : std::as_const(read))
            batch.append(_query.record(row));
        return batch;
    }

    QList<Record> nextFromPackedRows(qsizetype rows)
    {
        const CacheSchema::Table *table = rowsQuery().table;
        QList<JsonModel> read = nextRows(
            rows, [table](CacheRows::RowReader &reader, qsizetype limit) { return reader.nextPacked(limit, table); });
        QList<Record> batch;
        batch.reserve(read.size());
        // Not const, so that each packed row can be moved into its record.
        for (JsonModel &row : read)
            batch.append(_query.packed(std::move(row)));
        return batch;
    }

    // The next rows, as `next` reads them from the row reader, their JSON columns decoded.
    template <typename Next>
    auto nextRows(qsizetype rows, Next next)
    {
        // Only the type of the call is used here; nothing runs, so it does not matter that _rows
        // is still empty before the first batch.
        decltype(next(*_rows, rows)) read;
        if (rowsQuery().order) {
            // An order without ids is done from the start, and its first batch stays empty.
            if (!_done)
                read = nextInOrder(rows, next);
        } else {
            if (!_rows)
                _rows.emplace(_statement, rowsQuery().nulls);
            read = next(*_rows, rows);
            _done = _rows->done();
        }
        // Packed rows come decoded.
        if constexpr (std::is_same_v<decltype(read), QList<QJsonObject>>) {
            if (rowsQuery().table)
                CacheRows::decodeListColumns(*rowsQuery().table, read, rowsQuery().nulls);
        }
        return read;
    }

    // Reads the rows of the next slice of ids, bound as one JSON text such as [7,3,9]. With 250
    // ids and batches of 100 and then 200, the slices are 0 to 100 and 100 to 250, where the end
    // is cut to the size of the order and the read is done. The end is told from the ids, not from
    // how many rows came.
    template <typename Next>
    auto nextInOrder(qsizetype rows, Next next)
    {
        const std::size_t end = std::min(_order.size(), _next + std::size_t(rows));
        QByteArray ids = "[";
        for (std::size_t i = _next; i < end; ++i) {
            if (i > _next)
                ids += ',';
            ids += QByteArray::number(_order[i]);
        }
        ids += ']';
        _next = end;
        _done = _next >= _order.size();
        _statement.bind(1, QString::fromLatin1(ids));
        // One reader for every batch: what it learnt of the rows' keys and texts holds.
        if (_rows)
            _rows->restart();
        else
            _rows.emplace(_statement, rowsQuery().nulls);
        // The slice already bounds the batch, so the reader runs until the statement has no more
        // rows.
        auto batch = next(*_rows, std::numeric_limits<qsizetype>::max());
        // Done with: no snapshot is held until the next batch.
        _statement.reset();
        return batch;
    }

    // The lambda holds the reader and the id but not the job, which may be gone when it runs. It
    // owns the batch, so the pointer given to deliver() holds only during that call. Queued calls
    // run in the order they were posted, which keeps the batches in order.
    void post(QList<Record> batch)
    {
        CacheReader *reader = _reader;
        const quint64 id = ticket->id;
        QMetaObject::invokeMethod(
            reader, [reader, id, batch = std::move(batch)]() mutable { reader->deliver(id, &batch); },
            Qt::QueuedConnection);
    }

    CacheQuery<Record> _query;
    CacheReader *const _reader;
    bool _started = false;
    bool _done = false;
    // Declared before _rows, which reads it and so must be destroyed first.
    SqliteStatement _statement;
    std::optional<CacheRows::RowReader> _rows;  // reads _statement
    std::vector<qint64> _order;
    // The index in _order of the first id not yet read.
    std::size_t _next = 0;
};

template <typename Record>
QCoro::Task<CacheReadEnd> CacheReader::read(CacheQuery<Record> query, const QObject *receiver,
                                            std::function<bool(QList<Record>)> take)
{
    // The cast holds because the job made below has the same Record as this taker; the batch is
    // moved out, so the caller of `typed` must not use it afterwards.
    std::function<bool(void *)> typed = [take = std::move(take)](void *batch) {
        return take(std::move(*static_cast<QList<Record> *>(batch)));
    };
    std::shared_ptr<Waiter> waiter = makeWaiter(receiver, std::move(typed));
    auto job = std::make_unique<RowsJob<Record>>(waiter->ticket, std::move(query), this);
    Awaiter pending = start(std::move(job), std::move(waiter));
    const CacheReadEnd end = co_await pending;
    co_return end;
}

// The taker shares the list with this coroutine and never ends the read itself. A complete read
// without rows gives an empty list; any other end gives nullopt, and the records that came before
// it are dropped.
template <typename Record>
QCoro::Task<std::optional<QList<Record>>> CacheReader::readAll(CacheQuery<Record> query)
{
    auto all = std::make_shared<QList<Record>>();
    const std::function<bool(QList<Record>)> take = [all](QList<Record> batch) {
        all->append(std::move(batch));
        return true;
    };
    QCoro::Task<CacheReadEnd> reading = read(std::move(query), this, take);
    const CacheReadEnd end = co_await reading;
    if (end != CacheReadEnd::complete)
        co_return std::nullopt;
    co_return std::optional<QList<Record>>(std::move(*all));
}
