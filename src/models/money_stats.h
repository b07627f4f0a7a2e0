#pragma once

#include "models/date_range.h"
#include "models/transaction.h"
#include "models/transaction_category.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The figures of the statistics page, computed apart from the page.
namespace money_stats {

enum class TrendKind { Day, Month, Year };

struct Granularity {
    TrendKind kind = TrendKind::Day;
    int count = 1;
};

// Whole 24-hour units between the range's start and end, fractions dropped.
qint64 wholeDays(const DateRange &range);
// Up to 30 days: daily; above 365: yearly; else monthly.
Granularity trendGranularity(const DateRange &range);
// "（日）", "（月）", "（年）".
QString granularitySuffix(TrendKind kind);

// The calendar month `offset` months from the anchor's month, first to last day.
std::pair<QDate, QDate> monthRangeForIndex(const QDate &anchor, int offset);

// One bar pair of the trend chart: the period asked for and its label.
struct TrendPeriod {
    QDate start;
    QDate end;
    QString label;
};
// The periods of the trend, in order; daily periods stop at `now`.
QList<TrendPeriod> trendPeriods(const DateRange &range, const QDateTime &now);

// A group of the top list: its name and total in cents (none when it is too
// large to hold).
struct CategoryTotal {
    QString name;
    std::optional<qint64> cents = 0;
};
// The six largest groups of the transactions of one direction ("expense" or
// "income"; a missing or unknown direction reads as expense). A total too
// large to hold counts as the largest.
QList<CategoryTotal> aggregate(const QList<Transaction> &transactions, const QString &direction,
                               const QList<TransactionCategory> &categories);

}  // namespace money_stats
