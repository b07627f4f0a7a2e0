/*
 * Works out the trend chart's periods and the ranking of transaction groups. trendGranularity
 * picks a unit and a count from the range's length, and trendPeriods lays out that many periods,
 * using monthRangeForIndex for months. aggregate is separate: it names a group for each matching
 * transaction, sums in cents and keeps the largest groups.
 */
#include "models/money_stats.h"

#include "models/money_amount.h"
#include "models/transaction_direction.h"
#include "utils/json/json_value.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace money_stats {

namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;
constexpr int kTopGroups = 6;
constexpr int kDescriptionChars = 8;

}  // namespace

qint64 wholeDays(const DateRange &range)
{
    // Measures elapsed time, not calendar dates: 1 March 00:00 to 2 March 23:59 is one whole day.
    return range.start.msecsTo(range.end) / kDayMs;
}

Granularity trendGranularity(const DateRange &range)
{
    const qint64 days = wholeDays(range);
    const QDate s = range.start.date();
    const QDate e = range.end.date();
    // The + 1 counts both ends: 1 March 00:00 to 31 March 23:59 is 30 whole days and gives 31
    // daily periods.
    if (days <= 30)
        return {TrendKind::Day, int(days) + 1};
    if (days > 365)
        return {TrendKind::Year, e.year() - s.year() + 1};
    // Counts calendar months touched, not elapsed ones: 15 November 2024 to 10 February 2025 gives
    // 12 + 2 - 11 + 1 = 4.
    return {TrendKind::Month, (e.year() - s.year()) * 12 + e.month() - s.month() + 1};
}

QString granularitySuffix(TrendKind kind)
{
    switch (kind) {
    case TrendKind::Day:
        return QStringLiteral("（日）");
    case TrendKind::Month:
        return QStringLiteral("（月）");
    case TrendKind::Year:
        return QStringLiteral("（年）");
    }
    return QString();
}

std::pair<QDate, QDate> monthRangeForIndex(const QDate &anchor, int offset)
{
    // Months are counted from 0 here. March with offset -4 gives k = -2; as % keeps the sign,
    // adding 12 turns it into 10, so November, and floor(-2 / 12.0) = -1 takes the year before.
    const int k = anchor.month() - 1 + offset;
    const int month = ((k % 12) + 12) % 12 + 1;
    const int year = anchor.year() + int(std::floor(k / 12.0));
    const QDate first(year, month, 1);
    return {first, QDate(year, month, first.daysInMonth())};
}

QList<TrendPeriod> trendPeriods(const DateRange &range, const QDateTime &now)
{
    QList<TrendPeriod> out;
    const Granularity g = trendGranularity(range);
    switch (g.kind) {
    case TrendKind::Day:
        for (int i = 0; i < g.count; ++i) {
            // Carries the start's time of day, and it is this moment, not midnight, that is
            // compared with now.
            const QDateTime d = range.start.addMSecs(i * kDayMs);
            if (d > now)
                break;
            const QDate day = d.date();
            // A bare day number is clear only while the range stays in one month; otherwise the
            // label is month/day, such as 3/5.
            const bool sameMonth = range.start.date().year() == day.year() && range.start.date().month() == day.month()
                && range.end.date().year() == day.year() && range.end.date().month() == day.month();
            out.append(
                {day, day,
                 sameMonth ? QString::number(day.day()) : QStringLiteral("%1/%2").arg(day.month()).arg(day.day())});
        }
        break;
    case TrendKind::Month:
        // Counts back from the range's last month, so the periods come out oldest first and end on
        // that month.
        for (int n = g.count - 1; n >= 0; --n) {
            const auto [first, last] = monthRangeForIndex(range.end.date(), -n);
            out.append({first, last, QStringLiteral("%1月").arg(first.month())});
        }
        break;
    case TrendKind::Year:
        for (int i = 0; i < g.count; ++i) {
            const int y = range.start.date().year() + i;
            out.append({QDate(y, 1, 1), QDate(y, 12, 31), QStringLiteral("%1年").arg(y)});
        }
        break;
    }
    return out;
}

QList<CategoryTotal> aggregate(const QList<Transaction> &transactions, const QString &direction,
                               const QList<TransactionCategory> &categories)
{
    QHash<QString, QString> names;
    for (const TransactionCategory &c : categories) {
        const QString id = c.id();
        const QString name = c.name();
        // Entries lacking an id or a name are left out, so a lookup that succeeds gives a
        // non-empty name. For a repeated id the later entry wins.
        if (!id.isEmpty() && !name.isEmpty())
            names.insert(id, name);
    }
    QList<CategoryTotal> groups;
    QList<CentsSum> sums;
    QHash<QString, qsizetype> index;
    for (const Transaction &t : transactions) {
        if (TransactionDirections::wire(t.direction()) != direction)
            continue;
        // The name comes from the transaction's own category, else the category its id points to,
        // else its description cut to eight characters, else a fixed word for "other".
        QString name = t.category();
        if (name.isEmpty()) {
            const QString categoryId = t.categoryId().value_or(QString());
            if (!categoryId.isEmpty() && names.contains(categoryId)) {
                name = names.value(categoryId);
            } else {
                const QString description = t.description();
                if (description.isEmpty())
                    name = QStringLiteral("其他");
                else if (description.size() > kDescriptionChars)
                    name = description.left(kDescriptionChars) + QStringLiteral("…");
                else
                    name = description;
            }
        }
        // index gives a name's place in both groups and sums, which must grow together. Equal
        // names share a group whichever source they came from.
        auto it = index.find(name);
        if (it == index.end()) {
            it = index.insert(name, groups.size());
            groups.append({name, 0});
            sums.append(CentsSum());
        }
        sums[*it] += t.amountCents();
    }
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups[i].cents = sums[i].value();
    std::stable_sort(groups.begin(), groups.end(), [](const CategoryTotal &a, const CategoryTotal &b) {
        // A none total sorts ahead of any number, and two of them compare as equal, which keeps
        // the ordering consistent. Ties stay in order of first appearance.
        if (!a.cents || !b.cents)
            return !a.cents && b.cents;
        return *a.cents > *b.cents;
    });
    // Cut after sorting; earlier, a large group met late would be lost.
    if (groups.size() > kTopGroups)
        groups.resize(kTopGroups);
    return groups;
}

}  // namespace money_stats
