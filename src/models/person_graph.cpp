/*
 * Builds the relationship graph around one person from a network reply, then places it, finds
 * nodes under a point and words its labels. Building runs in a fixed order: all nodes first, then
 * a slot for each distinct id, then edges, whose ends are looked up among those slots. Nodes that
 * share an id share a slot and so a position. Positions stay at the origin until the separate
 * layout step has run. A malformed reply throws during building, so no half-built graph reaches
 * the caller.
 */
#include "models/person_graph.h"

#include "models/person_visuals.h"
#include "models/relation_types.h"
#include "utils/json/exceptions.h"
#include "utils/json/json_value.h"

#include <QHash>
#include <QJsonArray>

#include <cmath>

namespace {

const QString kMyRelation = QStringLiteral("my_relation");

// `what` names the owner in the error text, as in: a node needs a text "id".
QString requiredText(const QJsonObject &o, const char *key, const char *what)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        throw FormatError(QStringLiteral("%1 needs a text \"%2\"").arg(QLatin1String(what), QLatin1String(key)));
    return v.toString();
}

// Absent and null both mean none, leaving the default to the caller. Any other type throws instead
// of quietly turning into that default.
std::optional<QString> optionalText(const QJsonObject &o, const char *key, const char *what)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    if (!v.isString())
        throw FormatError(QStringLiteral("%1 \"%2\" is not text").arg(QLatin1String(what), QLatin1String(key)));
    return v.toString();
}

// JSON numbers are doubles, so 2 and 2.0 both pass, while 2.5 and the text "2" don't. Negative
// numbers pass too.
bool isWhole(const QJsonValue &v)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

QJsonArray requiredList(const QJsonObject &reply, const char *key)
{
    const QJsonValue v = reply.value(QLatin1String(key));
    if (!v.isArray())
        throw FormatError(QStringLiteral("the network has no \"%1\" list").arg(QLatin1String(key)));
    return v.toArray();
}

// The user, the reply's nodes and the person at the centre (added when the
// reply lacks them).
void addNodes(PersonGraph &g, const QJsonArray &nodes, const PersonGraphInput &input)
{
    GraphNode me;
    me.id = input.meId;
    me.name = input.meName;
    me.isMe = true;
    // The distances in the records made here feed degreeText: 0 reads as 我, and the 1 of an added
    // centre person reads as 直接关系.
    me.person = Person(QJsonObject{{"id", input.meId}, {"name", input.meName}, {"distance", 0}});
    g.nodes.append(me);

    bool haveCenter = false;
    for (const QJsonValue &value : nodes) {
        if (!value.isObject())
            throw FormatError(QStringLiteral("a network node is not an object"));
        const QJsonObject o = value.toObject();
        const QString id = requiredText(o, "id", "a node");
        // The user is already the first node. The skip comes before the distance check, so the
        // reply's entry for the user needs an id but no distance.
        if (id == input.meId)
            continue;
        if (!isWhole(o.value(QLatin1String("distance"))))
            throw FormatError(QStringLiteral("a node needs a whole-number \"distance\""));
        GraphNode node;
        node.id = id;
        // Only a missing or null name becomes "?"; an empty one stays empty.
        node.name = optionalText(o, "name", "a node").value_or(QStringLiteral("?"));
        const QJsonValue company = o.value(QLatin1String("company"));
        // Unlike the name, a company of any JSON type is accepted and turned into text.
        if (!company.isNull() && !company.isUndefined())
            node.company = jsonTextForm(company);
        node.isCenter = id == input.personId;
        haveCenter = haveCenter || node.isCenter;
        node.person = Person(o);
        g.nodes.append(node);
    }
    // Guarantees that the centre person is a node, so the user's own edge has a node at both ends.
    // If the person is the user, the loop skipped that id, and the node added here shares the
    // user's slot.
    if (!haveCenter) {
        GraphNode center;
        center.id = input.personId;
        center.name = input.personName;
        center.isCenter = true;
        center.person = Person(QJsonObject{{"id", input.personId}, {"name", input.personName}, {"distance", 1}});
        g.nodes.append(center);
    }
}

// A slot per id, in the order the ids first come; a node's slot is its id's.
QHash<QString, int> assignSlots(PersonGraph &g)
{
    QHash<QString, int> slotOf;
    g.nodeSlot.reserve(g.nodes.size());
    // The ids a, b, a give slotIds [a, b] and nodeSlot [0, 1, 0].
    for (const GraphNode &node : g.nodes) {
        auto it = slotOf.find(node.id);
        if (it == slotOf.end()) {
            it = slotOf.insert(node.id, int(g.slotIds.size()));
            g.slotIds.append(node.id);
        }
        g.nodeSlot.append(*it);
    }
    return slotOf;
}

// One edge of the reply; none when the filter leaves it out or it touches the user.
std::optional<GraphEdge> readEdge(const QJsonObject &o, const PersonGraphInput &input)
{
    GraphEdge edge;
    edge.type = optionalText(o, "type", "an edge").value_or(QStringLiteral("other"));
    edge.kind = relationEdgeKind(edge.type);
    // The filter works on the kind, not the raw type, and runs before the ends are read: an edge
    // it leaves out never throws for a missing "from" or "to".
    if (!input.filter.isEmpty() && !input.filter.contains(edge.kind))
        return std::nullopt;
    edge.from = requiredText(o, "from", "an edge");
    edge.to = requiredText(o, "to", "an edge");
    // The user's tie is drawn by the single edge addEdges makes, so the reply's own edges to the
    // user are left out.
    if (edge.from == input.meId || edge.to == input.meId)
        return std::nullopt;
    edge.label = optionalText(o, "label", "an edge").value_or(QString());
    // Checked for its type only, as part of the reply's shape; the weight is not carried into the
    // edge.
    const QJsonValue weight = o.value(QLatin1String("weight"));
    if (!weight.isNull() && !weight.isUndefined() && !weight.isDouble())
        throw FormatError(QStringLiteral("an edge's \"weight\" is not a number"));
    const QJsonValue directed = o.value(QLatin1String("directed"));
    if (!directed.isNull() && !directed.isUndefined() && !directed.isBool())
        throw FormatError(QStringLiteral("an edge's \"directed\" is not a bool"));
    edge.directed = directed.toBool(false);
    return edge;
}

// The user's own edge to the person, then the reply's edges.
void addEdges(PersonGraph &g, const QJsonArray &edges, const PersonGraphInput &input)
{
    // Added without going through readEdge, so the filter cannot remove it and it stays first in
    // the list.
    GraphEdge mine;
    mine.from = input.meId;
    mine.to = input.personId;
    mine.type = kMyRelation;
    mine.kind = kMyRelation;
    mine.label = input.myRelationType.isEmpty() ? QStringLiteral("联系人") : input.myRelationType;
    g.edges.append(mine);
    for (const QJsonValue &value : edges) {
        if (!value.isObject())
            throw FormatError(QStringLiteral("a network edge is not an object"));
        if (const std::optional<GraphEdge> edge = readEdge(value.toObject(), input))
            g.edges.append(*edge);
    }
}

}  // namespace

// Searches the ids one by one. None for an unknown id, and also while there are fewer positions
// than slots.
std::optional<QPointF> PersonGraph::position(const QString &id) const
{
    const qsizetype slot = slotIds.indexOf(id);
    if (slot < 0 || slot >= positions.size())
        return std::nullopt;
    return positions[slot];
}

// Both lists are demanded before anything is built. Slots must be assigned after addNodes, which
// may still append the centre person, and before the edge ends are resolved.
PersonGraph PersonGraphs::build(const PersonGraphInput &input)
{
    const QJsonArray nodes = requiredList(input.reply.toJson(), "nodes");
    const QJsonArray edges = requiredList(input.reply.toJson(), "edges");
    PersonGraph g;
    addNodes(g, nodes, input);
    const QHash<QString, int> slotOf = assignSlots(g);
    addEdges(g, edges, input);
    g.edgeSlots.reserve(g.edges.size());
    // An edge to an id without a node is kept with -1 at that end: with slots me = 0 and p = 1, an
    // edge from p to an unknown x gives (1, -1).
    for (const GraphEdge &edge : g.edges)
        g.edgeSlots.append({slotOf.value(edge.from, -1), slotOf.value(edge.to, -1)});
    g.positions = QVector<QPointF>(g.slotIds.size(), QPointF(0, 0));
    return g;
}

void PersonGraphs::layOut(PersonGraph &g, double width, double height, LayoutRandom &random)
{
    // Start positions node by node, a later node of the same id taking the slot.
    GraphLayoutInput perNode;
    perNode.roles.reserve(g.nodes.size());
    for (const GraphNode &node : g.nodes) {
        perNode.roles.append(node.isMe           ? GraphLayoutInput::Role::Me
                                 : node.isCenter ? GraphLayoutInput::Role::Center
                                                 : GraphLayoutInput::Role::Other);
    }
    const QVector<QPointF> starts = GraphLayout::startPositions(perNode, width, height, random);
    QVector<QPointF> slotStart(g.slotIds.size());
    // Counts on one start point per role, since i indexes both lists. With nodeSlot [0, 1, 0] the
    // third start replaces the first.
    for (qsizetype i = 0; i < starts.size(); ++i)
        slotStart[g.nodeSlot[i]] = starts[i];
    // The edge slots are handed over as they are, -1 ends included.
    g.positions = GraphLayout::relax(std::move(slotStart), g.edgeSlots, width, height);
}

// Nodes are tried in list order, so where squares overlap the user, being first, wins. For a
// centre person at x = 100, a point at 133.9 can hit and one at 134 misses; for an ordinary node
// the limit is 124.
int PersonGraphs::hitTest(const PersonGraph &g, const QPointF &point)
{
    for (qsizetype i = 0; i < g.nodes.size(); ++i) {
        const GraphNode &node = g.nodes[i];
        const double half = node.isMe || node.isCenter ? 34.0 : 24.0;
        const QPointF p = g.nodePosition(int(i));
        if (std::abs(point.x() - p.x()) < half && std::abs(point.y() - p.y()) < half)
            return int(i);
    }
    return -1;
}

// Checks the outer shape only; the "nodes" and "edges" lists are checked when the graph is built.
PersonNetwork PersonNetwork::fromReply(const QJsonValue &reply)
{
    if (!reply.isObject())
        throw FormatError(QStringLiteral("the network is not an object"));
    return PersonNetwork(reply.toObject());
}

// Gives false for a missing list, where build would throw, so it can be asked of any reply
// beforehand.
bool PersonGraphs::listsEdges(const PersonNetwork &reply)
{
    const QJsonValue edges = reply.value("edges");
    return edges.isArray() && !edges.toArray().isEmpty();
}

// Compares the text form, so a distance stored as the text "1" reads like the number 1. A 2 gives
// "2 度关系".
QString PersonGraphs::degreeText(const QJsonValue &distance)
{
    const QString text = jStr(distance);
    if (text == QLatin1String("0"))
        return QStringLiteral("我");
    if (text == QLatin1String("1"))
        return QStringLiteral("直接关系");
    return QStringLiteral("%1 度关系").arg(text);
}

QString PersonGraphs::degreeText(const GraphNode &node)
{
    return degreeText(node.person.value("distance"));
}

// The lookup goes by the raw type, and a type without a label is shown as it is. The user's own
// edge never gets that far, because addEdges always gives it a label.
QString PersonGraphs::edgeText(const GraphEdge &edge)
{
    if (!edge.label.isEmpty())
        return edge.label;
    return kRelationEdgeLabels.value(edge.type).value_or(edge.type);
}

QString PersonGraphs::discText(const QString &name)
{
    // Characters are code points, so an emoji is never cut in half.
    const QList<uint> points = name.toUcs4();
    // Three code points stay whole, while four are cut to two: "ABC" stays, "ABCD" becomes "AB".
    if (points.size() <= 3)
        return name;
    // The cast only bridges two 32-bit types, since toUcs4 yields uint and fromUcs4 takes
    // char32_t. At least four points exist here, so reading two stays within the list.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 2);
}
