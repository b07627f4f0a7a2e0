#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The texts of one statement row, in the columns 日期, 项目, 摘要, 收入, 支出, 余额.
struct StatementRow {
    QString date;  // "yyyy-MM-dd", "" when the entry has no readable date
    QString item;  // "转账·<other account>", "转账" or the category name
    QString summary;  // the description
    QString income;  // the amount when the entry is an inflow, else ""
    QString expense;  // the amount when it is not, else ""
    QString balance;  // the running balance
};

namespace statement {

// "is_inflow" true, or when it is absent or null, the direction "income".
bool isInflow(const QJsonObject &entry);
// The entries whose category name or description holds `search` (both
// lower-cased); all of them for an empty search. The server's order stays.
QJsonArray filterEntries(const QJsonArray &entries, const QString &search);
StatementRow rowOf(const QJsonObject &entry);
QList<StatementRow> rowsOf(const QJsonArray &entries);

}  // namespace statement
