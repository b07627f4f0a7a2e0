#pragma once

#include "models/person.h"
#include "models/person_graph.h"
#include "models/person_path.h"
#include "models/person_relation.h"
#include "models/task_overview.h"
#include "providers/person_name_table.h"
#include "providers/person_slices.h"
#include "providers/persons_change.h"
#include "services/person_values.h"
#include "services/shared_read.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class LocalDatabase;
class PersonService;

// The signed-in user's people: the list loaded page by page, the last server
// search, and the loading, offline and error state the screens show. No
// operation throws; failures end in error(). Emits changed() after every
// change a reader can see, and just before it personsChanged() with what the
// change did to persons().
// Requests carry the signed-in session's token and read its user (Session).
class PersonProvider : public QObject {
    Q_OBJECT
public:
    explicit PersonProvider(PersonService &service, QObject *parent = nullptr);

    // The search results while a search is active, else the loaded people.
    const QList<Person> &persons() const { return _isSearching ? _searchResults : _loadedPersons; }
    const QList<Person> &loadedPersons() const { return _loadedPersons; }
    const QList<Person> &searchResults() const { return _searchResults; }
    // The name of every person the signed-in user has, by id: the cache's (read
    // once, and again after a pull changed it) with what the store took in
    // since, whatever page or search is shown. Screens look linked people up
    // here; namesChanged() tells them a name came, changed or went.
    const PersonNames &namesById() const;

    // A first-page load, a cache read, a search or a write is running.
    bool isLoading() const { return _busy > 0; }
    const std::optional<QString> &error() const { return _error; }
    bool isOffline() const { return _isOffline; }
    int page() const { return _page; }
    int pageSize() const { return _pageSize; }
    bool hasMore() const { return _hasMore; }
    bool isLoadingMore() const { return _isLoadingMore; }
    bool isSearching() const { return _isSearching; }
    // People added in this run; only grows.
    int dataVersion() const { return _dataVersion; }

    // Loads page `page()`; a reset starts over at page 1 and ends any search.
    // A reply of a load that a later reset superseded is dropped.
    QCoro::Task<void> loadPersons(bool reset = false);
    // The next page, when the last one was full and nothing else is loading.
    QCoro::Task<void> loadMore();
    QCoro::Task<void> refreshFromCache();
    // A blank query ends the search. Only the latest search's reply is applied.
    QCoro::Task<void> searchPersons(QString query);

    // The new person (an empty record when the server's reply held none), or
    // none on failure.
    QCoro::Task<std::optional<Person>> addPerson(NewPerson fields);
    // True when the change was kept, on the server or in the cache.
    QCoro::Task<bool> updatePerson(QString id, std::optional<QString> myRelationType, PersonChanges changes);
    // True when the person was deleted, on the server or in the cache.
    QCoro::Task<bool> deletePerson(QString id);

    // Empties the store for the next user (at sign-out): replies still on their
    // way, reads and additions alike, are dropped.
    void clear();

    // Replaces the loaded people (paging and search untouched).
    void setAll(const QList<Person> &people);
    // Puts the people whose ids are not loaded yet in front of the loaded list.
    void upsertPersons(const QList<Person> &people);

    // Reads that leave the store as it is, answered as the service answers them.
    // The first page of up to `pageSize` people (the cache's when the server
    // cannot answer).
    QCoro::Task<QList<Person>> fetchPersons(int pageSize);
    QCoro::Task<std::optional<Person>> fetchPerson(QString id);
    // People matching the query on the server; the store's own search stays.
    QCoro::Task<QList<Person>> findPersons(QString query);
    QCoro::Task<QList<PersonRelation>> fetchRelations(QString personId);
    // None unless the server answered with status 200; a reply of the wrong
    // shape throws FormatError.
    QCoro::Task<std::optional<PersonNetwork>> fetchNetwork(QString personId, int depth);
    QCoro::Task<std::optional<PersonPathReply>> fetchPath(QString fromId, QString toId);

    // Relation writes; failures reach the caller as the service's do. The new
    // relation (an empty record when the reply held none), none without a token.
    QCoro::Task<std::optional<PersonRelation>> createRelation(QString personId, QString relatedPersonId, QString label,
                                                              QString relationType);
    QCoro::Task<bool> deleteRelation(QString relationId);
    // Gives each of the people the relation type, one update each, without
    // touching the loaded list; the number of updates that failed.
    QCoro::Task<int> moveToRelationType(QList<Person> people, QString relationType);

    static constexpr int kPageSize = 50;
    // The most cached people taken in one turn of the event loop.
    static constexpr qsizetype kSliceRows = 800;
    // A table of the people's ids or names this big grows on a worker.
    static inline qsizetype growAsideRows = 16384;

Q_SIGNALS:
    void changed();
    // Before changed(): namesById() differs from what it gave before.
    void namesChanged();
    // Before every changed(): what that change did to persons().
    void personsChanged(const PersonsChange &change);

private:
    QCoro::Task<void> loadPage(bool reset, bool nextPage, const SharedRead::Load &load);
    PersonsChange keepShown(bool reset, bool nextPage, bool wasOffline);
    void startListRead();
    PersonsChange takePage(const PersonPage &read, bool reset);
    // How the cache's people meet the list: as a first page (replacing it),
    // as a later one (joining it), or standing in for the server where the
    // cache holds any (replacing it and saying the list is the cache's).
    enum class CacheTake { firstPage, laterPage, standIn };
    // The cached people of `owner`, the user a read began for, taken as they
    // come while the list read `generation` lasts (each batch told as its own
    // change); the change left to tell at the end. The people read before
    // serve again, in slices as a read's come, while the cache has taken no
    // write since: read once.
    QCoro::Task<PersonsChange> takeCached(std::optional<QString> owner, quint64 generation, CacheTake how);
    PersonsChange takeCachedBatch(QList<Person> batch, CacheTake how, bool first);
    // The slices in which the cached people of list read `generation` are taken.
    PersonSlices *slicesFor(quint64 generation, CacheTake how);
    // Once every slice was taken (or the slices went with the store); then they go.
    static QCoro::Task<void> untilTaken(QPointer<PersonSlices> slices);
    // Before a slice of `rows` cached people joins the list: grows one of the
    // tables they would make rehash (the ids, the names, the list), so that
    // each growth takes a turn of its own, or for a table of growAsideRows
    // or more, happens on a worker while the slices wait.
    PersonSlices::Room makeRoomFor(qsizetype rows);
    // The ids grown on a worker; taken in unless the list changed meanwhile.
    QFuture<void> growIdsAside(qsizetype rows);
    LocalDatabase &database();
    // The non-empty ids of loadedPersons, kept from page to page; any other
    // change of the list clears _loadedIdsValid and the next page rebuilds it.
    QSet<QString> &loadedIds();
    // No search shows, every loaded person has an id and no two the same one:
    // a change of the loaded list can be told as it is.
    bool followable() { return !_isSearching && loadedIds().size() == _loadedPersons.size(); }
    // What a change of the loaded list did to persons(): nothing during a
    // search, `change` while the list was and stays followable, else a reset.
    PersonsChange loadedChange(PersonsChange change, bool followableBefore);
    PersonsChange replaceAll(const QList<Person> &people);
    // Takes every person of the id out of both lists.
    PersonsChange dropPerson(const QString &id);
    std::optional<QJsonObject> heldRecord(const QString &id) const;
    void notify(const PersonsChange &change)
    {
        if (std::exchange(_namesMoved, false))
            Q_EMIT namesChanged();
        Q_EMIT personsChanged(change);
        Q_EMIT changed();
    }
    // The people the store takes in, and the one it lets go, for namesById().
    void takeNames(const QList<Person> &people, qsizetype first = 0, qsizetype count = -1)
    {
        _namesMoved = _names.take(people, first, count) || _namesMoved;
    }
    void dropName(const QString &id) { _namesMoved = _names.remove(id) || _namesMoved; }
    // Fills the names: from the whole read of the cached people under way
    // when the table is empty, else from a read of the cache's names.
    void fillNames() const;
    // Reads the cache's names on its reader; they fill the table when they come.
    void readNames() const;
    // The whole read `read` of the cached people ended; `whole`: every person
    // it read was taken in, and the cache took no write meanwhile.
    void wholeReadEnded(quint64 read, bool whole, bool overtaken);
    // A whole read `read` of the cached people for `userId` begins.
    void wholeReadBegins(quint64 read, const QString &userId);
    // `joined`: the cache's names with the people shown, when joined already.
    void namesRead(quint64 round, std::optional<PersonNames> cached, std::optional<PersonNames> joined);
    void cacheWasPulled(const QString &table);

    PersonService &_service;
    QList<Person> _loadedPersons;
    QSet<QString> _loadedIds;
    bool _loadedIdsValid = false;
    int _busy = 0;
    std::optional<QString> _error;
    bool _isOffline = false;
    int _page = 1;
    int _pageSize = kPageSize;
    bool _hasMore = false;
    bool _isLoadingMore = false;
    QList<Person> _searchResults;
    bool _isSearching = false;
    mutable PersonNameTable _names;
    bool _namesMoved = false;
    // Raised when the names read under way no longer serves (a sign-out, a pull).
    quint64 _namesRound = 0;
    // The read of every cached person under way, by its number and the user
    // it reads; `sound`: it began while the names held only people the store
    // took in (none that a pull may have removed).
    struct WholeRead {
        quint64 read = 0;
        QString userId;
        bool sound = false;
    };
    std::optional<WholeRead> _wholeRead;
    quint64 _wholeReads = 0;
    // The names wait for that read (in the round it began in) instead of a
    // read of their own; for the next one (read 0) when a later list load
    // overtook it, until that load ends.
    struct NamesFromRead {
        quint64 read = 0;
        quint64 round = 0;
    };
    mutable std::optional<NamesFromRead> _namesFromRead;
    // The last whole read of the cache's people, for as long as the table has
    // taken no write since.
    struct CachedPeople {
        QString userId;
        quint64 writes = 0;
        QList<Person> people;
    };
    std::optional<CachedPeople> _cached;
    int _dataVersion = 0;
    // Raised by every reset load and every search: a reply started under an
    // older value is stale.
    quint64 _listGeneration = 0;
    quint64 _searchGeneration = 0;
    // Raised by clear(): an addition answered after it belongs to the user before.
    quint64 _clears = 0;
    // The screens waiting on the list's loads, and on the store's search.
    SharedRead _listRead;
    SharedRead _searchRead;
    // What the first of the reset loads under way cleared: shown again when
    // every screen that asked for them went before the answer.
    struct ShownList {
        QList<Person> loaded;
        QList<Person> searchResults;
        bool searching = false;
        int page = 1;
        bool hasMore = false;
        bool offline = false;
    };
    std::optional<ShownList> _beforeReset;
};
