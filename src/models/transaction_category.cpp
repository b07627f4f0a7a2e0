/*
 * Gives typed access to the fields of one category record, each converted from the JSON when asked
 * for; the optional ones keep "not stated" apart from a text.
 */
#include "models/transaction_category.h"

#include "utils/json/json_value.h"

QString TransactionCategory::id() const
{
    return jStr(value("id"));
}
QString TransactionCategory::name() const
{
    return jStr(value("name"));
}
bool TransactionCategory::isActive() const
{
    return jBool(value("is_active"), true);
}
std::optional<QString> TransactionCategory::parentId() const
{
    return jStrOrNull(value("parent_id"));
}
QString TransactionCategory::direction() const
{
    return jStr(value("direction"));
}
std::optional<QString> TransactionCategory::color() const
{
    return jStrOrNull(value("color"));
}
