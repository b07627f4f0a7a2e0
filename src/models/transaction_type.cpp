/*
 * Holds one table of the transaction types with their wire text and label, and answers lookups
 * from it. A JSON value is matched by its text form, and an enum value finds its row through
 * info(). Unlike a direction, a type has no colour.
 */
#include "models/transaction_type.h"

#include "models/enum_lookup.h"
#include "utils/json/json_value.h"

namespace TransactionTypes {

const QList<TransactionTypeInfo> &all()
{
    static const QList<TransactionTypeInfo> table{
        {TransactionType::business, QStringLiteral("business"), QStringLiteral("商务")},
        {TransactionType::social, QStringLiteral("social"), QStringLiteral("社交")},
        {TransactionType::daily, QStringLiteral("daily"), QStringLiteral("日常")},
        {TransactionType::gift, QStringLiteral("gift"), QStringLiteral("礼物")},
        {TransactionType::other, QStringLiteral("other"), QStringLiteral("其他")},
        {TransactionType::transfer, QStringLiteral("transfer"), QStringLiteral("转账")},
    };
    return table;
}

TransactionType fromValue(const QJsonValue &value)
{
    const TransactionTypeInfo *found = enum_lookup::byWire(all(), jsonTextForm(value));
    // The fallback is named here and does not depend on row order: other is not the last row, so
    // moving rows leaves it as it is.
    return found ? found->value : TransactionType::other;
}

const TransactionTypeInfo &info(TransactionType type)
{
    return enum_lookup::byValue(all(), type);
}
QString wire(TransactionType type)
{
    return info(type).wire;
}
QString label(TransactionType type)
{
    return info(type).label;
}

}  // namespace TransactionTypes
