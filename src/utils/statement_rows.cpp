/*
 * Filters statement entries by a search text and turns them into display rows. rowsOf builds each
 * row through rowOf, which asks isInflow whether the amount belongs under income or expense and
 * fills just that one. filterEntries takes and returns raw entries, so a caller that wants both
 * filters first.
 */
#include "utils/statement_rows.h"

#include "utils/format_money.h"
#include "utils/json_value.h"

#include <QDateTime>

namespace statement {

bool isInflow(const QJsonObject &entry)
{
    // A boolean flag wins over the direction. Without one, only "income" is an inflow, so a
    // "transfer" then lands under expense.
    const QJsonValue flag = entry.value(QStringLiteral("is_inflow"));
    if (flag.isBool())
        return flag.toBool();
    return jStr(entry.value(QStringLiteral("direction"))) == QLatin1String("income");
}

QJsonArray filterEntries(const QJsonArray &entries, const QString &search)
{
    if (search.isEmpty())
        return entries;
    const QString needle = search.toLower();
    QJsonArray kept;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString category = jStr(entry.value(QStringLiteral("category_name"))).toLower();
        const QString description = jStr(entry.value(QStringLiteral("description"))).toLower();
        // Only these two fields are searched; an amount or a counterpart account name does not
        // match.
        if (category.contains(needle) || description.contains(needle))
            kept.append(value);
    }
    return kept;
}

StatementRow rowOf(const QJsonObject &entry)
{
    StatementRow row;
    // An entry whose date does not parse still gets a row, just without a date set.
    if (const std::optional<QDateTime> date = jDate(entry.value(QStringLiteral("date"))))
        row.date = date->toString(QStringLiteral("yyyy-MM-dd"));
    // A transfer is named after the other account and not its category; with no account name the
    // bare word stands alone.
    if (jStr(entry.value(QStringLiteral("direction"))) == QLatin1String("transfer")) {
        const QString other = jStr(entry.value(QStringLiteral("counterpart_account_name")));
        row.item = other.isEmpty() ? QStringLiteral("转账") : QStringLiteral("转账·") + other;
    } else {
        row.item = jStr(entry.value(QStringLiteral("category_name")));
    }
    row.summary = jStr(entry.value(QStringLiteral("description")));
    const QString amount = formatMoney(jDouble(entry.value(QStringLiteral("amount"))));
    if (isInflow(entry))
        row.income = amount;
    else
        row.expense = amount;
    row.balance = formatMoney(jDouble(entry.value(QStringLiteral("running_balance"))));
    return row;
}

QList<StatementRow> rowsOf(const QJsonArray &entries)
{
    QList<StatementRow> rows;
    rows.reserve(entries.size());
    for (const QJsonValue &value : entries)
        rows.append(rowOf(value.toObject()));
    return rows;
}

}  // namespace statement
