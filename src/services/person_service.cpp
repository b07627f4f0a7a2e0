/*
 * Reads and writes people and the relations between them, over HTTP with the local cache behind
 * it. The paged list read hands its reply to the cache, then lays the rows still flagged for a
 * push over the page; without a usable reply the cached people can stand in. Creating, editing and
 * deleting a person try the server first and otherwise change the cache, flagged for a later push.
 * Relations, networks and paths are not cached here, so without a token they give an empty result.
 * The helpers at the top shape the JSON that goes out and comes in.
 */
#include "services/person_service.h"

#include "models/record_text.h"
#include "services/api_client.h"
#include "services/http_client.h"
#include "services/list_reply_cache.h"
#include "services/local_database.h"
#include "services/pending_rows.h"
#include "services/retry_while_locked.h"
#include "utils/app_error.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"
#include "utils/work_under_way.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QHash>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace {

const QString kPersons = QStringLiteral("persons");

// Every element must be an object: anything else means the reply is not what we asked for.
// Given `mixedCase` (ascending positions), only those entries are normalised: the others
// are known to read the same.
QList<Person> toPersons(const QJsonArray &items, const std::vector<qsizetype> *mixedCase = nullptr)
{
    QList<Person> people;
    people.reserve(items.size());
    // Walks the positions in step with the items. With positions {1, 4}, item 0 is taken as it is,
    // item 1 is normalised and `next` moves on to 4. The positions must ascend, or the walk would
    // stay stuck on one already passed. Without a list `next` is never dereferenced.
    auto next = mixedCase ? mixedCase->begin() : std::vector<qsizetype>::const_iterator();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonValue item = items.at(i);
        if (!item.isObject())
            throw FormatError(QStringLiteral("a person entry is not an object"));
        const bool normalise = !mixedCase || (next != mixedCase->end() && *next == i);
        if (normalise && mixedCase)
            ++next;
        people.append(Person(normalise ? normalizeEnumFields(item.toObject()) : item.toObject()));
    }
    return people;
}

QJsonValue textOrNull(const std::optional<QString> &value)
{
    // An absent value becomes an explicit null, so the key still stands in the record.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue tagList(const QString &text)
{
    // Text without a single tag, such as " , ", gives an empty array and not null.
    return QJsonArray::fromStringList(PersonService::parseTags(text));
}

template <typename T, typename Convert>
void putEdit(QJsonObject &body, const char *key, const FieldEdit<T> &edit, const QJsonValue &clearedValue,
             Convert convert)
{
    // A field that was not given leaves no key at all, so neither the server nor the cached row
    // has it changed. A given one is either cleared or has a value, and value() is read only in
    // the second case: a cleared phone goes out as null, cleared tags as [].
    if (!edit.isGiven())
        return;
    body.insert(QLatin1String(key), edit.isCleared() ? clearedValue : convert(edit.value()));
}

void putText(QJsonObject &body, const char *key, const FieldEdit<QString> &edit)
{
    putEdit(body, key, edit, QJsonValue::Null, [](const QString &v) { return QJsonValue(v); });
}

// "HTTP <status>: <body>", the text the relation requests fail with.
[[noreturn]] void throwRejected(const HttpResponse &response)
{
    // The body is filled in last, so a "%1" inside the server's text is not taken for a place
    // marker. Being [[noreturn]], this lets callers go on to the success path without an else.
    throw ApiFailure(response.status,
                     QStringLiteral("HTTP %1: %2").arg(response.status).arg(QString::fromUtf8(response.body)));
}

// The fields an edit sends: the changed ones, a cleared one as null or [].
QJsonObject personChangesBody(const PersonChanges &changes, const std::optional<QString> &myRelationType)
{
    const auto asText = [](const QString &v) { return QJsonValue(v); };
    QJsonObject body;
    putText(body, "name", changes.name);
    putText(body, "phone", changes.phone);
    putText(body, "email", changes.email);
    putText(body, "company", changes.company);
    putText(body, "title", changes.title);
    putText(body, "wechat", changes.wechat);
    putText(body, "address", changes.address);
    putEdit(body, "contacts", changes.contacts, QJsonArray(), [](const QJsonArray &v) { return QJsonValue(v); });
    putEdit(body, "tags", changes.tags, QJsonArray(), [](const QString &v) { return tagList(v); });
    putEdit(body, "notes", changes.notes, QJsonValue::Null, asText);
    putEdit(body, "category", changes.category, QJsonValue::Null, asText);
    // A plain optional and not a FieldEdit: the relation type can be set or left alone here, but
    // not cleared to null.
    if (myRelationType)
        body.insert("my_relation_type", *myRelationType);
    putEdit(body, "value_score", changes.valueScore, QJsonValue::Null, [](qint64 v) { return QJsonValue(v); });
    return body;
}

// The caller's whole copy of the person with the sent fields on top, when it has one.
std::optional<QJsonObject> wholeRow(const std::optional<QJsonObject> &current, const QJsonObject &body,
                                    const QString &id)
{
    std::optional<QJsonObject> whole;
    // An empty object counts as no copy, since a row built from the sent fields alone would lack
    // the rest of the person.
    if (current && !current->isEmpty()) {
        whole = *current;
        for (auto it = body.begin(); it != body.end(); ++it)
            whole->insert(it.key(), it.value());
        // Set after the merge, so the id asked for wins over one in the caller's copy, and the row
        // is flagged for the next push whatever the copy said.
        whole->insert("id", id);
        whole->insert("locally_updated", 1);
    }
    return whole;
}

}  // namespace

// Shared by readCachedPersons, which hands people over as they are read, and cachedPersons, which
// waits for them all, so both give the same records for an owner.
CacheQuery<Person> PersonService::cachedPersonsQuery(const QString &owner)
{
    CacheQuery<Person> query;
    // The store keeps every person: without the keys of their empty columns.
    query.rows = LocalDatabase::personKeysQuery(owner, LocalDatabase::NullColumns::Dropped);
    // Held by the store by the thousand: packed, the keys once for them all.
    query.packed = [](JsonModel row) {
        normalizeEnumFields(row);
        return Person(std::move(row));
    };
    return query;
}

QCoro::Task<CacheReadEnd> PersonService::readCachedPersons(QString owner, const QObject *receiver,
                                                           std::function<bool(QList<Person>)> take)
{
    return database().reader().read(cachedPersonsQuery(owner), receiver, std::move(take));
}

QCoro::Task<QList<Person>> PersonService::cachedPersons(std::optional<QString> owner)
{
    if (!owner)
        co_return QList<Person>();
    QCoro::Task<std::optional<QList<Person>>> reading = database().reader().readAll(cachedPersonsQuery(*owner));
    // A cache that could not be read gives an empty list here, just like a cache without people. A
    // caller that must tell the two apart needs readCachedNames' way of returning nothing.
    std::optional<QList<Person>> people = co_await reading;
    co_return QList<Person>(people.value_or(QList<Person>()));
}

QCoro::Task<std::optional<PersonNames>> PersonService::readCachedNames(QString owner)
{
    using Name = std::pair<QString, QString>;
    CacheQuery<Name> query;
    query.rows = LocalDatabase::personNamesQuery(owner);
    // The columns are taken by position: the first becomes the key of the map and the second its
    // value, so this has to follow the column order of personNamesQuery.
    query.fromColumns = [](const SqliteStatement &row) { return Name(row.columnText(0), row.columnText(1)); };
    QCoro::Task<std::optional<QList<Name>>> reading = database().reader().readAll(std::move(query));
    std::optional<QList<Name>> names = co_await reading;
    // No value means the read failed; an owner without people gets an empty map instead.
    if (!names)
        co_return std::nullopt;
    // Hashed on a worker: a hundred thousand names would hold the UI thread.
    const auto byIdOf = [](const QList<Name> &read) {
        PersonNames byId;
        byId.reserve(read.size());
        for (const Name &name : read)
            byId.insert(name.first, name.second);
        return byId;
    };
    // Lives in the coroutine's frame, so it spans the await below until the worker's result has
    // arrived.
    const WorkUnderWay counted;
    // The names are moved into the task and the lambda captures nothing, so the worker shares no
    // data with this coroutine while it is suspended.
    QFuture<PersonNames> hashing = QtConcurrent::run(byIdOf, std::move(*names));
    PersonNames byId = co_await hashing;
    co_return std::optional<PersonNames>(std::move(byId));
}

// Ends in one of three ways. A usable list reply gives the server's page with the flagged rows
// over it. A 401 is reported and gives an empty page, without the cache. Anything else (no token,
// another status, a failed request, a reply that is no list) gives the cached people if
// `withCache` is set, or an empty page marked the same way. The cached answer is the owner's whole
// list, not cut to `page` and `pageSize`.
QCoro::Task<PersonPage> PersonService::fetchPersons(int page, int pageSize, bool withCache)
{
    // The user the read began for answers a failed request, whoever is signed in by then.
    const std::optional<QString> userId = Session::current().userId();
    PersonPage cached{{}, true};
    if (!token()) {
        if (withCache) {
            QCoro::Task<QList<Person>> reading = cachedPersons(userId);
            cached.people = co_await reading;
        }
        co_return cached;
    }
    try {
        const QUrl url = ApiClient::url(QStringLiteral("/persons/"),
                                        {{QStringLiteral("page"), QString::number(page)},
                                         {QStringLiteral("page_size"), QString::number(pageSize)},
                                         {QStringLiteral("client"), QStringLiteral("web")}});
        const HttpRequest request{
            .url = url, .headers = ApiClient::headersFor(token()), .maxBodyBytes = ReplyLimit::list};
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.status == 401) {
            ApiClient::reportUnauthorized();
            co_return PersonPage{};
        }
        // A rejection says nothing about the people: the cache stands in, as offline.
        if (!ApiClient::isSuccess(response.status))
            throw ApiFailure(response.status, AppError::httpStatus(response.status));
        qsizetype served = 0;
        std::optional<QList<Person>> people = takeListReply(database(), response.body, userId, &served);
        if (people) {
            // Whether more pages follow is judged by the entries the server sent, before the cache
            // or the flagged rows change their number. With a page size of 50, 50 entries mean
            // there may be more, even if the next page turns out empty; 49 mean the list has
            // ended.
            PersonPage read{{}, false, served >= pageSize};
            // The flagged rows are those of the user captured at the start, not of whoever is
            // signed in after the awaits.
            QCoro::Task<QList<Person>> laying =
                PendingRows::layOver(database(), userId, std::move(*people), pendingOverlay(page <= 1, read.morePages));
            read.people = co_await laying;
            co_return read;
        }
    } catch (const CancelledError &) {
        throw;  // nobody is left to show the cache to
    } catch (const std::exception &e) {
        qWarning().noquote() << "PersonService.fetchPersons network error:" << e.what();
    }
    if (withCache) {
        QCoro::Task<QList<Person>> reading = cachedPersons(userId);
        cached.people = co_await reading;
    }
    co_return cached;
}

PendingRows::Overlay<Person> PersonService::pendingOverlay(bool firstPage, bool morePages)
{
    // The newest first, as the server lists them and as a person made here is.
    const auto newer = [](const Person &a, const Person &b) {
        // Strictly newer, so two people of the same time come before neither, as the binary search
        // in laidOver requires. A person without a creation time compares as an invalid date,
        // which Qt orders before every valid one, and so goes to the end of the list.
        return a.createdAt().value_or(QDateTime()) > b.createdAt().value_or(QDateTime());
    };
    return {.table = kPersons,
            .fromRow = [](const QJsonObject &row) { return Person(normalizeEnumFields(row)); },
            .before = newer,
            .firstPage = firstPage,
            .morePages = morePages,
            // As the store keeps cached people: without the keys of their empty columns.
            .nulls = LocalDatabase::NullColumns::Dropped};
}

// Parses the reply, writes its records to the cache and returns the people, or nothing when the
// reply is not the expected list. An entry that is not an object makes toPersons throw instead,
// which fetchPersons answers with the cache.
std::optional<QList<Person>> PersonService::takeListReply(LocalDatabase &cache, const QByteArray &body,
                                                          const std::optional<QString> &owner, qsizetype *served)
{
    static const QString operation = QStringLiteral("PersonService.fetchPersons");
    const std::optional<QJsonArray> items = ApiClient::parseRecords(body, "items");
    if (!items)
        return std::nullopt;
    // Counted before anything is dropped, because fetchPersons compares it with the page size.
    if (served)
        *served = items->size();
    // Written from the reply's own text, normalised as the people are. The write
    // tells which people need normalising; without it, all of them are.
    std::vector<qsizetype> mixedCase;
    const QByteArray ownerText = owner.value_or(QString()).toUtf8();
    LocalDatabase::JsonRecords records{body, "items", enumFieldKeys(), &mixedCase};
    records.owner = ownerText;
    // Has to run before toPersons: this call fills `mixedCase`, which the conversion below reads.
    // Unless the write went through, the positions are not passed on, as they may be incomplete.
    const ListReplyCache cached = ListReplyCache::write(cache, kPersons, records, operation);
    if (!cached.isList)
        return std::nullopt;
    return cached.kept(toPersons(*items, cached.written ? &mixedCase : nullptr), operation);
}

// Asks the server only and never falls back to the cache. A 401, any status but 200 and a body
// that is no JSON object all give no person; an exception from the request itself goes on to the
// caller.
QCoro::Task<std::optional<Person>> PersonService::getPerson(QString id)
{
    const HttpResponse response = co_await HttpClient::send("GET", ApiClient::url("/persons/" + ApiClient::segment(id)),
                                                            ApiClient::headersFor(token()));
    if (response.status == 401) {
        ApiClient::reportUnauthorized();
        co_return std::nullopt;
    }
    // An error body (such as {"detail": ...}) is never a person.
    if (response.status != 200)
        co_return std::nullopt;
    QJsonValue body;
    try {
        body = ApiClient::parseJson(response.body);
    } catch (const FormatError &) {
        co_return std::nullopt;
    }
    if (!body.isObject())
        co_return std::nullopt;
    co_return Person(normalizeEnumFields(body.toObject()));
}

QCoro::Task<QList<Person>> PersonService::searchPersons(QString query)
{
    // The trimmed text is what gets sent, so " li " asks for "li", and a query of spaces alone
    // sends no request.
    const QString trimmed = query.trimmed();
    if (!token() || trimmed.isEmpty())
        co_return QList<Person>{};
    try {
        const QUrl url = ApiClient::url(QStringLiteral("/persons/search"), {{QStringLiteral("q"), trimmed}});
        const HttpRequest request{
            .url = url, .headers = ApiClient::headersFor(token()), .maxBodyBytes = ReplyLimit::list};
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.status == 401) {
            ApiClient::reportUnauthorized();
            co_return QList<Person>{};
        }
        if (response.status != 200)
            co_return QList<Person>{};
        const QJsonValue body = ApiClient::parseJson(response.body);
        if (!body.isArray())
            co_return QList<Person>{};
        // No cache write has told which entries need normalising, so all of them are. The results
        // are not written to the cache either.
        co_return toPersons(body.toArray());
    } catch (const std::exception &e) {
        qWarning().noquote() << "PersonService.searchPersons error:" << e.what();
    }
    co_return QList<Person>{};
}

// Builds one set of common fields, then two records from it: the body for the server and the row
// for the cache. With a token the server is tried first, and its reply is returned with the flag
// false. Without one, or after an exception, the row is kept locally and returned with the flag
// true. Unlike in an edit, all fields are sent, the ones not given as null.
QCoro::Task<PersonWrite> PersonService::createPerson(NewPerson fields)
{
    // Read before the request, so that a row kept after a failed one still belongs to the user who
    // made the person.
    const std::optional<QString> userId = Session::current().userId();
    const QString timestamp = LocalDatabase::localTimestamp();
    const QJsonValue relation = textOrNull(fields.myRelationType);
    const QJsonValue score = fields.valueScore ? QJsonValue(*fields.valueScore) : QJsonValue(QJsonValue::Null);
    const QJsonValue contacts = fields.contacts ? QJsonValue(*fields.contacts) : QJsonValue(QJsonValue::Null);

    QJsonObject common{
        {"name", fields.name},
        {"phone", textOrNull(fields.phone)},
        {"email", textOrNull(fields.email)},
        {"company", textOrNull(fields.company)},
        {"title", textOrNull(fields.title)},
        {"wechat", textOrNull(fields.wechat)},
        {"address", textOrNull(fields.address)},
        {"contacts", contacts},
        {"notes", textOrNull(fields.notes)},
        {"category", "other"},
        {"my_relation_type", relation},
        {"value_score", score},
    };

    // The client record keeps the tag text as typed; the server gets the list.
    QJsonObject local = common;
    // The row needs an id of its own before the server has seen it, since later edits and
    // deletions find it by that id.
    local.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
    local.insert("tags", textOrNull(fields.tags));
    if (userId)
        local.insert("user_id", *userId);
    local.insert("created_at", timestamp);
    local.insert("updated_at", timestamp);
    local.insert("is_active", 1);
    // Flags the row for the next push; without it the person would stay on this device.
    local.insert("locally_updated", 1);

    if (token()) {
        // Starts from the common fields and not from `local`, so the id, the times and the flag
        // made here are not sent. Tags typed as "a, b" go out as ["a", "b"].
        QJsonObject body = common;
        body.insert("tags", fields.tags ? tagList(*fields.tags) : QJsonValue(QJsonValue::Null));
        try {
            const HttpResponse response =
                co_await HttpClient::send("POST", ApiClient::url(QStringLiteral("/persons/")),
                                          ApiClient::headersFor(token()), ApiClient::jsonBody(body));
            const QJsonValue reply = ApiClient::decode(response);
            co_return PersonWrite{reply.isObject() ? QJsonValue(JsonModel::asMap(reply)) : reply, false};
        } catch (const std::exception &e) {
            qWarning().noquote() << "PersonService.createPerson network error:" << e.what();
        }
    }
    // A row without its owner would show to no one and push for anyone.
    if (!userId)
        throw DatabaseError(QStringLiteral("no signed-in user to keep the person for"));
    const auto cache = [&] { database().cachePersons({local}); };
    co_await retryWhileLocked(cache);
    co_return PersonWrite{local, true};
}

// Sends the changed fields and then brings the cached row in line with them; without a token, or
// when the request fails, the change is made in the cache alone. The flag in the result tells
// which: false when the server answered, true when the change is only local. On the local path a
// failed cache write reaches the caller, because nothing else holds the change.
QCoro::Task<PersonWrite> PersonService::updatePerson(QString id, std::optional<QString> myRelationType,
                                                     PersonChanges changes, std::optional<QJsonObject> current)
{
    const QJsonObject body = personChangesBody(changes, myRelationType);

    if (token()) {
        try {
            const HttpResponse response =
                co_await HttpClient::send("PUT", ApiClient::url("/persons/" + ApiClient::segment(id)),
                                          ApiClient::headersFor(token()), ApiClient::jsonBody(body));
            const QJsonValue reply = ApiClient::decode(response);
            // A reply that is no record is passed on as it came, and the cache is left as it was.
            if (!reply.isObject())
                co_return PersonWrite{reply, false};
            // The server's record gives a row the cache may not hold yet (a person
            // created online is not cached); a reply that is no whole row is skipped.
            QJsonObject fresh = JsonModel::asMap(reply);
            // The row goes in before the edit below, so that updateRecordLocally finds one to
            // change even when the person was not cached yet.
            fresh.insert("locally_updated", 1);
            const auto cache = [&] { database().cachePersons({fresh}); };
            try {
                co_await retryWhileLocked(cache);
            } catch (const DatabaseError &) {}
            // The server took the change: a cache that cannot hold it does not undo that.
            const auto write = [&] { database().updateRecordLocally(kPersons, id, body); };
            // Caught here and not by the outer handler: that one would log a network error and go
            // on to the local path, which reports as unsent a change the server already has.
            try {
                co_await retryWhileLocked(write);
            } catch (const std::exception &e) {
                qWarning().noquote() << "PersonService.updatePerson cache error:" << e.what();
            }
            co_return PersonWrite{JsonModel::asMap(reply), false};
        } catch (const std::exception &e) {
            qWarning().noquote() << "PersonService.updatePerson network error:" << e.what();
        }
    }

    // A row missing from the cache gets the caller's whole copy first: the sent
    // fields alone are no record the cache can show or push. Rows holding an
    // unpushed change keep it (cachePersons skips them); the fields go on top.
    const std::optional<QJsonObject> whole = wholeRow(current, body, id);
    // Both steps stand in one function, so a repeated attempt starts again with the whole row and
    // the edit never runs ahead of it.
    const auto write = [&] {
        if (whole)
            database().cachePersons({*whole});
        // Without such a copy a missing row cannot be inserted (it lacks the user and
        // the name), so this throws rather than report a change that was not kept.
        database().updateRecordLocally(kPersons, id, body);
    };
    co_await retryWhileLocked(write);

    // Holds the id and the sent fields only, not the whole person: after an edit of the phone it
    // is {"id", "phone"}. The caller has to merge it into what it shows.
    QJsonObject local{{"id", id}};
    for (auto it = body.begin(); it != body.end(); ++it)
        local.insert(it.key(), it.value());
    co_return PersonWrite{local, true};
}

// Returns nothing only when the server answers 401, and then the cached row is left alone. A
// deletion the server confirms returns its reply, or JSON null if that cannot be parsed. A
// deletion made in the cache alone returns an object with the status "deleted_locally".
QCoro::Task<std::optional<QJsonValue>> PersonService::deletePerson(QString id)
{
    if (token()) {
        try {
            const HttpResponse response = co_await HttpClient::send(
                "DELETE", ApiClient::url("/persons/" + ApiClient::segment(id)), ApiClient::headersFor(token()));
            if (response.status == 401) {
                ApiClient::reportUnauthorized();
                co_return std::nullopt;
            }
            // Accepted, or already gone on the server: the cached row must not come back offline.
            if (ApiClient::isSuccess(response.status) || response.status == 404) {
                // A reply without readable JSON is no failure, as the status has already settled
                // the deletion. It must stay a JSON null and not an absent value, which would read
                // as the 401 case.
                QJsonValue reply = QJsonValue::Null;
                try {
                    reply = ApiClient::parseJson(response.body);
                } catch (const FormatError &) {
                    reply = QJsonValue::Null;
                }
                // The order matters: marking the deletion flags the row for a push, and clearing
                // the flag afterwards keeps the sync from sending a deletion the server already
                // has. Whether the row was cached at all is not checked, since with the person
                // gone on the server nothing is lost.
                const auto drop = [&] {
                    database().markRecordSyncNeeded(kPersons, id, QStringLiteral("delete"));
                    database().clearRecordUpdated(kPersons, id);
                };
                co_await retryWhileLocked(drop);
                co_return reply;
            }
            // Another status is not final: control leaves the try block and the deletion is marked
            // in the cache below.
            qWarning().noquote() << "PersonService.deletePerson rejected:" << response.status;
        } catch (const DatabaseError &) {
            // Comes from the cache and not from the network, after the server accepted the
            // deletion. The general handler would take it for a failed request and mark the row
            // for a push.
            throw;
        } catch (const std::exception &e) {
            qWarning().noquote() << "PersonService.deletePerson network error:" << e.what();
        }
    }
    // Any other outcome: delete in the cache and let the sync push it. A person
    // the cache never held cannot be deleted there: that is a failure, not a
    // deletion that the sync would silently never send.
    const auto mark = [&] { return database().markRecordSyncNeeded(kPersons, id, QStringLiteral("delete")); };
    const bool marked = co_await retryWhileLocked(mark);
    if (!marked)
        throw DatabaseError(QStringLiteral("person %1 is not in the cache").arg(id));
    co_return QJsonValue(QJsonObject{{"id", id}, {"status", "deleted_locally"}});
}

// Keeps one record for each pair of people and relation type, whichever of the two is named first.
// The output keeps the order in which the pairs first appear. Entries that are not objects are
// skipped, where toPersons would throw.
QJsonArray PersonService::dedupeRelations(const QJsonArray &relations)
{
    QList<QJsonObject> kept;
    QHash<QString, qsizetype> indexByKey;
    for (const QJsonValue &value : relations) {
        if (!value.isObject())
            continue;
        const QJsonObject record = value.toObject();
        QString a = jStr(record.value(QLatin1String("person_id")));
        QString b = jStr(record.value(QLatin1String("related_person_id")));
        // Sorting the two ids makes both directions share a key: p2 to p1 and p1 to p2 of type
        // "friend" both give "p1|p2|friend". Another relation type between the same two people
        // gets its own key and stays.
        if (b < a)
            std::swap(a, b);
        const QString key =
            a + QLatin1Char('|') + b + QLatin1Char('|') + jStr(record.value(QLatin1String("relation_type")));
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.constEnd()) {
            indexByKey.insert(key, kept.size());
            kept.append(record);
            continue;
        }
        // A one-way record is more specific than a mutual one and takes its place.
        const bool heldMutual = kept[*found].value(QLatin1String("is_mutual")) == QJsonValue(true);
        // Only a JSON true counts as mutual; a missing field or a number 1 makes the record
        // one-way.
        const bool newMutual = record.value(QLatin1String("is_mutual")) == QJsonValue(true);
        // Replaced in place, so the index in `indexByKey` stays valid. Between two records of the
        // same kind the first one stays, and a one-way record is never displaced by a mutual one.
        if (heldMutual && !newMutual)
            kept[*found] = record;
    }
    QJsonArray out;
    for (const QJsonObject &record : kept)
        out.append(record);
    return out;
}

// No token, a status other than 200 and a body that is no array all give an empty list. A failed
// request or unreadable JSON throws to the caller, so an empty list does not prove that the person
// has no relations.
QCoro::Task<QList<PersonRelation>> PersonService::getPersonRelations(QString personId)
{
    if (!token())
        co_return QList<PersonRelation>{};
    const QUrl url = ApiClient::url(QStringLiteral("/person-relations/"), {{QStringLiteral("person_id"), personId}});
    const HttpRequest request{.url = url, .headers = ApiClient::headersFor(token()), .maxBodyBytes = ReplyLimit::list};
    const HttpResponse response = co_await HttpClient::send(request);
    if (response.status != 200)
        co_return QList<PersonRelation>{};
    const QJsonValue body = ApiClient::parseJson(response.body);
    if (!body.isArray())
        co_return QList<PersonRelation>{};
    QList<PersonRelation> relations;
    // Each record is an object by now, because dedupeRelations drops everything else.
    for (const QJsonValue &record : dedupeRelations(body.toArray()))
        relations.append(PersonRelation(record.toObject()));
    co_return relations;
}

// There is no local fallback as for people: a rejected request throws with the status and the
// body. The label comes before the type in the parameters, and both are strings, so swapping them
// at a call still compiles.
QCoro::Task<std::optional<QJsonValue>> PersonService::createRelation(QString personId, QString relatedPersonId,
                                                                     QString label, QString relationType)
{
    // Nothing returned means that no request was sent, while a JSON null below means that the
    // relation was made and the server sent no body.
    if (!token())
        co_return std::nullopt;
    const QJsonObject body{
        {"person_id", personId},
        {"related_person_id", relatedPersonId},
        {"relation_type", relationType},
        {"relation_label", label},
        {"importance", 0},
    };
    const HttpResponse response =
        co_await HttpClient::send("POST", ApiClient::url(QStringLiteral("/person-relations/")),
                                  ApiClient::headersFor(token()), ApiClient::jsonBody(body));
    if (!ApiClient::isSuccess(response.status))
        throwRejected(response);
    // An empty body still means the relation was made.
    if (response.body.trimmed().isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    co_return ApiClient::parseJson(response.body);
}

// False means only that there was no token; a rejection throws. Unlike in deletePerson, a 404 is a
// rejection too, so deleting a relation that is already gone fails.
QCoro::Task<bool> PersonService::deleteRelation(QString relationId)
{
    if (!token())
        co_return false;
    const HttpResponse response =
        co_await HttpClient::send("DELETE", ApiClient::url("/person-relations/" + ApiClient::segment(relationId)),
                                  ApiClient::headersFor(token()));
    if (!ApiClient::isSuccess(response.status))
        throwRejected(response);
    co_return true;
}

// Returns the server's JSON as it came, without checking its shape, and sends `depth` on without
// limiting it. A status other than 200 gives nothing, but a failed request or unreadable JSON
// throws.
QCoro::Task<std::optional<QJsonValue>> PersonService::getPersonNetwork(QString personId, int depth)
{
    if (!token())
        co_return std::nullopt;
    const QUrl url = ApiClient::url("/person-relations/network/" + ApiClient::segment(personId),
                                    {{QStringLiteral("depth"), QString::number(depth)}});
    const HttpRequest request{.url = url, .headers = ApiClient::headersFor(token()), .maxBodyBytes = ReplyLimit::list};
    const HttpResponse response = co_await HttpClient::send(request);
    if (response.status != 200)
        co_return std::nullopt;
    co_return ApiClient::parseJson(response.body);
}

QCoro::Task<std::optional<QJsonValue>> PersonService::getPersonPath(QString fromId, QString toId)
{
    if (!token())
        co_return std::nullopt;
    // The direction is kept, with `fromId` first. Each id goes through segment() by itself, so the
    // slash between them stays a separator.
    const QUrl url =
        ApiClient::url("/person-relations/path/" + ApiClient::segment(fromId) + "/" + ApiClient::segment(toId));
    const HttpRequest request{.url = url, .headers = ApiClient::headersFor(token()), .maxBodyBytes = ReplyLimit::list};
    const HttpResponse response = co_await HttpClient::send(request);
    if (response.status != 200)
        co_return std::nullopt;
    co_return ApiClient::parseJson(response.body);
}

// Splits at the ASCII comma, trims each piece and drops the empty ones: " a, ,b," gives ["a",
// "b"]. Order and duplicates are kept, and spaces inside a tag stay.
QStringList PersonService::parseTags(const QString &text)
{
    QStringList tags;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            tags.append(tag);
    }
    return tags;
}
