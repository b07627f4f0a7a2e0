#include "providers/person_provider.h"

#include "models/record_text.h"
#include "providers/grow_ahead.h"
#include "services/cache_changes.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "services/server_reachability.h"
#include "services/session.h"
#include "services/shared_read.h"
#include "utils/app_error.h"
#include "utils/detached_task.h"
#include "utils/free_aside.h"
#include "utils/signal_or_destroyed.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"
#include "utils/work_under_way.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>

namespace {

const QString kLoadFailed = QStringLiteral("加载失败，请稍后重试");
const QString kSearchFailed = QStringLiteral("搜索失败，请稍后重试");
const QString kAddFailed = QStringLiteral("添加失败，请稍后重试");
const QString kUpdateFailed = QStringLiteral("更新失败，请稍后重试");
const QString kDeleteFailed = QStringLiteral("删除失败，请稍后重试");
const QString kOfflineText = QStringLiteral("离线模式 - 显示缓存数据");
const QString kPersons = QStringLiteral("persons");

// The store keeps what it holds at its size: a long list is mostly its records.
Person copyOf(const Person &person)
{
    Person copy = person;
    copy.squeeze();
    return copy;
}

qsizetype indexOfId(const QList<Person> &people, const QString &id)
{
    for (qsizetype i = 0; i < people.size(); ++i) {
        if (people[i].id() == id)
            return i;
    }
    return -1;
}

}  // namespace

PersonProvider::PersonProvider(PersonService &service, QObject *parent) : QObject(parent), _service(service)
{
    // Queued: the pull's write has finished by the time the names are read again.
    connect(&_service.database().changes(), &CacheChanges::tablePulled, this, &PersonProvider::cacheWasPulled,
            Qt::QueuedConnection);
}

QSet<QString> &PersonProvider::loadedIds()
{
    if (!_loadedIdsValid) {
        _loadedIds.clear();
        for (const Person &p : _loadedPersons) {
            const QString id = p.id();
            if (!id.isEmpty())
                _loadedIds.insert(id);
        }
        _loadedIdsValid = true;
    }
    return _loadedIds;
}

const PersonNames &PersonProvider::namesById() const
{
    if (_names.needsFill() && !_names.isFilling())
        fillNames();
    return _names.names();
}

void PersonProvider::fillNames() const
{
    // The store is reading every cached person, and the names hold none that
    // a pull may have removed: what it takes in is the cache's names, and a
    // second pass over the table would only compete with that read.
    if (_wholeRead && _wholeRead->sound && !_names.isStale() && Session::current().userId() == _wholeRead->userId) {
        _names.beginFillFromTakes();
        _namesFromRead = NamesFromRead{_wholeRead->read, _namesRound};
        return;
    }
    readNames();
}

void PersonProvider::wholeReadBegins(quint64 read, const QString &userId)
{
    const bool sound = !_names.isStale();
    _wholeRead = WholeRead{read, userId, sound};
    if (!sound || Session::current().userId() != userId)
        return;
    // The names waited for the read that this list load overtook.
    if (_namesFromRead && _namesFromRead->read == 0 && _names.isFillingFromTakes()) {
        _namesFromRead->read = read;
        return;
    }
    // A read of the names under way is overtaken by this one: its answer is
    // dropped before it is joined with the lists.
    if (_names.isFilling() && !_names.isFillingFromTakes()) {
        ++_namesRound;
        fillNames();
    }
}

void PersonProvider::wholeReadEnded(quint64 read, bool whole, bool overtaken)
{
    if (_wholeRead && _wholeRead->read == read)
        _wholeRead.reset();
    if (!_namesFromRead || _namesFromRead->read != read)
        return;
    // A later list load reads again: the names wait for its read, or its end.
    if (!whole && overtaken && _namesFromRead->round == _namesRound && _names.isFillingFromTakes()) {
        _namesFromRead->read = 0;
        return;
    }
    const NamesFromRead waited = *std::exchange(_namesFromRead, std::nullopt);
    // A pull or a sign-out since: the table was marked for a fill of its own.
    if (waited.round != _namesRound || !_names.isFillingFromTakes()) {
        if (_names.needsFill() && !_names.isFilling())
            fillNames();
        return;
    }
    if (!whole) {
        readNames();
        return;
    }
    _names.fillFromTakes();
    _namesMoved = true;
}

// One read of the cache's names; the people the store shows fill in whom it lacks.
void PersonProvider::readNames() const
{
    _names.beginFill();
    const QPointer<PersonProvider> self(const_cast<PersonProvider *>(this));
    startDetached(
        [self, round = _namesRound, owner = Session::current().userId()]() -> QCoro::Task<void> {
            std::optional<PersonNames> cached = PersonNames();
            if (owner && self) {
                QCoro::Task<std::optional<PersonNames>> reading = self->_service.readCachedNames(*owner);
                cached = co_await reading;
            }
            if (!self)
                co_return;
            // The people the store shows join on a worker: thousands of them
            // cost more than a frame. Those it takes in meanwhile come after.
            std::optional<PersonNames> joined;
            if (cached && round == self->_namesRound && self->_names.isFilling()) {
                const WorkUnderWay counted;
                const QList<QList<Person>> held{self->_loadedPersons, self->_searchResults};
                QFuture<PersonNames> joining =
                    QtConcurrent::run(PersonNameTable::joined, std::move(*cached), held, self->_names.takeSince());
                joined = co_await joining;
                if (!self)
                    co_return;
            }
            self->namesRead(round, std::move(cached), std::move(joined));
        },
        QStringLiteral("PersonProvider names"));
}

void PersonProvider::namesRead(quint64 round, std::optional<PersonNames> cached, std::optional<PersonNames> joined)
{
    // Another user's, or from before the cache changed: read again.
    if (round != _namesRound || !_names.isFilling()) {
        if (_names.needsFill() && !_names.isFilling())
            fillNames();
        return;
    }
    if (joined) {
        _names.fillJoined(std::move(*joined));
    } else {
        if (!cached)
            qWarning().noquote() << "PersonProvider: the cached names were not read";
        _names.fill(cached.value_or(PersonNames()), {&_loadedPersons, &_searchResults});
    }
    _namesMoved = true;
    notify(PersonsChange::none());
}

void PersonProvider::cacheWasPulled(const QString &table)
{
    if (table != QLatin1String("persons"))
        return;
    ++_namesRound;
    _names.markStale();
    _namesFromRead.reset();
    _namesMoved = true;
    notify(PersonsChange::none());
}

LocalDatabase &PersonProvider::database()
{
    // The cache the service keeps in step: what it wrote is what the fallback reads.
    return _service.database();
}

QCoro::Task<void> PersonProvider::loadPersons(bool reset)
{
    const SharedRead::Load load = _listRead.begin();
    co_await loadPage(reset, false, load);
}

// A reset read starts the list again and ends any search still on its way.
void PersonProvider::startListRead()
{
    _page = 1;
    _loadedPersons.clear();
    _loadedIdsValid = false;
    _searchResults.clear();
    _isSearching = false;
    ++_listGeneration;
    ++_searchGeneration;  // a search reply still on its way belongs to the ended search
}

PersonsChange PersonProvider::takePage(const PersonPage &read, bool reset)
{
    const QList<Person> &people = read.people;
    PersonsChange change = PersonsChange::reset();
    // The cache's records come built to their size on the reader's thread.
    const auto kept = [&read](const Person &p) { return read.fromCache ? p : copyOf(p); };
    if (reset) {
        QList<Person> copies;
        copies.reserve(people.size());
        for (const Person &p : people)
            copies.append(kept(p));
        _loadedPersons = std::move(copies);
        _loadedIdsValid = false;
        takeNames(_loadedPersons);
    } else {
        // Ids loaded before this page count; a page that repeats a new id keeps both.
        const bool wasFollowable = followable();
        const qsizetype before = _loadedPersons.size();
        QSet<QString> &known = loadedIds();
        QList<QString> added;
        for (const Person &p : people) {
            const QString id = p.id();
            if (id.isEmpty() || !known.contains(id)) {
                _loadedPersons.append(kept(p));
                if (!id.isEmpty())
                    added.append(id);
            }
        }
        for (const QString &id : std::as_const(added))
            known.insert(id);
        const qsizetype count = _loadedPersons.size() - before;
        takeNames(_loadedPersons, before, count);
        change =
            count == 0 ? PersonsChange::none() : loadedChange(PersonsChange::inserted(before, count), wasFollowable);
    }
    _hasMore = !read.fromCache && read.morePages;
    // A server page: the people read from the cache before are not kept for it.
    if (!read.fromCache)
        _cached.reset();
    // The cache stood in for the server: say so until the next server read.
    _isOffline = read.fromCache && !people.isEmpty();
    return change;
}

QCoro::Task<void> PersonProvider::loadPage(bool reset, bool nextPage, const SharedRead::Load &load)
{
    // Read once: a failed read falls back to the rows of the user it began for.
    const std::optional<QString> userId = Session::current().userId();
    if (reset) {
        // Put aside once for reset loads that overlap: the list before the first.
        if (!_beforeReset)
            _beforeReset = ShownList{_loadedPersons, _searchResults, _isSearching, _page, _hasMore, _isOffline};
        startListRead();
    }
    const QPointer<PersonProvider> self(this);
    const quint64 generation = _listGeneration;
    // A next-page load shows as isLoadingMore, not as isLoading.
    const bool counted = !nextPage;
    if (counted)
        ++_busy;
    const bool wasOffline = std::exchange(_isOffline, false);
    notify(reset ? PersonsChange::reset() : PersonsChange::none());

    PersonsChange change = PersonsChange::none();
    std::optional<CacheTake> fromCache;
    bool cancelled = false;
    try {
        // The cache stands in as it is read, below.
        auto reply = load.send([this] { return _service.fetchPersons(_page, _pageSize, false); });
        const PersonPage read = co_await std::move(reply);
        if (!self)
            co_return;
        cancelled = load.abandoned();
        if (!cancelled && generation == _listGeneration) {
            if (read.fromCache)
                fromCache = reset ? CacheTake::firstPage : CacheTake::laterPage;
            else
                change = takePage(read, reset);
        }
    } catch (const CancelledError &) {
        if (!self)
            co_return;
        cancelled = true;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        cancelled = load.abandoned();
        if (!cancelled && generation == _listGeneration) {
            _error = AppError::from(e, kLoadFailed);
            if (reset)
                fromCache = CacheTake::standIn;
        }
    }
    if (fromCache) {
        QCoro::Task<PersonsChange> reading = takeCached(userId, generation, *fromCache);
        change = co_await reading;
        if (!self)
            co_return;
    }

    if (generation == _listGeneration) {
        if (cancelled)
            change = keepShown(reset, nextPage, wasOffline);
        else
            _beforeReset.reset();  // what the load read stands in its place
        // The names waited for a read of every cached person that this load did not make.
        if (_namesFromRead && _namesFromRead->read == 0) {
            _namesFromRead.reset();
            if (_names.isFillingFromTakes())
                readNames();
        }
    }
    if (counted)
        --_busy;
    notify(change);
}

// A load whose screens all went first: the list stays as it was before it.
PersonsChange PersonProvider::keepShown(bool reset, bool nextPage, bool wasOffline)
{
    _isOffline = wasOffline;
    if (nextPage)
        --_page;  // the next load asks for the same page again
    if (!reset || !_beforeReset)
        return PersonsChange::none();
    // People that came in since (an addition) stay: they are newer than the list put aside.
    if (!_loadedPersons.isEmpty()) {
        _beforeReset.reset();
        return PersonsChange::none();
    }
    ShownList before = *std::exchange(_beforeReset, std::nullopt);
    _loadedPersons = std::move(before.loaded);
    _loadedIdsValid = false;
    _searchResults = std::move(before.searchResults);
    _isSearching = before.searching;
    _page = before.page;
    _hasMore = before.hasMore;
    _isOffline = before.offline;
    return PersonsChange::reset();
}

void PersonProvider::clear()
{
    _beforeReset.reset();
    startListRead();
    ++_clears;
    // The next user's names are read for them, and their people.
    ++_namesRound;
    _names.clear();
    _namesFromRead.reset();
    _cached.reset();
    _namesMoved = true;
    _error.reset();
    _isOffline = false;
    _hasMore = false;
    ++_dataVersion;
    notify(PersonsChange::reset());
}

QCoro::Task<void> PersonProvider::loadMore()
{
    const SharedRead::Load load = _listRead.begin();
    if (!_hasMore || isLoading() || _isLoadingMore)
        co_return;
    ++_page;
    _isLoadingMore = true;
    notify(PersonsChange::none());
    const QPointer<PersonProvider> self(this);
    co_await loadPage(false, true, load);
    if (!self)
        co_return;
    _isLoadingMore = false;
    notify(PersonsChange::none());
}

QCoro::Task<PersonsChange> PersonProvider::takeCached(std::optional<QString> owner, quint64 generation, CacheTake how)
{
    if (!owner)
        co_return how == CacheTake::standIn ? PersonsChange::none()
                                            : takePage(PersonPage{{}, true}, how == CacheTake::firstPage);
    const QString userId = *owner;
    const quint64 writes = database().writesOf(kPersons);
    if (_cached && _cached->userId == userId && _cached->writes == writes) {
        // The people read before serve again, in slices as a read's come.
        const QPointer<PersonSlices> slices = slicesFor(generation, how);
        slices->push(_cached->people);
        QCoro::Task<void> taking = untilTaken(slices);
        co_await taking;
        co_return PersonsChange::none();
    }
    const QPointer<PersonProvider> self(this);
    const quint64 readNumber = ++_wholeReads;
    wholeReadBegins(readNumber, userId);
    auto read = std::make_shared<CachedPeople>(CachedPeople{userId, writes, {}});
    const QPointer<PersonSlices> slices = slicesFor(generation, how);
    const std::function<bool(QList<Person>)> take = [this, generation, read, slices](QList<Person> batch) {
        if (generation != _listGeneration || !slices)
            return false;
        read->people.append(batch);
        slices->push(std::move(batch));
        return true;
    };
    QCoro::Task<CacheReadEnd> reading = _service.readCachedPersons(userId, this, take);
    const CacheReadEnd end = co_await reading;
    if (!self)
        co_return PersonsChange::none();
    // The read ends once its batches were taken, the last slice included.
    QCoro::Task<void> taking = untilTaken(slices);
    co_await taking;
    if (!self)
        co_return PersonsChange::none();
    const bool whole = end == CacheReadEnd::complete && generation == _listGeneration;
    wholeReadEnded(readNumber, whole && database().writesOf(kPersons) == writes, generation != _listGeneration);
    if (whole)
        _cached = std::move(*read);
    co_return PersonsChange::none();
}

PersonSlices *PersonProvider::slicesFor(quint64 generation, CacheTake how)
{
    // Whether the first slice was taken: the ones after it join the list.
    const auto started = std::make_shared<bool>(false);
    // A child: it goes with the store, and its slices with it.
    return new PersonSlices(
        kSliceRows,
        [this, generation, how, started](QList<Person> slice) {
        // A later list read, or a sign-out, owns the list now.
        if (generation == _listGeneration)
            notify(takeCachedBatch(std::move(slice), how, !std::exchange(*started, true)));
        },
        [this, generation, started](qsizetype rows) {
        if (generation != _listGeneration || !*started)
            return PersonSlices::Room();
        return makeRoomFor(rows);
    },
        this);
}

QCoro::Task<void> PersonProvider::untilTaken(QPointer<PersonSlices> slices)
{
    if (slices && !slices->isEmpty()) {
        SignalOrDestroyed emptied(slices.data(), &PersonSlices::emptied);
        co_await emptied;
    }
    if (slices)
        slices->deleteLater();
}

PersonSlices::Room PersonProvider::makeRoomFor(qsizetype rows)
{
    using Made = PersonSlices::Room::Made;
    if (_loadedIdsValid && wouldGrow(_loadedIds, rows)) {
        if (_loadedIds.size() >= growAsideRows)
            return {Made::underWay, growIdsAside(rows)};
        growAhead(_loadedIds, rows);
        return {Made::now, {}};
    }
    if (_names.wouldGrow(rows)) {
        if (_names.names().size() >= growAsideRows)
            return {Made::underWay, _names.growAside(rows, this)};
        _names.makeRoomFor(rows);
        return {Made::now, {}};
    }
    return {growAhead(_loadedPersons, rows) ? Made::now : Made::none, {}};
}

QFuture<void> PersonProvider::growIdsAside(qsizetype rows)
{
    const qsizetype capacity = grownCapacity(_loadedIds, rows);
    // The worker owns the ids meanwhile; whatever needs them here reads them anew.
    QFuture<QSet<QString>> growing = QtConcurrent::run([ids = std::exchange(_loadedIds, {}), capacity]() mutable {
        ids.reserve(capacity);
        return ids;
    });
    _loadedIdsValid = false;
    return growing.then(this, [this, sent = _loadedPersons](QSet<QString> grown) mutable {
        if (!_loadedIdsValid && _loadedPersons.isSharedWith(sent)) {
            std::swap(_loadedIds, grown);
            _loadedIdsValid = true;
        }
        freeAside(std::move(grown));
        freeAside(std::move(sent));
    });
}

PersonsChange PersonProvider::takeCachedBatch(QList<Person> batch, CacheTake how, bool first)
{
    if (how == CacheTake::standIn) {
        // Only a cache that holds people stands in; they replace the list.
        if (batch.isEmpty())
            return PersonsChange::none();
        if (!first)
            return takePage(PersonPage{std::move(batch), true}, false);
        _loadedPersons = std::move(batch);
        _loadedIdsValid = false;
        takeNames(_loadedPersons);
        _isOffline = true;
        _error = kOfflineText;
        return PersonsChange::reset();
    }
    return takePage(PersonPage{std::move(batch), true}, first && how == CacheTake::firstPage);
}

QCoro::Task<void> PersonProvider::refreshFromCache()
{
    ++_busy;
    notify(PersonsChange::none());
    const QPointer<PersonProvider> self(this);
    QCoro::Task<PersonsChange> reading = takeCached(Session::current().userId(), _listGeneration, CacheTake::standIn);
    co_await reading;
    if (!self)
        co_return;
    --_busy;
    notify(PersonsChange::reset());
}

QCoro::Task<void> PersonProvider::searchPersons(QString query)
{
    const SharedRead::Load load = _searchRead.begin();
    const quint64 generation = ++_searchGeneration;
    // Starting or ending a search shows the other list.
    const PersonsChange switched = PersonsChange::reset();
    const PersonsChange same = PersonsChange::none();
    if (query.trimmed().isEmpty()) {
        const bool wasSearching = _isSearching;
        _searchResults.clear();
        _isSearching = false;
        notify(wasSearching ? switched : same);
        co_return;
    }
    const bool wasSearching = _isSearching;
    _isSearching = true;
    ++_busy;
    notify(wasSearching ? same : switched);
    const QPointer<PersonProvider> self(this);
    PersonsChange change = PersonsChange::none();
    try {
        auto reply = load.send([&] { return _service.searchPersons(query); });
        const QList<Person> people = co_await std::move(reply);
        if (!self)
            co_return;
        // A later search (or its end) has the word now.
        if (generation == _searchGeneration && load.abandoned()) {
            // Every screen that asked went first: the search stays as it was.
            _isSearching = wasSearching;
            change = wasSearching ? same : switched;
        } else if (generation == _searchGeneration) {
            QList<Person> copies;
            copies.reserve(people.size());
            for (const Person &p : people)
                copies.append(copyOf(p));
            _searchResults = std::move(copies);
            takeNames(_searchResults);
            change = PersonsChange::reset();
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        if (generation == _searchGeneration) {
            _error = AppError::from(e, kSearchFailed);
            _searchResults.clear();
            change = PersonsChange::reset();
        }
    }
    --_busy;
    notify(change);
}

QCoro::Task<std::optional<Person>> PersonProvider::addPerson(NewPerson fields)
{
    ++_busy;
    notify(PersonsChange::none());
    std::optional<Person> result;
    PersonsChange change = PersonsChange::none();
    const QPointer<PersonProvider> self(this);
    const quint64 clears = _clears;
    try {
        const PersonWrite written = co_await _service.createPerson(std::move(fields));
        if (!self)
            co_return written.person();
        if (written.isPerson() && clears == _clears) {
            const QJsonObject record = written.value.toObject();
            const bool wasFollowable = followable();
            const Person added(record);
            _loadedPersons.prepend(added);
            takeNames(_loadedPersons, 0, 1);
            // The set holds the ids there are: a repeated or missing one adds nothing.
            const QString id = added.id();
            if (_loadedIdsValid && !id.isEmpty())
                _loadedIds.insert(id);
            change = loadedChange(PersonsChange::inserted(0, 1), wasFollowable);
            // Made in the cache because the server could not be reached: still offline.
            _isOffline = !record.contains(QLatin1String("id")) || ServerReachability::lastWentUnanswered();
            ++_dataVersion;
        }
        result = written.person();
    } catch (const std::exception &e) {
        if (!self)
            co_return std::nullopt;
        _error = AppError::reason(e, kAddFailed);
        // Only a request without an answer is an outage; a failed cache write is
        // not, unless the request it stood in for went unanswered.
        _isOffline = _isOffline || AppError::isUnreachable(e) || ServerReachability::lastWentUnanswered();
        result.reset();
    }
    --_busy;
    notify(change);
    co_return result;
}

std::optional<QJsonObject> PersonProvider::heldRecord(const QString &id) const
{
    for (const QList<Person> *list : {&_loadedPersons, &_searchResults}) {
        const qsizetype i = indexOfId(*list, id);
        if (i >= 0)
            return JsonModel::asMap((*list)[i]);
    }
    return std::nullopt;
}

QCoro::Task<bool> PersonProvider::updatePerson(QString id, std::optional<QString> myRelationType, PersonChanges changes)
{
    ++_busy;
    notify(PersonsChange::none());
    bool ok = false;
    PersonsChange change = PersonsChange::none();
    const QPointer<PersonProvider> self(this);
    try {
        changes.category = QStringLiteral("other");
        const PersonWrite written =
            co_await _service.updatePerson(id, myRelationType, std::move(changes), heldRecord(id));
        if (!self)
            co_return true;
        const QJsonObject record = written.value.toObject();
        if (written.isPerson() && record.contains(QLatin1String("id"))) {
            const qsizetype i = indexOfId(_loadedPersons, id);
            if (i >= 0) {
                const bool wasFollowable = followable();
                if (written.local) {
                    // The local result holds only the sent fields: the rest of the person stays.
                    QJsonObject merged = JsonModel::asMap(_loadedPersons[i]);
                    for (auto it = record.begin(); it != record.end(); ++it)
                        merged.insert(it.key(), it.value());
                    _loadedPersons[i] = Person(merged);
                } else {
                    _loadedPersons[i] = Person(record);
                }
                const bool sameId = _loadedPersons[i].id() == id;
                if (!sameId)
                    _loadedIdsValid = false;
                change = loadedChange(PersonsChange::replaced({i}), wasFollowable && sameId);
            }
            // A person shown only by a search is renamed in the names too.
            if (record.contains(QLatin1String("name")))
                takeNames({Person(record)});
            _isOffline = ServerReachability::lastWentUnanswered();
        }
        ok = true;
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        _error = AppError::reason(e, kUpdateFailed);
    }
    --_busy;
    notify(change);
    co_return ok;
}

QCoro::Task<bool> PersonProvider::deletePerson(QString id)
{
    ++_busy;
    notify(PersonsChange::none());
    bool ok = false;
    PersonsChange change = PersonsChange::none();
    const QPointer<PersonProvider> self(this);
    try {
        const std::optional<QJsonValue> reply = co_await _service.deletePerson(id);
        if (!self)
            co_return reply.has_value();
        if (reply) {
            change = dropPerson(id);
            _isOffline = ServerReachability::lastWentUnanswered();
            ok = true;
        } else {
            // Status 401: nothing was deleted anywhere, so the person stays in view.
            _error = kDeleteFailed;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        _error = AppError::reason(e, kDeleteFailed);
        _isOffline = _isOffline || AppError::isUnreachable(e) || ServerReachability::lastWentUnanswered();
    }
    --_busy;
    notify(change);
    co_return ok;
}

PersonsChange PersonProvider::dropPerson(const QString &id)
{
    const bool wasFollowable = followable();
    dropName(id);
    QList<qsizetype> gone;
    qsizetype kept = 0;
    for (qsizetype i = 0; i < _loadedPersons.size(); ++i) {
        if (_loadedPersons.at(i).id() == id)
            gone.append(i);
        else if (kept++ != i)
            _loadedPersons[kept - 1] = _loadedPersons.at(i);
    }
    _loadedPersons.resize(kept);
    // Every person of the id went, so the id goes from the set.
    if (_loadedIdsValid)
        _loadedIds.remove(id);
    const bool searchHit = _searchResults.removeIf([&](const Person &p) { return p.id() == id; }) > 0;
    if (_isSearching)
        return searchHit ? PersonsChange::reset() : PersonsChange::none();
    return gone.isEmpty() ? PersonsChange::none() : loadedChange(PersonsChange::removed(gone), wasFollowable);
}

PersonsChange PersonProvider::loadedChange(PersonsChange change, bool followableBefore)
{
    if (_isSearching)
        return PersonsChange::none();
    return followableBefore && followable() ? change : PersonsChange::reset();
}

void PersonProvider::setAll(const QList<Person> &people)
{
    notify(replaceAll(people));
}

PersonsChange PersonProvider::replaceAll(const QList<Person> &people)
{
    // The same ids in the same places: only the records that are new change,
    // and the list keeps the others as they are (a copy of every record would
    // touch each one of them).
    bool sameIds = people.size() == _loadedPersons.size();
    QList<qsizetype> renewed;
    for (qsizetype i = 0; sameIds && i < people.size(); ++i) {
        const Person &held = _loadedPersons.at(i);
        if (JsonModel::sharesData(held, people[i]))
            continue;
        if (people[i].id() == held.id())
            renewed.append(i);
        else
            sameIds = false;
    }
    if (sameIds) {
        const bool wasFollowable = followable();
        for (const qsizetype i : std::as_const(renewed)) {
            _loadedPersons[i] = people[i];
            takeNames(_loadedPersons, i, 1);
        }
        if (renewed.isEmpty())
            return PersonsChange::none();
        return loadedChange(PersonsChange::replaced(std::move(renewed)), wasFollowable);
    }
    QList<Person> copies;
    copies.reserve(people.size());
    for (const Person &p : people)
        copies.append(copyOf(p));
    _loadedPersons = std::move(copies);
    _loadedIdsValid = false;
    takeNames(_loadedPersons);
    return loadedChange(PersonsChange::reset(), false);
}

void PersonProvider::upsertPersons(const QList<Person> &people)
{
    if (people.isEmpty())
        return;
    const bool wasFollowable = followable();
    QSet<QString> &known = loadedIds();
    QList<Person> added;
    for (const Person &given : people) {
        Person person = given;
        const QString id = person.id();
        if (id.isEmpty() || known.contains(id))
            continue;
        known.insert(id);
        added.append(std::move(person));
    }
    if (added.isEmpty())
        return;
    // Put in front one by one, last first: the list keeps room at its front.
    for (auto it = added.crbegin(); it != added.crend(); ++it)
        _loadedPersons.prepend(*it);
    takeNames(_loadedPersons, 0, added.size());
    notify(loadedChange(PersonsChange::inserted(0, added.size()), wasFollowable));
}

QCoro::Task<QList<Person>> PersonProvider::fetchPersons(int pageSize)
{
    PersonPage read = co_await _service.fetchPersons(1, pageSize);
    co_return std::move(read.people);
}

QCoro::Task<std::optional<Person>> PersonProvider::fetchPerson(QString id)
{
    co_return co_await _service.getPerson(std::move(id));
}

QCoro::Task<QList<Person>> PersonProvider::findPersons(QString query)
{
    co_return co_await _service.searchPersons(std::move(query));
}

QCoro::Task<QList<PersonRelation>> PersonProvider::fetchRelations(QString personId)
{
    co_return co_await _service.getPersonRelations(std::move(personId));
}

QCoro::Task<std::optional<PersonNetwork>> PersonProvider::fetchNetwork(QString personId, int depth)
{
    const std::optional<QJsonValue> reply = co_await _service.getPersonNetwork(std::move(personId), depth);
    if (!reply)
        co_return std::nullopt;
    co_return PersonNetwork::fromReply(*reply);
}

QCoro::Task<std::optional<PersonPathReply>> PersonProvider::fetchPath(QString fromId, QString toId)
{
    const std::optional<QJsonValue> reply = co_await _service.getPersonPath(std::move(fromId), std::move(toId));
    if (!reply)
        co_return std::nullopt;
    PersonPathReply found;
    found.path = PersonPath::fromReply(*reply);
    co_return found;
}

QCoro::Task<std::optional<PersonRelation>> PersonProvider::createRelation(QString personId, QString relatedPersonId,
                                                                          QString label, QString relationType)
{
    const std::optional<QJsonValue> reply = co_await _service.createRelation(
        std::move(personId), std::move(relatedPersonId), std::move(label), std::move(relationType));
    if (!reply)
        co_return std::nullopt;
    co_return PersonRelation(JsonModel::asMap(*reply));
}

QCoro::Task<bool> PersonProvider::deleteRelation(QString relationId)
{
    co_return co_await _service.deleteRelation(std::move(relationId));
}

QCoro::Task<int> PersonProvider::moveToRelationType(QList<Person> people, QString relationType)
{
    int failures = 0;
    for (const Person &person : std::as_const(people)) {
        const QString id = person.id();
        PersonChanges none;
        std::optional<QJsonObject> current = person.toJson();
        try {
            co_await _service.updatePerson(id, relationType, std::move(none), std::move(current));
        } catch (const std::exception &e) {
            qWarning().noquote() << "RelationTypesEditor: moving a person failed:" << e.what();
            ++failures;
        }
    }
    co_return failures;
}
