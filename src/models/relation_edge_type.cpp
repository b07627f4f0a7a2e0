#include "models/relation_edge_type.h"

#include "models/enum_lookup.h"

namespace RelationEdgeTypes {

const QList<RelationEdgeTypeInfo> &all()
{
    static const QList<RelationEdgeTypeInfo> table{
        {RelationEdgeType::myRelation, QStringLiteral("my_relation"), QStringLiteral("我的联系人"), 0xFF4A90D9},
        {RelationEdgeType::friend_, QStringLiteral("friend"), QStringLiteral("朋友"), 0xFF4CAF50},
        {RelationEdgeType::colleague, QStringLiteral("colleague"), QStringLiteral("同事"), 0xFF2196F3},
        {RelationEdgeType::relative, QStringLiteral("relative"), QStringLiteral("亲属"), 0xFFFF9800},
        {RelationEdgeType::classmate, QStringLiteral("classmate"), QStringLiteral("同学"), 0xFF9C27B0},
        {RelationEdgeType::client, QStringLiteral("client"), QStringLiteral("客户"), 0xFFF44336},
        {RelationEdgeType::partner, QStringLiteral("partner"), QStringLiteral("合作伙伴"), 0xFF00BCD4},
        {RelationEdgeType::referrer, QStringLiteral("referrer"), QStringLiteral("介绍人"), 0xFF795548},
        {RelationEdgeType::other, QStringLiteral("other"), QStringLiteral("其他"), 0xFF607D8B},
    };
    return table;
}

std::optional<RelationEdgeType> tryParse(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const RelationEdgeTypeInfo *found = enum_lookup::byWire(all(), text);
    if (!found)
        return std::nullopt;
    return found->value;
}

const RelationEdgeTypeInfo &info(RelationEdgeType type) { return enum_lookup::byValue(all(), type); }
QString wire(RelationEdgeType type) { return info(type).wire; }
QString label(RelationEdgeType type) { return info(type).label; }
QRgb color(RelationEdgeType type) { return info(type).color; }

}  // namespace RelationEdgeTypes
