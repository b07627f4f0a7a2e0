#pragma once

#include "models/person.h"
#include "models/person_relation.h"
#include "models/task_overview.h"
#include "services/cache_reader.h"
#include "services/pending_rows.h"
#include "services/person_values.h"
#include "services/session.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LocalDatabase;

// Every request about people and the relations between them, and the people
// cache kept in step with them. Requests carry the signed-in session's token;
// the cache is read and written for the session's user.
class PersonService {
public:
    explicit PersonService(LocalDatabase &database) : _database(database) {}
    PersonService(const PersonService &) = delete;
    PersonService &operator=(const PersonService &) = delete;

    // The cache the service keeps in step with the server.
    LocalDatabase &database() const { return _database; }

    // One page of people, with what the user saved here and has not pushed laid
    // over it (services/pending_rows.h). The user's cached people (all of them)
    // when the server cannot be reached, rejects the request or answers
    // something that is not a page; empty after 401. Never fails.
    // The page says whether it is the cache's. Without `withCache` a list the
    // cache stands in for comes without its people: the caller reads them as
    // they come (readCachedPersons).
    QCoro::Task<PersonPage> fetchPersons(int page = 1, int pageSize = 50, bool withCache = true);
    // The cached people of `owner`, the user a read began for, in the cache's
    // order, read on the cache's reader and built there, and handed to `take`
    // batch by batch (CacheReader::read).
    QCoro::Task<CacheReadEnd> readCachedPersons(QString owner, const QObject *receiver,
                                                std::function<bool(QList<Person>)> take);
    // The names of `owner`'s cached people by id, read on the cache's reader
    // straight from their columns; none when they cannot be read.
    QCoro::Task<std::optional<PersonNames>> readCachedNames(QString owner);
    // The person on status 200; none for any other reply (401 also drops the
    // stored sign-in). Fails only when the server cannot be reached.
    QCoro::Task<std::optional<Person>> getPerson(QString id);
    // People matching the trimmed query; empty without a token, for a blank
    // query and on any failure. Never fails.
    QCoro::Task<QList<Person>> searchPersons(QString query);

    // Creates on the server, or, without a token or when that fails, in the
    // cache (flagged for the next push) under the signed-in user. Fails only
    // when that cache write fails, or without a signed-in user to keep it for.
    QCoro::Task<PersonWrite> createPerson(NewPerson fields);
    // Sends the given fields and "my_relation_type" when given. Without a token or
    // when the request fails the cached row takes them; a row missing from the
    // cache is first written whole from `current` (the caller's copy of the
    // person), and without one the update fails rather than store a fragment.
    // An offline result holds "id" and the sent fields only. Fails only when the
    // cache write fails.
    QCoro::Task<PersonWrite> updatePerson(QString id, std::optional<QString> myRelationType, PersonChanges changes,
                                          std::optional<QJsonObject> current = std::nullopt);
    // Deletes on the server; an accepted delete (2xx or 404) marks the cached row
    // inactive and clears its flag. Without a token or on any other outcome the
    // row is marked deleted and flagged, and the result is
    // {"id": id, "status": "deleted_locally"}. None after status 401 (cache
    // untouched). Fails only when the cache write fails or the cache does not
    // hold the person (so no deletion could be kept for the sync).
    QCoro::Task<std::optional<QJsonValue>> deletePerson(QString id);

    // The person's relations, one per unordered pair and type. Empty without a
    // token or for a reply that is not a list; transport and format failures throw.
    QCoro::Task<QList<PersonRelation>> getPersonRelations(QString personId);
    // None without a token; a rejection throws ApiFailure "HTTP <status>: <body>".
    QCoro::Task<std::optional<QJsonValue>> createRelation(QString personId, QString relatedPersonId, QString label,
                                                          QString relationType);
    // False without a token (nothing sent); a rejection throws like createRelation.
    QCoro::Task<bool> deleteRelation(QString relationId);
    // The graph ({"nodes", "edges"}) around a person on status 200, else none.
    QCoro::Task<std::optional<QJsonValue>> getPersonNetwork(QString personId, int depth);
    // The chain between two people on status 200, else none.
    QCoro::Task<std::optional<QJsonValue>> getPersonPath(QString fromId, QString toId);

    // The people of a list reply's body, an object holding them under "items",
    // normalised, and the cache written from the same text: a person the cache
    // cannot keep is left out of both (ListReplyCache). None for a body that is
    // no such page, or one the cache cannot read as one (an entry that is not
    // an object, "items" twice). A cache that cannot be written at all is
    // logged and leaves the people as they came. Text that is not JSON throws
    // FormatError. A person without its user_id is kept as `owner`'s, the
    // user the page was read for. `served` gets how many entries the page held.
    static std::optional<QList<Person>> takeListReply(LocalDatabase &cache, const QByteArray &body,
                                                      const std::optional<QString> &owner = std::nullopt,
                                                      qsizetype *served = nullptr);

    // "a, ,b" -> ["a", "b"].
    static QStringList parseTags(const QString &text);
    // One relation per unordered pair of people and relation type.
    static QJsonArray dedupeRelations(const QJsonArray &relations);

private:
    // The signed-in session's token.
    static const std::optional<QString> &token() { return Session::current().token(); }
    // The cached people of `owner`, the user read when the request began.
    QCoro::Task<QList<Person>> cachedPersons(std::optional<QString> owner);
    static CacheQuery<Person> cachedPersonsQuery(const QString &owner);
    // How a page's people meet those saved here and not pushed yet.
    static PendingRows::Overlay<Person> pendingOverlay(bool firstPage, bool morePages);

    LocalDatabase &_database;
};
