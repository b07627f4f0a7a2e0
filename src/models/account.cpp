#include "models/account.h"

#include "models/money_amount.h"
#include "utils/json/json_value.h"

QString Account::id() const
{
    return jStr((*this)["id"]);
}
QString Account::name() const
{
    return jStr((*this)["name"]);
}
bool Account::isActive() const
{
    return jBool((*this)["is_active"], true);
}
std::optional<double> Account::balance() const
{
    return jDoubleOrNull((*this)["balance"]);
}
std::optional<qint64> Account::knownBalanceCents() const
{
    const std::optional<double> amount = balance();
    return amount ? centsOf(*amount) : std::nullopt;
}
std::optional<QString> Account::personId() const
{
    return jStrOrNull((*this)["person_id"]);
}
QString Account::accountType() const
{
    return jStr((*this)["account_type"], QStringLiteral("cash"));
}
std::optional<QString> Account::icon() const
{
    return jStrOrNull((*this)["icon"]);
}
std::optional<QDateTime> Account::initialDate() const
{
    return jDate((*this)["initial_date"]);
}
double Account::initialBalance() const
{
    return jDouble((*this)["initial_balance"]);
}
std::optional<QDate> Account::initialDay() const
{
    return dayAsWritten((*this)["initial_date"]);
}
