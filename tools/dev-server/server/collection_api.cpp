/*
 * Offers the same list, create, read, update and delete routes for every collection in one table,
 * with the records kept in DevStore. Each route's handler carries its Collection entry, which
 * names the store table, the reply shape and the date field, if any. Single-record requests go
 * through own, which hides records that belong to someone else or are inactive; writes also pass
 * an optional check in refusalOf. Deleting only clears "is_active", so a deleted record stays in
 * the store but disappears from these routes.
 */
#include "collection_api.h"

#include "dev_store.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using devapi::error;
using devapi::json;
using devapi::readObject;
using devapi::text;

namespace {

const QString kNotFound = QStringLiteral("记录不存在");

// Brings a JSON value to the text form of a query value, so that the number 12 and the string "12"
// both match "12". Null, missing, array and object values give an empty string.
QString valueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // 17 significant digits are enough to keep any two different doubles apart; whole numbers
    // print without a decimal point.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// A record is linked to a person as its "person_id", its "related_person_id"
// (relations) or one of its "person_ids".
bool linkedToPerson(const QJsonObject &r, const QString &personId)
{
    // personId must not be empty: a missing field reads as empty text and would match it. list
    // calls this only with a non-empty id.
    if (valueText(r.value(QStringLiteral("person_id"))) == personId
        || valueText(r.value(QStringLiteral("related_person_id"))) == personId)
        return true;
    const QJsonArray ids = r.value(QStringLiteral("person_ids")).toArray();
    return std::any_of(ids.begin(), ids.end(), [&](const QJsonValue &v) { return valueText(v) == personId; });
}

int intQuery(const RestRequest &request, const QString &key, int fallback)
{
    bool ok = false;
    const int v = request.queryValue(key).toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

CollectionApi::CollectionApi(DevStore &store) : _store(store)
{
    // Each row gives the path, the store table, whether lists come wrapped in an object, and the
    // date field. The table name may differ from the path, as "person_relation" does.
    _collections = {
        {QStringLiteral("/persons"), QStringLiteral("persons"), true, {}},
        {QStringLiteral("/person-relations"), QStringLiteral("person_relation"), false, {}},
        {QStringLiteral("/transactions"), QStringLiteral("transactions"), false, QStringLiteral("date")},
        {QStringLiteral("/tasks"), QStringLiteral("tasks"), false, {}},
        {QStringLiteral("/budgets"), QStringLiteral("budgets"), false, {}},
        {QStringLiteral("/transaction-categories"), QStringLiteral("transaction_categories"), false, {}},
        {QStringLiteral("/accounts"), QStringLiteral("accounts"), false, {}},
    };
}

void CollectionApi::addRoutes(DevRouter &router)
{
    for (const Collection &col : _collections) {
        const QString one = col.path + QStringLiteral("/{id}");
        // col is captured by value, so each handler owns its copy and doesn't depend on
        // _collections; this is kept as a pointer and must outlive the router.
        router.add("GET", col.path, [this, col](const DevContext &c) { return list(col, c); });
        router.add("POST", col.path, [this, col](const DevContext &c) { return create(col, c); });
        router.add("GET", one, [this, col](const DevContext &c) { return read(col, c); });
        router.add("PUT", one, [this, col](const DevContext &c) { return update(col, c); });
        router.add("PATCH", one, [this, col](const DevContext &c) { return update(col, c); });
        router.add("DELETE", one, [this, col](const DevContext &c) { return remove(col, c); });
    }
}

// Filters: "person_id" (linked records), "status", "direction", "type",
// "priority" (equal text), "start_date"/"end_date" on the date field (days,
// inclusive). Keys without a value filter nothing. Paging by "skip"/"limit",
// or "page"/"page_size" (from 1).
RestReply CollectionApi::list(const Collection &col, const DevContext &c)
{
    const RestRequest &q = c.request;
    QList<QJsonObject> rows = _store.records(c.userId, col.table);
    // A record without "is_active" reads as false and is left out, the same rule that own applies.
    rows.removeIf([](const QJsonObject &r) { return !r.value(QStringLiteral("is_active")).toBool(); });

    if (const QString person = q.queryValue(QStringLiteral("person_id")); !person.isEmpty())
        rows.removeIf([&](const QJsonObject &r) { return !linkedToPerson(r, person); });
    for (const QString &key :
         {QStringLiteral("status"), QStringLiteral("direction"), QStringLiteral("type"), QStringLiteral("priority")}) {
        const QString wanted = q.queryValue(key);
        if (!wanted.isEmpty())
            rows.removeIf([&](const QJsonObject &r) { return valueText(r.value(key)) != wanted; });
    }
    if (!col.dateField.isEmpty()) {
        const QString from = q.queryValue(QStringLiteral("start_date")).left(10);
        const QString to = q.queryValue(QStringLiteral("end_date")).left(10);
        rows.removeIf([&](const QJsonObject &r) {
            // Cutting to 10 characters leaves the day of an ISO date, where text order is date
            // order: "2024-03-05T08:00" becomes "2024-03-05" and still falls within an end_date of
            // that day. A record without a date compares as empty, so any start_date drops it
            // while an end_date alone keeps it.
            const QString day = valueText(r.value(col.dateField)).left(10);
            return (!from.isEmpty() && day < from) || (!to.isEmpty() && day > to);
        });
    }

    // Newest first: by the date field when there is one, then by creation.
    devapi::sortByKey(
        rows,
        [&col](const QJsonObject &r) {
        // Without a date field the first half is empty for every row, so "created_at" alone
        // decides.
        return std::pair(col.dateField.isEmpty() ? QString() : valueText(r.value(col.dateField)),
                         r.value(QStringLiteral("created_at")).toString());
        },
        std::greater<>());

    // Counted after the filters and before paging, so "total" tells the client how many rows
    // match, not how many are sent.
    const qsizetype total = rows.size();
    const bool paged = q.hasQueryKey(QStringLiteral("page")) || q.hasQueryKey(QStringLiteral("page_size"));
    int page = 1;
    int pageSize = 0;
    qsizetype skip = 0;
    qsizetype limit = total;
    if (paged) {
        page = std::max(1, intQuery(q, QStringLiteral("page"), 1));
        pageSize = std::max(1, intQuery(q, QStringLiteral("page_size"), 50));
        // page=3 with page_size=20 skips 40 rows and sends rows 40 to 59. The cast comes before
        // the multiplication so that it isn't done in int.
        skip = qsizetype(page - 1) * pageSize;
        limit = pageSize;
    } else {
        skip = std::max(0, intQuery(q, QStringLiteral("skip"), 0));
        // A missing or unreadable limit means all rows, a limit of 0 or below gives none.
        limit = std::max(0, intQuery(q, QStringLiteral("limit"), int(total)));
    }
    QJsonArray items;
    // A skip past the end never enters the loop, so the reply is an empty list, not an error.
    for (qsizetype i = skip; i < total && i < skip + limit; ++i)
        items.append(rows[i]);

    if (!col.itemsEnvelope)
        return json(200, items);
    return json(200,
                QJsonObject{{QStringLiteral("items"), items},
                            {QStringLiteral("total"), total},
                            {QStringLiteral("page"), page},
                            {QStringLiteral("page_size"), paged ? pageSize : int(total)}});
}

RestReply CollectionApi::create(const Collection &col, const DevContext &c)
{
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, QStringLiteral("请求内容必须是 JSON 对象"));
    // The empty id tells the check that this is a new record.
    if (const QString refusal = refusalOf(col, c, {}, body); !refusal.isEmpty())
        return error(422, refusal);
    return json(201, _store.insertRecord(c.userId, col.table, body));
}

const QJsonObject *CollectionApi::own(const Collection &col, const DevContext &c) const
{
    // The lookup is by table and id alone, so the owner has to be compared here.
    const QJsonObject *r = _store.record(col.table, c.param(QStringLiteral("id")));
    if (!r || r->value(QStringLiteral("user_id")).toString() != c.userId
        || !r->value(QStringLiteral("is_active")).toBool())
        return nullptr;
    return r;
}

QString CollectionApi::refusalOf(const Collection &col, const DevContext &c, const QString &id,
                                 const QJsonObject &fields) const
{
    // An empty text means accepted, which is also the result when no check is set.
    return _check ? _check(_store, c.userId, col.table, id, fields) : QString();
}

RestReply CollectionApi::read(const Collection &col, const DevContext &c)
{
    const QJsonObject *r = own(col, c);
    return r ? json(200, *r) : error(404, kNotFound);
}

RestReply CollectionApi::update(const Collection &col, const DevContext &c)
{
    // Ownership comes first, so a foreign or deleted id gets 404 even when the body is malformed.
    // PUT and PATCH both arrive here and are treated alike.
    if (!own(col, c))
        return error(404, kNotFound);
    QJsonObject body;
    if (!readObject(c.request, body))
        return error(400, QStringLiteral("请求内容必须是 JSON 对象"));
    const QString id = c.param(QStringLiteral("id"));
    if (const QString refusal = refusalOf(col, c, id, body); !refusal.isEmpty())
        return error(422, refusal);
    return json(200, _store.updateRecord(col.table, id, body));
}

RestReply CollectionApi::remove(const Collection &col, const DevContext &c)
{
    // A second delete of the same id gets 404, because the first one made the record inactive and
    // own no longer returns it.
    if (!own(col, c))
        return error(404, kNotFound);
    const QString id = c.param(QStringLiteral("id"));
    _store.setRecordActive(col.table, id, false);
    // A JSON body: the client reads an empty one as a failed delete.
    return json(200, QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("status"), QStringLiteral("deleted")}});
}
