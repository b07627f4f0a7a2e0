/*
 * Holds one table of the transaction directions with their wire text, label and colour, and
 * answers lookups from it. A JSON value is read by its text form, with a fallback, while the way
 * back from the enum goes through info().
 */
#include "models/transaction_direction.h"

#include "models/enum_lookup.h"
#include "utils/colors/palette.h"
#include "utils/json/json_value.h"

namespace TransactionDirections {

const QList<TransactionDirectionInfo> &all()
{
    // A new direction needs its row here as well as its enum value, in the same order, because
    // all() promises declaration order.
    static const QList<TransactionDirectionInfo> table{
        {TransactionDirection::expense, QStringLiteral("expense"), QStringLiteral("支出"),
         palette::directionExpense.argb},
        {TransactionDirection::income, QStringLiteral("income"), QStringLiteral("收入"), palette::directionIncome.argb},
        {TransactionDirection::transfer, QStringLiteral("transfer"), QStringLiteral("转账"),
         palette::directionTransfer.argb},
    };
    return table;
}

TransactionDirection fromValue(const QJsonValue &value)
{
    const TransactionDirectionInfo *found = enum_lookup::byWire(all(), jsonTextForm(value));
    // An unknown direction counts as expense, so a caller that must tell it from a real expense
    // has to look at the stored text.
    return found ? found->value : TransactionDirection::expense;
}

const TransactionDirectionInfo &info(TransactionDirection direction)
{
    return enum_lookup::byValue(all(), direction);
}
QString wire(TransactionDirection direction)
{
    return info(direction).wire;
}
QString label(TransactionDirection direction)
{
    return info(direction).label;
}
QRgb color(TransactionDirection direction)
{
    return info(direction).color;
}

}  // namespace TransactionDirections
