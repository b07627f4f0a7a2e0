#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class LocalDatabase;

// One table's "/sync/pull" as its replies come. Each reply's new records go at
// once into the cache's set-aside batch for the table (LocalDatabase's paged
// records), so no reply is kept in memory; write() then moves them all into the
// table in one transaction. Until then the table is as it was: a bad later
// page, or a pull that ends in an error, leaves it untouched. Of records that
// share an id (its text: 7 and "7" are one) the first is kept; list elements
// that are not objects and records without an id (absent, null, or neither a
// text nor a number) are passed over.
class SyncPullBatch {
public:
    SyncPullBatch(LocalDatabase &database, QString table);
    // Drops the set-aside records unless write() took them.
    ~SyncPullBatch();
    SyncPullBatch(const SyncPullBatch &) = delete;
    SyncPullBatch &operator=(const SyncPullBatch &) = delete;

    // What one reply tells the paging loop.
    struct Page {
        bool hasRecords = false;  // "records" is a list with elements
        bool hasMore = false;  // "has_more" is exactly true
        // The smallest "updated_at" of the page's records, in its text form.
        std::optional<QString> oldestStamp;
    };

    // Reads one reply (strict JSON) and sets its new records aside, enum texts
    // lower-cased. A text that is not JSON, a reply that is not an object and
    // "records" that are not a list throw FormatError and add nothing; a
    // record the cache cannot read throws too.
    Page add(const QByteArray &body);

    // Records kept so far.
    int size() const { return _kept; }
    bool isEmpty() const { return _kept == 0; }
    // Replies read so far and their bytes, the bad ones included.
    int pages() const { return _pages; }
    qint64 bytes() const { return _bytes; }

    // Writes the kept records into the table; the rows flagged locally_updated = 1
    // stay as they are. All or nothing; nothing to write writes nothing.
    void write();

private:
    LocalDatabase &_database;
    QString _table;
    QSet<QString> _seen;
    int _kept = 0;
    int _pages = 0;
    qint64 _bytes = 0;
    bool _written = false;
};
