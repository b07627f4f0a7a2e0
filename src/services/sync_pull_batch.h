#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class LocalDatabase;

// The replies of one table's "/sync/pull", kept as their texts until the
// table's last page has come, then written into the cache in one transaction
// straight from those texts. Of records that share an id (its text: 7 and "7"
// are one) the first is kept; list elements that are not objects and records
// without an id (absent, null, or neither a text nor a number) are passed over.
class SyncPullBatch {
public:
    // What one reply tells the paging loop.
    struct Page {
        bool hasRecords = false;  // "records" is a list with elements
        bool hasMore = false;  // "has_more" is exactly true
        // The smallest "updated_at" of the page's records, in its text form.
        std::optional<QString> oldestStamp;
    };

    // Reads one reply (strict JSON). A text that is not JSON, a reply that is not
    // an object and "records" that are not a list throw FormatError and add nothing.
    Page add(QByteArray body);

    // Records kept so far.
    int size() const { return _kept; }
    bool isEmpty() const { return _kept == 0; }

    // Writes the kept records into `table`, enum texts lower-cased; the rows
    // flagged locally_updated = 1 stay as they are. All or nothing; nothing to
    // write writes nothing.
    void write(LocalDatabase &database, const QString &table) const;

private:
    struct KeptPage {
        QByteArray body;
        qsizetype begin = 0;  // the records array within the body
        qsizetype end = 0;
        std::vector<qsizetype> skipped;  // positions in the array
    };

    std::vector<KeptPage> _pages;
    QSet<QString> _seen;
    int _kept = 0;
};
