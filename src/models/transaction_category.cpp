#include "models/transaction_category.h"

#include "utils/json/json_value.h"

QString TransactionCategory::id() const
{
    return jStr((*this)["id"]);
}
QString TransactionCategory::name() const
{
    return jStr((*this)["name"]);
}
bool TransactionCategory::isActive() const
{
    return jBool((*this)["is_active"], true);
}
std::optional<QString> TransactionCategory::parentId() const
{
    return jStrOrNull((*this)["parent_id"]);
}
QString TransactionCategory::direction() const
{
    return jStr((*this)["direction"]);
}
std::optional<QString> TransactionCategory::color() const
{
    return jStrOrNull((*this)["color"]);
}
