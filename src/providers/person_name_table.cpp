/*
 * Keeps a hash of names by id that can be refilled while the store goes on changing it. After
 * beginFill(), take() and remove() change the table and also log to _since; fillJoined() lays that
 * log over the names read and puts the result in the table's place. A fill from takes logs
 * nothing, because the table being written is itself the result.
 */
#include "providers/person_name_table.h"

#include "providers/grow_ahead.h"
#include "utils/free_aside.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <utility>

void PersonNameTable::beginFill()
{
    _filling = true;
    _fromTakes = false;
    _since.clear();
}

void PersonNameTable::beginFillFromTakes()
{
    _filling = true;
    _fromTakes = true;
    _since.clear();
}

void PersonNameTable::fillFromTakes()
{
    _filled = true;
    _filling = false;
    _fromTakes = false;
    _stale = false;
}

// Works on its arguments alone, so it can run on a worker. Of two held people with one id, the
// first counts.
PersonNames PersonNameTable::joined(PersonNames cached, const QList<QList<Person>> &held, const Since &since)
{
    for (const QList<Person> &people : held) {
        for (const Person &person : people) {
            const QString id = person.id();
            if (!id.isEmpty() && !cached.contains(id))
                cached.insert(id, person.name());
        }
    }
    applySince(cached, since);
    return cached;
}

void PersonNameTable::applySince(PersonNames &names, const Since &since)
{
    for (auto it = since.cbegin(); it != since.cend(); ++it) {
        // An entry without a name is a deletion: {a: "Ann", b: none} sets a and removes b.
        if (*it)
            names.insert(it.key(), **it);
        else
            names.remove(it.key());
    }
}

void PersonNameTable::fill(PersonNames cached, const QList<const QList<Person> *> &held)
{
    QList<QList<Person>> people;
    for (const QList<Person> *list : held)
        people.append(*list);
    fillJoined(joined(std::move(cached), people, takeSince()));
}

void PersonNameTable::fillJoined(PersonNames cached)
{
    // Entries logged after takeSince() are newer than the joined names, so they go on top.
    applySince(cached, _since);
    _since.clear();
    freeAside(std::exchange(_names, std::move(cached)));
    _filled = true;
    _filling = false;
    _fromTakes = false;
    _stale = false;
}

void PersonNameTable::clear()
{
    _names.clear();
    _since.clear();
    _filled = false;
    _filling = false;
    _fromTakes = false;
    _stale = false;
}

bool PersonNameTable::take(const QList<Person> &people, qsizetype first, qsizetype count)
{
    // A negative count means up to the end; first 2 and count 3 in a list of 4 stop at 4.
    const qsizetype end = count < 0 ? people.size() : std::min(people.size(), first + count);
    bool moved = false;
    QSet<QString> seen;
    for (qsizetype i = std::max<qsizetype>(first, 0); i < end; ++i) {
        const QString id = people[i].id();
        if (id.isEmpty() || seen.contains(id))
            continue;
        // Noted before the names are compared, so a later duplicate is skipped even if the first
        // one changed nothing.
        seen.insert(id);
        // Looked up read-only: a table shared with a reader is copied only for a change.
        const QString name = people[i].name();
        const auto it = std::as_const(_names).constFind(id);
        if (it != _names.cend() && *it == name)
            continue;
        _names.insert(id, name);
        if (_filling && !_fromTakes)
            _since.insert(id, name);
        moved = true;
    }
    return moved;
}

bool PersonNameTable::take(const Person &person)
{
    return take(QList<Person>{person});
}

bool PersonNameTable::wouldGrow(qsizetype rows) const
{
    // The leading :: picks the free template; the bare name would find this method.
    return ::wouldGrow(_names, rows);
}

bool PersonNameTable::makeRoomFor(qsizetype rows)
{
    return growAhead(_names, rows);
}

QFuture<void> PersonNameTable::growAside(qsizetype rows, QObject *context)
{
    const qsizetype capacity = grownCapacity(_names, rows);
    // The copy shares the table: the worker reads it while this thread may only
    // read it too (a change here detaches).
    QFuture<PersonNames> growing = QtConcurrent::run([names = _names, capacity]() mutable {
        // The storage is still shared, so the copy into the larger table happens here on the
        // worker.
        names.reserve(capacity);
        return names;
    });
    // Holding `sent` makes any write to _names detach, so still being shared proves that nothing
    // changed. The table must outlive `context`, as `this` is captured bare.
    return growing.then(context, [this, sent = _names](PersonNames grown) mutable {
        if (_names.isSharedWith(sent))
            std::swap(_names, grown);
        freeAside(std::move(grown));
        freeAside(std::move(sent));
    });
}

bool PersonNameTable::remove(const QString &id)
{
    // Logged even for an id the table lacks, since the read under way may still bring it.
    if (_filling && !_fromTakes)
        _since.insert(id, std::nullopt);
    // A removal copies a shared table even for a missing id.
    return _names.contains(id) && _names.remove(id);
}
