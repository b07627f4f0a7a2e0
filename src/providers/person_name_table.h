#pragma once

#include "models/person.h"
#include "models/task_overview.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The names of every person the signed-in user has, by id, for the rows that
// name linked people: filled from the cache once, then kept in step with the
// people the store takes in and lets go, and filled again when the cache has
// changed under the store. So a row names a person whatever page a list loaded.
// The cache is read while the store goes on: what the store takes in or lets
// go between beginFill() and fill() stands over what the read found.
class PersonNameTable {
public:
    // Until fill(): after it was made, cleared or marked stale.
    bool needsFill() const { return !_filled; }
    bool isFilling() const { return _filling; }
    // A read of the cache's names begins.
    void beginFill();
    // The store reads every cached person into an empty table: what it takes
    // in until fillFromTakes() is the cache's names, with no read of its own.
    void beginFillFromTakes();
    bool isFillingFromTakes() const { return _filling && _fromTakes; }
    // Every cached person was taken in: the table is filled.
    void fillFromTakes();
    // The cache's names, and those of `held` (people the store shows) that the
    // cache lacks: a person found by a search or not written to the cache;
    // then what the store took in or let go since beginFill().
    void fill(PersonNames cached, const QList<const QList<Person> *> &held);
    // By id, the name taken in or none for one let go.
    using Since = QHash<QString, std::optional<QString>>;
    // What the store took in or let go since beginFill() or the last call;
    // what comes after is kept for fill().
    Since takeSince() { return std::exchange(_since, {}); }
    // As fill(), with the names joined already (by joined(), on a worker).
    void fillJoined(PersonNames cached);
    // The cache's names, those of `held` that it lacks, then `since` over them.
    static PersonNames joined(PersonNames cached, const QList<QList<Person>> &held, const Since &since);
    // The cache changed (a pull): the next use fills the table again.
    void markStale()
    {
        _filled = false;
        _filling = false;
        _fromTakes = false;
        _stale = true;
    }
    // Marked stale and not filled since: it may name people the cache no longer has.
    bool isStale() const { return _stale; }
    void clear();

    // People the store took in; the first of an id in one call wins. True when
    // a name came or changed.
    bool take(const QList<Person> &people, qsizetype first = 0, qsizetype count = -1);
    bool take(const Person &person);
    // Whether `rows` more people would make the table rehash.
    bool wouldGrow(qsizetype rows) const;
    // Grows the table ahead of `rows` more people; true when it grew.
    bool makeRoomFor(qsizetype rows);
    // The same on a worker: the grown table comes in on `context`'s thread
    // when `done` finishes, unless the table changed meanwhile.
    QFuture<void> growAside(qsizetype rows, QObject *context);
    // A person deleted: their links name nobody. True when the id was there.
    bool remove(const QString &id);

    const PersonNames &names() const { return _names; }

private:
    PersonNames _names;
    bool _filled = false;
    bool _filling = false;
    bool _fromTakes = false;
    bool _stale = false;
    static void applySince(PersonNames &names, const Since &since);

    // Since beginFill(), by id: the name taken in, or none for one let go.
    Since _since;
};
