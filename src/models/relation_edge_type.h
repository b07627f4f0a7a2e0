#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <optional>

// "friend" is a C++ keyword, hence friend_.
enum class RelationEdgeType { myRelation, friend_, colleague, relative, classmate, client, partner, referrer, other };

struct RelationEdgeTypeInfo {
    RelationEdgeType value;
    QString wire;
    QString label;
    QRgb color;
};

namespace RelationEdgeTypes {
// Every value, in declaration order.
const QList<RelationEdgeTypeInfo> &all();
// The value whose wire text equals the text exactly; none for a null or empty
// text and for any other text (such as a user's own relation label).
std::optional<RelationEdgeType> tryParse(const QString &text);
const RelationEdgeTypeInfo &info(RelationEdgeType type);
QString wire(RelationEdgeType type);
QString label(RelationEdgeType type);
QRgb color(RelationEdgeType type);
}  // namespace RelationEdgeTypes
