/*
 * Reads the fields of an account record by key at each call, with a fallback for those that need
 * one. Balances arrive as floating-point amounts and become whole cents through centsOf.
 */
#include "models/account.h"

#include "models/money_amount.h"
#include "utils/json/json_value.h"

QString Account::id() const
{
    return jStr(value("id"));
}
QString Account::name() const
{
    return jStr(value("name"));
}
bool Account::isActive() const
{
    return jBool(value("is_active"), true);
}
std::optional<double> Account::balance() const
{
    return jDoubleOrNull(value("balance"));
}
std::optional<qint64> Account::knownBalanceCents() const
{
    // An absent balance must stay none: turned into 0 it would look like an account known to be
    // empty.
    const std::optional<double> amount = balance();
    return amount ? centsOf(*amount) : std::nullopt;
}
std::optional<QString> Account::personId() const
{
    return jStrOrNull(value("person_id"));
}
QString Account::accountType() const
{
    return jStr(value("account_type"), QStringLiteral("cash"));
}
std::optional<QString> Account::icon() const
{
    return jStrOrNull(value("icon"));
}
std::optional<QDateTime> Account::initialDate() const
{
    return jDate(value("initial_date"));
}
double Account::initialBalance() const
{
    return jDouble(value("initial_balance"));
}
std::optional<QDate> Account::initialDay() const
{
    // Taken from the raw value rather than from initialDate(), since converting a point in time
    // between zones can move it to another day.
    return dayAsWritten(value("initial_date"));
}
