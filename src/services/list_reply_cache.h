#pragma once

#include "services/local_database.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// One verdict per record of a list reply: the cache write decides, and what it
// cannot keep is not shown either, so the list offline and at the next start
// is the list shown now. It keeps every record with an id (a text or a
// number) and a user: one without its user_id is the reader's (`owner`), and
// a required field it lacks is kept as the app reads its absence (a name as
// empty text, an amount as 0).
struct ListReplyCache {
    // False when the cache cannot read the reply as a list of records (the
    // array given twice): nothing of it is shown, as for a reply that is no list.
    bool isList = true;
    // The write went through: the others are cached (and what it told of them is whole).
    bool written = false;
    // The records the cache did not keep, in order.
    std::vector<LocalDatabase::Refusal> refused;

    // Writes the reply's records into `table`, each kept or refused. A cache
    // that cannot be written at all (a lock, a full disk) is logged and keeps
    // nothing; the list then stands as the server gave it.
    static ListReplyCache write(LocalDatabase &cache, const QString &table, LocalDatabase::JsonRecords records,
                                const QString &operation);

    // The records of the reply (in the reply's order) without the refused ones;
    // a refusal is said in one log line for the reply, under `operation`.
    template <typename Record>
    QList<Record> kept(QList<Record> records, const QString &operation) const
    {
        if (refused.empty())
            return records;
        QList<Record> out;
        out.reserve(records.size() - qsizetype(refused.size()));
        auto next = refused.begin();
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (next != refused.end() && next->position == i) {
                ++next;
                continue;
            }
            out.append(std::move(records[i]));
        }
        logRefused(records.size(), operation);
        return out;
    }

private:
    void logRefused(qsizetype total, const QString &operation) const;
};
