#include "models/transaction.h"

#include "utils/json/json_value.h"

QString Transaction::id() const
{
    return jStr((*this)["id"]);
}
QString Transaction::description() const
{
    return jStr((*this)["description"]);
}
bool Transaction::isActive() const
{
    return jBool((*this)["is_active"], true);
}
std::optional<QDateTime> Transaction::date() const
{
    return jDate((*this)["date"]);
}
TransactionDirection Transaction::direction() const
{
    return TransactionDirections::fromValue((*this)["direction"]);
}
TransactionType Transaction::type() const
{
    return TransactionTypes::fromValue((*this)["type"]);
}
std::optional<QString> Transaction::accountId() const
{
    return jStrOrNull((*this)["account_id"]);
}
std::optional<QString> Transaction::targetAccountId() const
{
    return jStrOrNull((*this)["target_account_id"]);
}
