/*
 * Holds the one table that ties each relation kind to its wire text, label and colour. Parsing
 * searches it by wire text, and the wire, label and color readers go through info(), which
 * searches it by value. A new enum value needs its own row here before those readers can serve it.
 */
#include "models/relation_edge_type.h"

#include "models/enum_lookup.h"
#include "utils/colors/palette.h"

namespace RelationEdgeTypes {

const QList<RelationEdgeTypeInfo> &all()
{
    // Built on the first call, which lets other static objects use it during start-up whatever the
    // initialisation order. It then lives until the program ends, so references to its rows may be
    // kept.
    static const QList<RelationEdgeTypeInfo> table{
        {RelationEdgeType::myRelation, QStringLiteral("my_relation"), QStringLiteral("我的联系人"),
         palette::relationMine.argb},
        {RelationEdgeType::friend_, QStringLiteral("friend"), QStringLiteral("朋友"), palette::relationFriend.argb},
        {RelationEdgeType::colleague, QStringLiteral("colleague"), QStringLiteral("同事"),
         palette::relationColleague.argb},
        {RelationEdgeType::relative, QStringLiteral("relative"), QStringLiteral("亲属"),
         palette::relationRelative.argb},
        {RelationEdgeType::classmate, QStringLiteral("classmate"), QStringLiteral("同学"),
         palette::relationClassmate.argb},
        {RelationEdgeType::client, QStringLiteral("client"), QStringLiteral("客户"), palette::relationClient.argb},
        {RelationEdgeType::partner, QStringLiteral("partner"), QStringLiteral("合作伙伴"),
         palette::relationPartner.argb},
        {RelationEdgeType::referrer, QStringLiteral("referrer"), QStringLiteral("介绍人"),
         palette::relationReferrer.argb},
        {RelationEdgeType::other, QStringLiteral("other"), QStringLiteral("其他"), palette::relationOther.argb},
    };
    return table;
}

std::optional<RelationEdgeType> tryParse(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Labels are not searched: "friend" parses, "朋友" does not.
    const RelationEdgeTypeInfo *found = enum_lookup::byWire(all(), text);
    if (!found)
        return std::nullopt;
    return found->value;
}

const RelationEdgeTypeInfo &info(RelationEdgeType type)
{
    // Returns a reference into the static table, not a temporary.
    return enum_lookup::byValue(all(), type);
}
QString wire(RelationEdgeType type)
{
    return info(type).wire;
}
QString label(RelationEdgeType type)
{
    return info(type).label;
}
QRgb color(RelationEdgeType type)
{
    return info(type).color;
}

}  // namespace RelationEdgeTypes
