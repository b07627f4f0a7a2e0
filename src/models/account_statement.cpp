/*
 * Exposes the server's figures as cents and its bookings as rows; nothing is summed up here, so a
 * search narrows the rows while the four figures stay those of the whole period.
 */
#include "models/account_statement.h"

#include "models/money_amount.h"

std::optional<qint64> AccountStatement::startBalanceCents() const
{
    return centsOf(value("period_start_balance"));
}
std::optional<qint64> AccountStatement::incomeCents() const
{
    return centsOf(value("total_income"));
}
std::optional<qint64> AccountStatement::expenseCents() const
{
    return centsOf(value("total_expense"));
}
std::optional<qint64> AccountStatement::endBalanceCents() const
{
    return centsOf(value("period_end_balance"));
}
QJsonArray AccountStatement::entries() const
{
    return value("entries").toArray();
}
QList<StatementRow> AccountStatement::rows(const QString &search) const
{
    // Filters the raw entries first, so rows are built for the matches alone.
    return statement::rowsOf(statement::filterEntries(entries(), search));
}
