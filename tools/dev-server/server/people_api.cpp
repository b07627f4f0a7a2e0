/*
 * Answers three read-only queries over a user's active people and the relations between them: a
 * text search, the neighbourhood of one person, and a shortest chain between two. The two graph
 * queries first load the people by id, then build a neighbour list from the relations, and walk it
 * breadth first with a queue. Both are rebuilt from the store on each request, so no graph has to
 * be kept in step with edits.
 */
#include "people_api.h"

#include "dev_store.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQueue>
#include <QSet>

#include <algorithm>

using devapi::error;
using devapi::json;

namespace {

const QString kPersons = QStringLiteral("persons");
const QString kRelations = QStringLiteral("person_relation");
const QString kNotFound = QStringLiteral("记录不存在");

// A record whose flag is missing or not a boolean counts as inactive, since toBool() falls back to
// false.
bool isActive(const QJsonObject &r)
{
    return r.value(QStringLiteral("is_active")).toBool();
}

// Brings differently stored values to one text form, so that a relation end stored as the number
// 42 matches the person id "42". Arrays become compact JSON, which lets search look inside a list
// of tags. Null, booleans and objects give an empty string.
QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isArray())
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    return {};
}

// The user's active people by id.
QHash<QString, QJsonObject> peopleOf(const DevStore &store, const QString &userId)
{
    QHash<QString, QJsonObject> people;
    for (const QJsonObject &p : store.records(userId, kPersons)) {
        if (isActive(p))
            people.insert(p.value(QStringLiteral("id")).toString(), p);
    }
    return people;
}

// One step in the graph: the person at the far end and the relation that leads there. In path()
// the same type points backwards, to the person a step came from.
struct Link {
    QString other;
    QJsonObject relation;
};

// Both directions of every active relation between two of the user's live people.
QHash<QString, QList<Link>> linksOf(const DevStore &store, const QString &userId,
                                    const QHash<QString, QJsonObject> &people)
{
    QList<QJsonObject> relations = store.records(userId, kRelations);
    // Oldest first, so neighbours come in the order they were linked.
    std::stable_sort(relations.begin(), relations.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("created_at")).toString() < b.value(QStringLiteral("created_at")).toString();
    });
    QHash<QString, QList<Link>> links;
    for (const QJsonObject &r : relations) {
        const QString a = textOf(r.value(QStringLiteral("person_id")));
        const QString b = textOf(r.value(QStringLiteral("related_person_id")));
        // Drops self-links and relations with an end outside the people map. The walks can
        // therefore look up each id they reach without checking again.
        if (!isActive(r) || a == b || !people.contains(a) || !people.contains(b))
            continue;
        links[a].append({b, r});
        links[b].append({a, r});
    }
    return links;
}

RestReply search(DevStore &store, const DevContext &c)
{
    const QString q = c.request.queryValue(QStringLiteral("q")).trimmed();
    // An empty string is contained in any text, so without this exit a blank query would return
    // everyone.
    if (q.isEmpty())
        return json(200, QJsonArray());
    QList<QJsonObject> hits;
    for (const QJsonObject &p : store.records(c.userId, kPersons)) {
        if (!isActive(p))
            continue;
        for (const char *key : {"name", "phone", "email", "company", "title", "wechat", "notes", "tags"}) {
            if (textOf(p.value(QLatin1String(key))).contains(q, Qt::CaseInsensitive)) {
                hits.append(p);
                // One matching field is enough; going on would list the person once per matching
                // field.
                break;
            }
        }
    }
    // Newest first, the reverse of the order in linksOf(). Stamps are compared as text, and equal
    // ones keep the store's order.
    std::stable_sort(hits.begin(), hits.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value(QStringLiteral("created_at")).toString() > b.value(QStringLiteral("created_at")).toString();
    });
    QJsonArray out;
    for (const QJsonObject &p : hits)
        out.append(p);
    return json(200, out);
}

// The ends keep their stored direction, whichever way the walk crossed the relation. A relation
// without is_mutual counts as directed.
QJsonObject edgeOf(const QJsonObject &relation)
{
    return QJsonObject{
        {QStringLiteral("id"), relation.value(QStringLiteral("id"))},
        {QStringLiteral("from"), textOf(relation.value(QStringLiteral("person_id")))},
        {QStringLiteral("to"), textOf(relation.value(QStringLiteral("related_person_id")))},
        {QStringLiteral("type"), relation.value(QStringLiteral("relation_type"))},
        {QStringLiteral("label"), relation.value(QStringLiteral("relation_label"))},
        {QStringLiteral("weight"), relation.value(QStringLiteral("importance"))},
        {QStringLiteral("directed"), !relation.value(QStringLiteral("is_mutual")).toBool()},
    };
}

RestReply network(DevStore &store, const DevContext &c)
{
    const QString center = c.param(QStringLiteral("id"));
    const QHash<QString, QJsonObject> people = peopleOf(store, c.userId);
    if (!people.contains(center))
        return error(404, kNotFound);
    bool ok = false;
    int depth = c.request.queryValue(QStringLiteral("depth")).toInt(&ok);
    // A missing or non-numeric depth means 2; other values are pulled into range, so 0 becomes 1
    // and 9 becomes 4.
    depth = ok ? std::clamp(depth, 1, PeopleApi::kMaxDepth) : 2;

    const QHash<QString, QList<Link>> links = linksOf(store, c.userId, people);
    // Doubles as the visited set: an id gets its distance when it is queued, so it is queued only
    // once and cycles end.
    QHash<QString, int> distance{{center, 0}};
    QList<QString> order{center};
    QQueue<QString> queue;
    queue.enqueue(center);
    while (!queue.isEmpty()) {
        const QString id = queue.dequeue();
        // People at the limit are shown but not expanded. With depth 1 and a chain A-B-C around A,
        // B is listed at distance 1 and C is never reached.
        if (distance.value(id) >= depth)
            continue;
        for (const Link &link : links.value(id)) {
            if (distance.contains(link.other))
                continue;
            distance.insert(link.other, distance.value(id) + 1);
            order.append(link.other);
            queue.enqueue(link.other);
        }
    }

    QJsonArray nodes;
    for (const QString &id : order) {
        const QJsonObject &p = people[id];
        nodes.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), p.value(QStringLiteral("name"))},
            {QStringLiteral("company"), p.value(QStringLiteral("company"))},
            {QStringLiteral("phone"), p.value(QStringLiteral("phone"))},
            {QStringLiteral("value_score"), p.value(QStringLiteral("value_score"))},
            {QStringLiteral("distance"), distance.value(id)},
        });
    }
    // Every relation among the people shown, once.
    QJsonArray edges;
    // Each relation is stored under both of its ends and would otherwise appear twice. Keying by
    // relation id, not by pair, keeps two different relations between the same people.
    QSet<QString> seen;
    for (const QString &id : order) {
        for (const Link &link : links.value(id)) {
            const QString relationId = link.relation.value(QStringLiteral("id")).toString();
            // Links from the outermost people may lead beyond the depth limit; an edge to someone
            // not in the node list is left out.
            if (!distance.contains(link.other) || seen.contains(relationId))
                continue;
            seen.insert(relationId);
            edges.append(edgeOf(link.relation));
        }
    }
    return json(200, QJsonObject{{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), edges}});
}

RestReply path(DevStore &store, const DevContext &c)
{
    const QString from = c.param(QStringLiteral("from"));
    const QString to = c.param(QStringLiteral("to"));
    const QHash<QString, QJsonObject> people = peopleOf(store, c.userId);
    if (!people.contains(from) || !people.contains(to))
        return error(404, kNotFound);

    const QHash<QString, QList<Link>> links = linksOf(store, c.userId, people);
    // Breadth first: the first time the target is reached, the chain is a shortest one.
    QHash<QString, Link> cameFrom;
    QSet<QString> visited{from};
    QQueue<QString> queue;
    queue.enqueue(from);
    // When both ends are the same person the loop never runs, and the answer is a single node with
    // no edges.
    while (!queue.isEmpty() && !visited.contains(to)) {
        const QString id = queue.dequeue();
        for (const Link &link : links.value(id)) {
            if (visited.contains(link.other))
                continue;
            visited.insert(link.other);
            cameFrom.insert(link.other, Link{id, link.relation});
            queue.enqueue(link.other);
        }
    }
    // Two known people without a connection are a normal result, a null path with status 200; 404
    // is kept for ids not among the user's active people.
    if (!visited.contains(to))
        return json(200, QJsonObject{{QStringLiteral("path"), QJsonValue::Null}});

    QList<QString> chain{to};
    QList<QJsonObject> relations;
    // Walks back from the target, prepending so that both lists end up in travel order. For A-B-C
    // the chain grows from C to B, C to A, B, C, with one relation fewer than people. Each visited
    // id except the start has an entry in cameFrom, so the lookup finds a real step.
    while (chain.front() != from) {
        const Link &step = cameFrom[chain.front()];
        relations.prepend(step.relation);
        chain.prepend(step.other);
    }
    QJsonArray nodes;
    for (const QString &id : chain)
        nodes.append(people[id]);
    QJsonArray edges;
    for (const QJsonObject &r : relations) {
        edges.append(QJsonObject{{QStringLiteral("type"), r.value(QStringLiteral("relation_type"))},
                                 {QStringLiteral("label"), r.value(QStringLiteral("relation_label"))}});
    }
    return json(200,
                QJsonObject{{QStringLiteral("path"),
                             QJsonObject{{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), edges}}}});
}

}  // namespace

// The names in braces are the ones the handlers pass to param(), so the two must change together.
void PeopleApi::addRoutes(DevRouter &router, DevStore &store)
{
    DevStore *s = &store;
    router.add("GET", QStringLiteral("/persons/search"), [s](const DevContext &c) { return search(*s, c); });
    router.add("GET", QStringLiteral("/person-relations/network/{id}"),
               [s](const DevContext &c) { return network(*s, c); });
    router.add("GET", QStringLiteral("/person-relations/path/{from}/{to}"),
               [s](const DevContext &c) { return path(*s, c); });
}
