#pragma once

#include "models/graph_layout.h"
#include "models/json_model.h"
#include "models/person.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

struct GraphNode {
    QString id;
    QString name;
    std::optional<QString> company;
    bool isMe = false;
    bool isCenter = false;
    // The server's record as received, or the small record made for "me" or a
    // missing centre person.
    Person person;
};

struct GraphEdge {
    QString from;
    QString to;
    QString type;
    QString label;
    bool directed = false;
    // The wire value of the kind the type stands for: what the filter, the
    // colour and the legend go by (a label-typed "朋友" is a friend edge).
    QString kind;
};

// The relationship graph around one person: "me", the centre person and the
// people the server reports, with ids resolved to position slots once.
struct PersonGraph {
    QList<GraphNode> nodes;  // "me" first
    QList<GraphEdge> edges;  // the "my_relation" edge first
    // One slot per distinct node id, in the order ids first appeared.
    QStringList slotIds;
    QVector<int> nodeSlot;  // node index -> slot
    QVector<std::pair<int, int>> edgeSlots;  // edge index -> (from, to) slots, -1 when not a node
    QVector<QPointF> positions;  // per slot, after the layout

    std::optional<QPointF> position(const QString &id) const;
    QPointF nodePosition(int node) const { return positions.value(nodeSlot.value(node, -1)); }
};

// The server's network reply around a person: {"nodes": [...], "edges": [...]}.
class PersonNetwork : public JsonModel {
public:
    using JsonModel::JsonModel;

    // The network of a reply; throws FormatError when the reply is not an object.
    static PersonNetwork fromReply(const QJsonValue &reply);
};

struct PersonGraphInput {
    PersonNetwork reply;
    QString myRelationType;
    QString meId;
    QString meName;
    QString personId;
    QString personName;
    // The kinds (wire values) whose server edges stay; empty keeps all.
    QStringList filter;
};

namespace PersonGraphs {
// Nodes and edges from the network reply. A reply of the wrong shape (no node
// or edge list, a node without a text id or a whole-number distance, an edge
// without text ends, a field of the wrong type) throws FormatError.
PersonGraph build(const PersonGraphInput &input);
// Lays out every slot in the area `width` × `height`.
void layOut(PersonGraph &graph, double width, double height, LayoutRandom &random);
// The first node whose square (half size 34 for "me" and the centre person,
// 24 for others, bounds excluded) holds the point; -1 for none.
int hitTest(const PersonGraph &graph, const QPointF &point);
// Whether the network reply lists any edge (before the filter and the edges
// to the user are left out); false when it has no edge list.
bool listsEdges(const PersonNetwork &reply);
// "我", "直接关系" or "<n> 度关系".
QString degreeText(const QJsonValue &distance);
// The same for the node's distance.
QString degreeText(const GraphNode &node);
// The edge's label, else the kind's label, else the type itself.
QString edgeText(const GraphEdge &edge);
// The text an ordinary node shows in its disc: the name up to three
// characters, else its first two.
QString discText(const QString &name);
}  // namespace PersonGraphs
