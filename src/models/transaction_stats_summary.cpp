/*
 * Wraps the server's totals and converts each to cents when asked, without checking the figures
 * against one another.
 */
#include "models/transaction_stats_summary.h"

#include "models/money_amount.h"

std::optional<TransactionStatsSummary> TransactionStatsSummary::fromReply(const QJsonValue &reply)
{
    if (!reply.isObject())
        return std::nullopt;
    return TransactionStatsSummary(reply.toObject());
}

std::optional<qint64> TransactionStatsSummary::incomeCents() const
{
    return centsOf(value("total_income"));
}
std::optional<qint64> TransactionStatsSummary::expenseCents() const
{
    return centsOf(value("total_expense"));
}
std::optional<qint64> TransactionStatsSummary::balanceCents() const
{
    return centsOf(value("balance"));
}
bool TransactionStatsSummary::statesIncome() const
{
    // An income written as text still gives cents in incomeCents, but false here.
    return value("total_income").isDouble();
}
