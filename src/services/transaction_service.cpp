/*
 * Reads and writes transactions, accounts and categories over HTTP, with the local database
 * standing in for part of it. A list read asks the server, stores the reply in the cache and gives
 * the records the cache kept; when that fails it gives the rows cached for the user. A transaction
 * write goes to the server and then to the cache, or only to the cache when there is no token or
 * no reply. Account and category writes, the summary, the statement and text parsing have no local
 * path. Token and user id are taken before the first co_await, so a sign-in during the wait does
 * not mix two users.
 */
#include "services/transaction_service.h"

#include "models/record_text.h"
#include "services/api_client.h"
#include "services/cache_reader.h"
#include "services/http_client.h"
#include "services/list_reply_cache.h"
#include "services/local_database.h"
#include "services/pending_rows.h"
#include "services/request_scope.h"
#include "services/retry_while_locked.h"
#include "utils/json/exceptions.h"

#include <QByteArrayView>
#include <QDebug>
#include <QJsonArray>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// The same constants name the table for reply caching, local edits and the overlay of unpushed
// rows, so all of them meet in one table.
const QString kTransactions = QStringLiteral("transactions");
const QString kAccounts = QStringLiteral("accounts");
const QString kCategories = QStringLiteral("transaction_categories");

// An absent text becomes an explicit null instead of a missing key; a given but empty text stays
// an empty string.
QJsonValue textOrNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// An absent list is null here, while putList sends a cleared one as []. A given empty list is []
// in both.
QJsonValue listOrNull(const std::optional<QStringList> &list)
{
    return list ? QJsonValue(QJsonArray::fromStringList(*list)) : QJsonValue(QJsonValue::Null);
}

// A given field as the body sends it: a cleared text as null, a cleared list as [].
void putText(QJsonObject &body, const QString &key, const FieldEdit<QString> &change)
{
    // A field that was left alone matches neither branch and gets no key. That differs from null:
    // a missing key means no edit, null means the value was cleared.
    if (change.isCleared())
        body.insert(key, QJsonValue::Null);
    else if (change.isSet())
        body.insert(key, change.value());
}

// Both given states end in one insert; value() is read only when the list is set, and a cleared
// list takes the empty one instead.
void putList(QJsonObject &body, const QString &key, const FieldEdit<QStringList> &change)
{
    if (change.isGiven())
        body.insert(key, QJsonArray::fromStringList(change.isSet() ? change.value() : QStringList()));
}

// Picks the one person a transaction is sent with. An explicit id wins, even an empty one;
// otherwise the first of the list is taken, so no id and the list [a, b] give a. With neither, or
// with an empty list, there is none. Creating and replacing both go through here, so they derive
// person_id by the same rule.
std::optional<QString> effectivePersonId(const std::optional<QString> &personId,
                                         const std::optional<QStringList> &personIds)
{
    if (personId)
        return personId;
    if (personIds && !personIds->isEmpty())
        return personIds->first();
    return std::nullopt;
}

// Each key is present, absent values as null. localRecord starts from this same object, so a row
// kept on the device carries the fields the POST would have sent. The time of day is dropped:
// 2024-03-05 23:30 is sent as 2024-03-05.
QJsonObject transactionBody(const TransactionFields &f)
{
    return QJsonObject{
        {"amount", f.amount},
        {"direction", f.direction},
        {"type", f.type},
        {"description", f.description},
        {"date", TransactionService::fmtDate(f.date.date())},
        {"person_id", textOrNull(effectivePersonId(f.personId, f.personIds))},
        {"person_ids", listOrNull(f.personIds)},
        {"account_id", textOrNull(f.accountId)},
        {"target_account_id", textOrNull(f.targetAccountId)},
        {"category_id", textOrNull(f.categoryId)},
        {"tags", listOrNull(f.tags)},
    };
}

// The list reads call this for whatever they catch besides a cancellation, so a rejected status or
// an unreadable reply is logged under this wording too, not only a lost connection.
void logNetworkError(const char *operation, const std::exception &error)
{
    qWarning().noquote() << QStringLiteral("TransactionService.%1 network error:").arg(QLatin1String(operation))
                         << error.what();
}

// A list reply. A rejected status other than 401 throws (with the status text),
// so the read answers from the cache as it does without a connection.
QJsonArray decodeListReply(const HttpResponse &response)
{
    // A 401 does not throw here, so that the read can treat it as an answer: readPage marks its
    // page as not accepted and the cache is not asked. A 500 throws, is logged by the read and
    // leads to the cached rows.
    if (response.status != 401 && (response.status < 200 || response.status > 299))
        ApiClient::decode(response);
    return ApiClient::decodeList(response);
}

// Writes the records of a list reply into the cache from the reply's own
// text and gives the list as it is shown: without the records the cache cannot
// keep (an item that is not a record, a record without an id or a required
// field), so offline the cache shows what was shown. None when the cache
// cannot read the reply as a list: the read answers from the cache.
// A record without its user_id is kept as `owner`'s, the user the list was read for.
template <typename Record>
std::optional<QList<Record>> keptListReply(LocalDatabase &database, const QString &table, const HttpResponse &response,
                                           QList<Record> list, const std::optional<QString> &owner,
                                           const char *operation, std::span<const QLatin1StringView> lowerCaseKeys = {})
{
    // An empty list returns before the database is touched, so it neither adds rows nor changes
    // those already cached.
    if (list.isEmpty())
        return list;
    const QString what = QStringLiteral("TransactionService.%1").arg(QLatin1String(operation));
    const QByteArray ownerText = owner.value_or(QString()).toUtf8();
    LocalDatabase::JsonRecords records{response.body, ApiClient::listKeyOf(response.body), lowerCaseKeys};
    records.owner = ownerText;
    // The write comes before the filtering, because only its outcome tells which records the cache
    // took and which must be left out of the shown list.
    const ListReplyCache cached = ListReplyCache::write(database, table, records, what);
    if (!cached.isList)
        return std::nullopt;
    return cached.kept(std::move(list), what);
}

// How a list read with `query` meets the transactions saved here and not
// pushed: the server's filters (a linked person, the days of the period),
// newest date first; `morePages` when the server may hold more than it gave.
PendingRows::Overlay<Transaction> pendingOverlay(const TransactionQuery &query, bool morePages)
{
    // The day decides first and the creation time only breaks ties within a day. A missing day is
    // compared as a null QDate, which is less than any valid one, so undated transactions come
    // last.
    const auto newer = [](const Transaction &a, const Transaction &b) {
        const std::optional<QDate> dayA = a.day();
        const std::optional<QDate> dayB = b.day();
        if (dayA != dayB)
            return dayA.value_or(QDate()) > dayB.value_or(QDate());
        return a.createdAt().value_or(QDateTime()) > b.createdAt().value_or(QDateTime());
    };
    // Both bounds are inclusive and either may be missing: a start of 2024-03-01 without an end
    // takes that day and all later ones. A row without a day passes only when no bound is set. The
    // query is copied into the lambda because the returned overlay outlives this call's reference.
    const auto asked = [query](const Transaction &t) {
        if (query.personId && !t.linkedPersonIds().contains(*query.personId))
            return false;
        if (!query.startDate && !query.endDate)
            return true;
        const std::optional<QDate> day = t.day();
        return day && (!query.startDate || *day >= *query.startDate) && (!query.endDate || *day <= *query.endDate);
    };
    // firstPage is fixed because the lists laid over start at skip 0; fetchAllTransactions joins
    // its later pages on before the overlay is applied. Local rows are normalised as the served
    // ones are, so both compare alike.
    return {.table = kTransactions,
            .fromRow = [](const QJsonObject &row) { return Transaction(normalizeEnumFields(row)); },
            .before = newer,
            .matches = asked,
            .firstPage = true,
            .morePages = morePages};
}

}  // namespace

// Turns a whole form into an edit. The person goes through effectivePersonId as in a create, so a
// form that names only the people [a, b] also sets person_id to a.
TransactionChanges TransactionChanges::replacing(const TransactionFields &fields)
{
    TransactionChanges changes;
    changes.amount = fields.amount;
    changes.direction = fields.direction;
    changes.type = fields.type;
    changes.description = fields.description;
    changes.date = fields.date;
    changes.personId = FieldEdit<QString>::fromOptional(effectivePersonId(fields.personId, fields.personIds));
    changes.personIds = FieldEdit<QStringList>::fromOptional(fields.personIds);
    changes.accountId = FieldEdit<QString>::fromOptional(fields.accountId);
    changes.targetAccountId = FieldEdit<QString>::fromOptional(fields.targetAccountId);
    changes.categoryId = FieldEdit<QString>::fromOptional(fields.categoryId);
    changes.tags = FieldEdit<QStringList>::fromOptional(fields.tags);
    return changes;
}

// Only given fields get a key: an edit of the amount alone becomes {"amount": 12.5}, and an edit
// of nothing an empty object. updateTransaction uses the one result both as the PUT body and as
// the change to the cached row, so the two cannot differ.
QJsonObject TransactionChanges::toJson() const
{
    QJsonObject body;
    if (amount)
        body.insert("amount", *amount);
    if (direction)
        body.insert("direction", *direction);
    if (type)
        body.insert("type", *type);
    putText(body, "description", description);
    if (date)
        body.insert("date", TransactionService::fmtDate(date->date()));
    putText(body, "person_id", personId);
    putList(body, "person_ids", personIds);
    putText(body, "account_id", accountId);
    putText(body, "target_account_id", targetAccountId);
    putText(body, "category_id", categoryId);
    putList(body, "tags", tags);
    return body;
}

// Month and day are padded to two digits and no locale takes part, so 5 March 2024 gives
// 2024-03-05. The year is not padded. The query dates and the request bodies share this format.
QString TransactionService::fmtDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// --- List reads ---------------------------------------------------------------

QCoro::Task<TransactionList> TransactionService::fetchTransactions(TransactionQuery query)
{
    // The user the read began for answers a failed request, whoever is signed in by then.
    const std::optional<QString> userId = Session::current().userId();
    const std::optional<QString> tok = token();
    if (tok) {
        auto reading = readPage(userId, tok, query, 0);
        std::optional<ServedPage> page = co_await std::move(reading);
        if (page) {
            // A page as long as the limit may not be the last one: with a limit of 100, 100 served
            // records mean there may be more, 99 mean there are not. This has to be read before
            // the page is moved into shown below.
            const bool more = page->served >= query.limit;
            QCoro::Task<TransactionList> showing = shown(userId, std::move(*page), query, more);
            co_return co_await showing;
        }
    }
    // Reached without a token and also when readPage gave nothing. A page refused with 401 does
    // not come here, since readPage returns it as a page.
    QCoro::Task<TransactionList> caching = cachedOf(userId);
    co_return co_await caching;
}

// Reads page after page and joins them into one list. The result is never a partial one after a
// failure: if any page cannot be read the cached rows answer for the whole list, and if a later
// page is refused with 401 the list is empty.
QCoro::Task<TransactionList> TransactionService::fetchAllTransactions(TransactionQuery query)
{
    const std::optional<QString> userId = Session::current().userId();
    const std::optional<QString> tok = token();
    const RequestScope::Owner asker = RequestScope::peek();  // the later pages are read for it too
    // At least 1. With 0 the skip would never advance, and `served >= pageSize` would hold even
    // for an empty page, so the loop below would not end.
    const int pageSize = std::max(1, query.limit);
    query.limit = pageSize;
    std::optional<ServedPage> first;
    if (tok) {
        auto reading = readPage(userId, tok, query, 0);
        first = co_await std::move(reading);
    }
    if (!first) {
        QCoro::Task<TransactionList> caching = cachedOf(userId);
        co_return co_await caching;
    }
    ServedPage all = std::move(*first);
    // The ids collected so far. A transaction added on the server between two reads can shift the
    // pages, so that the end of one page returns at the start of the next; the set keeps it from
    // being listed twice.
    QSet<QString> ids;
    for (const Transaction &t : std::as_const(all.transactions))
        ids.insert(t.id());
    qsizetype served = all.served;
    // With a page size of 100 and replies of 100, 100 and 40 records, the loop reads at skip 100
    // and 200, if listedTransactionsLimit allows it, and the 40 ends it. `served` counts what the
    // server gave, not what was kept, so a record the cache refused does not end the reading
    // early.
    for (int skip = pageSize; all.accepted && served >= pageSize && skip < listedTransactionsLimit; skip += pageSize) {
        // readPage takes its arguments by value, so the coroutine holds its own copies and does
        // not depend on the lambda's references once it is suspended.
        auto next = RequestScope::call(asker, [&] { return readPage(userId, tok, query, skip); });
        std::optional<ServedPage> page = co_await std::move(next);
        // The pages read so far are in the cache too: it answers for them all.
        if (!page) {
            QCoro::Task<TransactionList> caching = cachedOf(userId);
            co_return co_await caching;
        }
        // The same rule as in `shown`: after a 401 nothing is displayed, and that includes the
        // pages already collected here.
        if (!page->accepted)
            co_return TransactionList{};
        bool added = false;
        for (Transaction &t : page->transactions) {
            const QString id = t.id();
            // A record with an empty id is not treated as a repeat, since such ids say nothing
            // about two records being the same.
            if (!id.isEmpty() && ids.contains(id))
                continue;
            ids.insert(id);
            all.transactions.append(std::move(t));
            added = true;
        }
        // A server that does not page answers every page with the first.
        served = added ? page->served : 0;
    }
    // `served` is still a full page here when the loop stopped at listedTransactionsLimit, so more
    // may exist on the server. After a short page, or one that brought nothing new, it is below
    // the page size.
    QCoro::Task<TransactionList> showing = shown(userId, std::move(all), query, served >= pageSize);
    co_return co_await showing;
}

// Reads one page and puts its records into the cache. None tells the caller to answer from the
// cache: the request failed, the status was neither 2xx nor 401, or the cache could not read the
// reply as a list. A 401 that decodes gives a page with `accepted` false instead.
QCoro::Task<std::optional<TransactionService::ServedPage>> TransactionService::readPage(std::optional<QString> userId,
                                                                                        std::optional<QString> tok,
                                                                                        TransactionQuery query,
                                                                                        int skip)
{
    std::optional<ServedPage> out;
    try {
        QList<QueryItem> items{{"skip", QString::number(skip)}, {"limit", QString::number(query.limit)}};
        if (query.personId)
            items.append({"person_id", *query.personId});
        if (query.startDate)
            items.append({"start_date", fmtDate(*query.startDate)});
        if (query.endDate)
            items.append({"end_date", fmtDate(*query.endDate)});
        const HttpRequest request{.url = ApiClient::url("/transactions/", items),
                                  .headers = ApiClient::headersFor(tok),
                                  .maxBodyBytes = ReplyLimit::list};
        const HttpResponse response = co_await HttpClient::send(request);
        const QJsonArray list = decodeListReply(response);
        QList<Transaction> served;
        served.reserve(list.size());
        for (const QJsonValue &value : list)
            served.append(Transaction(normalizeEnumFields(JsonModel::asMap(value))));
        // Normalised as the rows above.
        std::optional<QList<Transaction>> kept = keptListReply(database(), kTransactions, response, std::move(served),
                                                               userId, "fetchTransactions", enumFieldKeys());
        if (kept) {
            ServedPage page;
            page.transactions = std::move(*kept);
            // The size of the reply, not of the kept list: if 100 records came and the cache
            // refused 2, the page has 98 transactions but served is 100, and the callers still see
            // a full page.
            page.served = list.size();
            page.accepted = ApiClient::isSuccess(response.status);
            out = std::move(page);
        }
    } catch (const CancelledError &) {
        throw;  // nobody is left to show the cache to
    } catch (const std::exception &e) {
        logNetworkError("fetchTransactions", e);
    }
    co_return out;
}

// The last step of a read the server answered: transactions saved here and not yet pushed are laid
// over the served ones. The query goes along because those local rows have not passed the server's
// filters, so pendingOverlay must apply the same ones.
QCoro::Task<TransactionList> TransactionService::shown(std::optional<QString> userId, ServedPage page,
                                                       TransactionQuery query, bool morePages)
{
    TransactionList result;
    // After a 401 nothing is shown, the user's own rows included.
    const std::optional<QString> reader = page.accepted ? userId : std::nullopt;
    QCoro::Task<QList<Transaction>> laying =
        PendingRows::layOver(database(), reader, std::move(page.transactions), pendingOverlay(query, morePages));
    result.transactions = co_await laying;
    co_return result;
}

// Gives the user's cached rows, marked fromCache so that the caller can tell them from a server's
// answer. Without a user the list is empty and the database is not read; a read that yields
// nothing also ends as an empty list, not as an error.
QCoro::Task<TransactionList> TransactionService::cachedOf(std::optional<QString> userId)
{
    // The cache cannot filter by person or period: it holds what it holds.
    TransactionList cached;
    cached.fromCache = true;
    if (!userId)
        co_return cached;
    CacheQuery<Transaction> rows{LocalDatabase::transactionsQuery(*userId),
                                 [](const QJsonObject &row) { return Transaction(normalizeEnumFields(row)); }};
    QCoro::Task<std::optional<QList<Transaction>>> reading = database().reader().readAll(std::move(rows));
    const std::optional<QList<Transaction>> read = co_await reading;
    cached.transactions = read.value_or(QList<Transaction>());
    co_return cached;
}

// Follows the path of readPage and cachedOf in one method. There are no pages to join and no
// overlay, since createAccount and updateAccount save nothing locally that would be waiting for a
// push.
QCoro::Task<AccountList> TransactionService::fetchAccounts()
{
    const std::optional<QString> userId = Session::current().userId();
    const std::optional<QString> tok = token();
    if (tok) {
        try {
            const HttpRequest request{.url = ApiClient::url("/accounts/"),
                                      .headers = ApiClient::headersFor(tok),
                                      .maxBodyBytes = ReplyLimit::list};
            const HttpResponse response = co_await HttpClient::send(request);
            const QJsonArray list = decodeListReply(response);
            QList<Account> served;
            served.reserve(list.size());
            for (const QJsonValue &value : list)
                served.append(Account(JsonModel::asMap(value)));
            // No keys to lower-case are passed, in line with the loop above, which does not
            // normalise the account records either.
            std::optional<QList<Account>> kept =
                keptListReply(database(), kAccounts, response, std::move(served), userId, "fetchAccounts");
            if (kept) {
                AccountList result;
                result.accounts = std::move(*kept);
                co_return result;
            }
        } catch (const CancelledError &) {
            throw;  // nobody is left to show the cache to
        } catch (const std::exception &e) {
            logNetworkError("fetchAccounts", e);
        }
    }
    // Three ways lead here: no token, a caught failure, and a reply the cache could not read as a
    // list.
    AccountList cached;
    cached.fromCache = true;
    if (!userId)
        co_return cached;
    CacheQuery<Account> rows{LocalDatabase::accountsQuery(*userId),
                             [](const QJsonObject &row) { return Account(row); }};
    QCoro::Task<std::optional<QList<Account>>> reading = database().reader().readAll(std::move(rows));
    const std::optional<QList<Account>> read = co_await reading;
    cached.accounts = read.value_or(QList<Account>());
    co_return cached;
}

// Works like fetchAccounts but returns a bare list, so a caller cannot tell whether the categories
// came from the server or from the cache.
QCoro::Task<QList<TransactionCategory>> TransactionService::getTransactionCategories()
{
    const std::optional<QString> userId = Session::current().userId();
    const std::optional<QString> tok = token();
    if (tok) {
        try {
            // The server is asked with an empty query: the URL ends in "?".
            const HttpRequest request{.url = ApiClient::url("/transaction-categories/?"),
                                      .headers = ApiClient::headersFor(tok),
                                      .maxBodyBytes = ReplyLimit::list};
            const HttpResponse response = co_await HttpClient::send(request);
            const QJsonArray list = decodeListReply(response);
            QList<TransactionCategory> served;
            served.reserve(list.size());
            for (const QJsonValue &value : list)
                served.append(TransactionCategory(JsonModel::asMap(value)));
            std::optional<QList<TransactionCategory>> kept =
                keptListReply(database(), kCategories, response, std::move(served), userId, "getTransactionCategories");
            if (kept)
                co_return std::move(*kept);
        } catch (const CancelledError &) {
            throw;  // nobody is left to show the cache to
        } catch (const std::exception &e) {
            logNetworkError("getTransactionCategories", e);
        }
    }
    // Without a user only the shared categories may be shown.
    CacheQuery<TransactionCategory> rows{LocalDatabase::categoriesQuery(userId.value_or(QStringLiteral("system"))),
                                         [](const QJsonObject &row) { return TransactionCategory(row); }};
    QCoro::Task<std::optional<QList<TransactionCategory>>> reading = database().reader().readAll(std::move(rows));
    const std::optional<QList<TransactionCategory>> read = co_await reading;
    co_return QList<TransactionCategory>(read.value_or(QList<TransactionCategory>()));
}

// There is no cached answer for totals, so a lost connection reaches the caller as an exception
// too. The request is also sent when there is no token.
QCoro::Task<QJsonValue> TransactionService::getSummary(QDate startDate, QDate endDate)
{
    const std::optional<QString> tok = token();
    const QUrl url =
        ApiClient::url("/transactions/summary", {{"start_date", fmtDate(startDate)}, {"end_date", fmtDate(endDate)}});
    const HttpResponse response = co_await HttpClient::send("GET", url, ApiClient::headersFor(tok));
    // A rejection throws with its status text (401 through the sign-in hook),
    // so no caller mistakes an error body for zero totals.
    co_return ApiClient::decode(response);
}

// --- Transaction writes -------------------------------------------------------

QJsonObject TransactionService::localRecord(const TransactionFields &fields, const QString &owner) const
{
    // Begins with the fields a POST would carry and adds what a stored row needs besides them.
    QJsonObject record = transactionBody(fields);
    // Taken once, so created_at and updated_at of a new row are exactly equal.
    const QString now = LocalDatabase::localTimestamp();
    // A random UUID, so that rows made on several devices without a connection do not meet under
    // one id.
    record.insert("id", QUuid::createUuid().toString(QUuid::WithoutBraces));
    record.insert("receipt_image", QJsonValue::Null);
    record.insert("user_id", owner);
    record.insert("created_at", now);
    record.insert("updated_at", now);
    record.insert("is_active", 1);
    record.insert("locally_updated", 1);
    return record;
}

// Tries the server first and saves a row of its own only when no reply arrived. The result is
// either the server's reply or the local record, so the id in it may be one made on this device. A
// rejected create is thrown and leaves nothing in the cache.
QCoro::Task<QJsonValue> TransactionService::createTransaction(TransactionFields fields)
{
    // A row without its owner would show to no one and push for no one.
    const std::optional<QString> owner = Session::current().userId();
    if (!owner)
        throw NotSignedInError(QStringLiteral("no signed-in user to create the transaction for"));
    const QString userId = *owner;
    const std::optional<QString> tok = token();
    // Built before the request goes out, so the timestamps tell when the user saved and not when a
    // timeout ran out.
    const QJsonObject record = localRecord(fields, userId);
    if (tok) {
        // Carries the outcome out of the try block: C++ does not allow co_await inside a catch
        // handler, and the local save further down needs it. Empty means that no reply came.
        std::optional<HttpResponse> response;
        try {
            auto sent = co_await HttpClient::send("POST", ApiClient::url("/transactions/"), ApiClient::headersFor(tok),
                                                  ApiClient::jsonBody(transactionBody(fields)));
            response = std::move(sent);
        } catch (const NetworkError &) {
            response.reset();
        } catch (const TimeoutError &) {
            response.reset();
        }
        if (response) {
            // Decoded outside the try above, so a rejection such as a 422 goes to the caller and
            // is not mistaken for a lost connection and stored as an offline row.
            const QJsonValue reply = ApiClient::decode(*response);
            if (reply.isObject() && reply.toObject().contains("id")) {
                // The server's record, flagged so the next push confirms it.
                QJsonObject copy = reply.toObject();
                copy.insert("user_id", userId);
                copy.insert("locally_updated", 1);
                const auto cache = [&] { database().cacheTransactions({copy}); };
                // A failed cache write is swallowed because the server already holds the
                // transaction; reporting an error would lead the user to enter it a second time.
                try {
                    co_await retryWhileLocked(cache);
                } catch (const std::exception &) {}
            }
            co_return reply;
        }
    }
    // Here the cache is the only place that holds the transaction, so a failure of this write is
    // not swallowed but reaches the caller.
    const auto cache = [&] { database().cacheTransactions({record}); };
    co_await retryWhileLocked(cache);
    co_return record;
}

// The result holds the edited fields and the id, not the whole record: an edit of the amount alone
// returns just the amount and the id.
QJsonValue TransactionService::updateLocally(const QString &id, const QJsonObject &fields)
{
    database().updateRecordLocally(kTransactions, id, fields);
    QJsonObject result = fields;
    result.insert("id", id);
    return result;
}

// The result has two shapes: the server's reply when it is an object, otherwise only the edited
// fields with the id. Callers must not count on a full record. As in createTransaction, only a
// missing reply leads to the local path.
QCoro::Task<QJsonValue> TransactionService::updateTransaction(QString id, TransactionChanges changes)
{
    const std::optional<QString> tok = token();
    const QJsonObject fields = changes.toJson();
    if (tok) {
        const QUrl url = ApiClient::url("/transactions/" + ApiClient::segment(id));
        std::optional<HttpResponse> response;
        try {
            auto sent = co_await HttpClient::send("PUT", url, ApiClient::headersFor(tok), ApiClient::jsonBody(fields));
            response = std::move(sent);
        } catch (const NetworkError &) {
            response.reset();  // kept on this device until the next push
        } catch (const TimeoutError &) {
            response.reset();
        }
        if (response) {
            // A rejection is the caller's failure: flagging it would only fail again at the next push.
            const QJsonValue reply = ApiClient::decode(*response);
            // The server holds the change: a cache that cannot take it (a row
            // it never had) does not make the saved edit a failure.
            const auto write = [&] { database().updateRecordLocally(kTransactions, id, fields); };
            try {
                co_await retryWhileLocked(write);
            } catch (const std::exception &) {}
            if (reply.isObject())
                co_return reply;
            // An accepted edit without a body: what was sent is what the server holds.
            QJsonObject sentFields = fields;
            sentFields.insert("id", id);
            co_return sentFields;
        }
    }
    // The edit now lives only on this device. Unlike the cache write after an accepted PUT, a
    // failure here means the edit is lost, so it is passed on.
    const auto write = [&] { return updateLocally(id, fields); };
    QJsonValue result = co_await retryWhileLocked(write);
    co_return result;
}

// The row is marked and not removed, since the sync needs it to know what to delete on the server.
// The status "deleted_locally" lets a caller tell this from a confirmed delete, which gives
// "deleted".
QJsonValue TransactionService::deleteLocally(const QString &id)
{
    // A record the cache never held leaves nothing for the sync to push: a failure.
    if (!database().markRecordSyncNeeded(kTransactions, id, QStringLiteral("delete")))
        throw DatabaseError(QStringLiteral("transaction %1 is not in the cache").arg(id));
    return QJsonObject{{"id", id}, {"status", "deleted_locally"}};
}

// Asks the server first and marks the cached row for a later push only when no reply came. A
// rejection other than 404 is thrown before the cache is touched, so the row stays as it was.
QCoro::Task<QJsonValue> TransactionService::deleteTransaction(QString id)
{
    const std::optional<QString> tok = token();
    if (tok) {
        const QUrl url = ApiClient::url("/transactions/" + ApiClient::segment(id));
        std::optional<HttpResponse> response;
        try {
            auto sent = co_await HttpClient::send("DELETE", url, ApiClient::headersFor(tok));
            response = std::move(sent);
        } catch (const NetworkError &) {
            response.reset();
        } catch (const TimeoutError &) {
            response.reset();
        }
        if (response) {
            // A record the server no longer has is as deleted as one it just removed.
            QJsonValue reply = response->status == 404 ? QJsonValue(QJsonValue::Null) : ApiClient::decode(*response);
            // Covers the 404 above and a reply without an object body, so callers get an object in
            // either case.
            if (!reply.isObject())
                reply = QJsonObject{{"id", id}, {"status", "deleted"}};
            // Gone on the server: gone here too, with nothing left to push.
            const auto drop = [&] {
                // Marked first and cleared second: in the other order the mark would leave the row
                // waiting for a push again. The result of the mark is ignored, as a row the cache
                // never held needs no dropping, whereas deleteLocally treats that case as a
                // failure.
                database().markRecordSyncNeeded(kTransactions, id, QStringLiteral("delete"));
                database().clearRecordUpdated(kTransactions, id);
            };
            try {
                co_await retryWhileLocked(drop);
            } catch (const std::exception &) {}
            co_return reply;
        }
    }
    // With no reply the mark in the cache is all that remains of the delete, so a failure to set
    // it is thrown.
    const auto drop = [&] { return deleteLocally(id); };
    QJsonValue result = co_await retryWhileLocked(drop);
    co_return result;
}

// --- Accounts and categories -----------------------------------------------------

QCoro::Task<QJsonValue> TransactionService::createAccount(QString name, QString accountType,
                                                          std::optional<double> initialBalance,
                                                          std::optional<QString> personId,
                                                          std::optional<QString> initialDate)
{
    const std::optional<QString> tok = token();
    // An absent balance is sent as null, while an absent person or date gets no key at all. The
    // new account is not cached here; it enters the cache when fetchAccounts next reads the list.
    QJsonObject body{{"name", name},
                     {"account_type", accountType},
                     {"initial_balance", initialBalance ? QJsonValue(*initialBalance) : QJsonValue(QJsonValue::Null)}};
    if (personId)
        body.insert("person_id", *personId);
    if (initialDate)
        body.insert("initial_date", *initialDate);
    const HttpResponse response = co_await HttpClient::send("POST", ApiClient::url("/accounts/"),
                                                            ApiClient::headersFor(tok), ApiClient::jsonBody(body));
    co_return ApiClient::decode(response);
}

// Name and type are sent with each update, the other fields only when given. The cached row is not
// changed here, so it keeps its old values until the next fetchAccounts.
QCoro::Task<QJsonValue> TransactionService::updateAccount(QString accountId, AccountChanges changes)
{
    const std::optional<QString> tok = token();
    QJsonObject body{{"name", changes.name}, {"account_type", changes.accountType}};
    // Only a cleared person is sent as null. One set to an empty id matches neither branch, so the
    // key is left out; to unlink the person the edit has to be cleared.
    if (changes.personId.isCleared())
        body.insert("person_id", QJsonValue::Null);
    else if (changes.personId.isSet() && !changes.personId.value().isEmpty())
        body.insert("person_id", changes.personId.value());
    // A balance set to 0 is sent as 0; null is reserved for a cleared one.
    if (changes.initialBalance.isGiven())
        body.insert("initial_balance",
                    changes.initialBalance.isSet() ? QJsonValue(changes.initialBalance.value())
                                                   : QJsonValue(QJsonValue::Null));
    putText(body, "initial_date", changes.initialDate);
    const HttpResponse response =
        co_await HttpClient::send("PUT", ApiClient::url("/accounts/" + ApiClient::segment(accountId)),
                                  ApiClient::headersFor(tok), ApiClient::jsonBody(body));
    co_return ApiClient::decode(response);
}

QCoro::Task<void> TransactionService::deleteAccount(QString accountId)
{
    const std::optional<QString> tok = token();
    const HttpResponse response = co_await HttpClient::send(
        "DELETE", ApiClient::url("/accounts/" + ApiClient::segment(accountId)), ApiClient::headersFor(tok));
    // The decoded value is not needed, but the call is: it throws on a rejected status. Without it
    // a refused delete would end as if it had succeeded.
    ApiClient::decode(response);
}

QCoro::Task<QJsonValue> TransactionService::createTransactionCategory(QString name, QString direction)
{
    const std::optional<QString> tok = token();
    // Categories made here are always top-level.
    const QJsonObject body{{"name", name},
                           {"direction", direction},
                           {"parent_id", QJsonValue::Null},
                           {"icon", QJsonValue::Null},
                           {"color", QJsonValue::Null}};
    // The category is not cached here; it is available offline once getTransactionCategories has
    // read it back from the server.
    const HttpResponse response = co_await HttpClient::send("POST", ApiClient::url("/transaction-categories/"),
                                                            ApiClient::headersFor(tok), ApiClient::jsonBody(body));
    co_return ApiClient::decode(response);
}

// --- Reads without a local path ----------------------------------------------------

QCoro::Task<int> TransactionService::getAccountTransactionCount(QString accountId)
{
    // An unknown count becomes 0 here. Callers that must tell "not known" from a real zero use
    // countAccountTransactions.
    const std::optional<int> count = co_await countAccountTransactions(std::move(accountId));
    co_return count.value_or(0);
}

// None means the count is not known: no token, a failed request or a reply of the wrong form. A 0
// comes only from a reply the server gave.
QCoro::Task<std::optional<int>> TransactionService::countAccountTransactions(QString accountId)
{
    const std::optional<QString> tok = token();
    if (!tok)
        co_return std::nullopt;
    try {
        const HttpResponse response = co_await HttpClient::send(
            "GET", ApiClient::url("/accounts/" + ApiClient::segment(accountId) + "/transaction-count"),
            ApiClient::headersFor(tok));
        const QJsonValue reply = ApiClient::decode(response);
        if (!reply.isObject())
            co_return std::nullopt;
        const QJsonValue count = reply.toObject().value("count");
        // The count arrives as a JSON number, that is a double. Infinity and NaN are kept from the
        // cast, whose result would be undefined, and a fraction is cut towards zero: 12.9 gives
        // 12.
        if (count.isDouble() && std::isfinite(count.toDouble()))
            co_return static_cast<int>(std::trunc(count.toDouble()));
        // An object with a null count, or without the key, is read as no transactions. A count of
        // another type, such as the text "12", falls through to none.
        if (count.isNull() || count.isUndefined())
            co_return 0;
    } catch (const std::exception &) {}
    co_return std::nullopt;
}

// None stands for each failure alike, and the reason is found only in the log; without a token
// nothing is logged. There is no cached statement to fall back on.
QCoro::Task<std::optional<QJsonObject>> TransactionService::getAccountStatement(QString accountId, QDate startDate,
                                                                                QDate endDate)
{
    const std::optional<QString> tok = token();
    if (!tok)
        co_return std::nullopt;
    try {
        const QUrl url = ApiClient::url("/accounts/" + ApiClient::segment(accountId) + "/statement",
                                        {{"start_date", fmtDate(startDate)}, {"end_date", fmtDate(endDate)}});
        const HttpRequest request{.url = url, .headers = ApiClient::headersFor(tok), .maxBodyBytes = ReplyLimit::list};
        const HttpResponse response = co_await HttpClient::send(request);
        const QJsonValue reply = ApiClient::decode(response);
        // Thrown into the catch just below, so that a reply of the wrong form is logged and
        // answered in the same way as a failed request.
        if (!reply.isObject())
            throw FormatError(QStringLiteral("statement reply is not an object"));
        co_return reply.toObject();
    } catch (const std::exception &e) {
        qWarning().noquote() << "TransactionService.getAccountStatement error:" << e.what();
    }
    co_return std::nullopt;
}

// Returns the fields the server read from the text and saves nothing, so the result has to go
// through createTransaction to become a transaction. Unlike in getAccountStatement, failures are
// not turned into an empty answer but reach the caller.
QCoro::Task<QJsonObject> TransactionService::parseTransaction(QString text)
{
    const std::optional<QString> tok = token();
    const QJsonObject body{{"text", text}};
    const HttpResponse response = co_await HttpClient::send("POST", ApiClient::url("/ai/parse-transaction"),
                                                            ApiClient::headersFor(tok), ApiClient::jsonBody(body));
    const QJsonValue reply = ApiClient::decode(response);
    if (!reply.isObject())
        throw FormatError(QStringLiteral("parse reply is not an object"));
    co_return reply.toObject();
}
