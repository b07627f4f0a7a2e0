/*
 * Covers the figures behind the money charts. A date range is first given a granularity of days,
 * months or years, and trendPeriods then cuts it into labelled buckets. Separately, aggregate
 * groups the transactions of one direction by a display name and returns totals in cents, largest
 * first. Times are built by hand and the current moment is passed in, so the results do not depend
 * on the day the tests run.
 */
#include "models/money_stats.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace money_stats;

namespace {

// A local time; hour and minute default to midnight, the usual start of a range here.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

QStringList labels(const QList<TrendPeriod> &periods)
{
    QStringList out;
    for (const TrendPeriod &p : periods)
        out << p.label;
    return out;
}

Transaction tx(const QJsonObject &fields)
{
    return Transaction(fields);
}

}  // namespace

// The count includes both ends: 13 whole days from the 1st to the 14th make 14 daily buckets.
// Months and years count calendar units touched, so 15 November to 10 February is 4 months, though
// only 87 days long.
TEST(MoneyStats, GranularityFollowsWholeDays)
{
    const struct {
        DateRange range;
        TrendKind kind;
        int count;
    } cases[] = {
        {{at(2026, 3, 1), at(2026, 3, 14, 15)}, TrendKind::Day, 14},  // default month on the 14th
        {{at(2026, 1, 1), at(2026, 1, 31)}, TrendKind::Day, 31},  // 上月 of 31 days
        {{at(2026, 1, 1), at(2026, 12, 31)}, TrendKind::Month, 12},  // 本年
        {{at(2025, 11, 15), at(2026, 2, 10)}, TrendKind::Month, 4},  // custom across a year end
        {{at(2020, 1, 1), at(2026, 3, 14, 9)}, TrendKind::Year, 7},  // 全部
        {{at(2026, 3, 14), at(2026, 3, 14, 10)}, TrendKind::Day, 1},
    };
    for (const auto &c : cases) {
        const Granularity g = trendGranularity(c.range);
        EXPECT_EQ(g.kind, c.kind) << c.range.start.toString().toStdString();
        EXPECT_EQ(g.count, c.count) << c.range.start.toString().toStdString();
    }
    // The 15 hours into the last day do not add a day.
    EXPECT_EQ(wholeDays({at(2026, 3, 1), at(2026, 3, 14, 15)}), 13);
}

// The index is an offset in months from the month of the given date. With January as month 0, an
// offset of -13 gives -13, which floors to two years back and month 11, December 2024. Division
// that truncates toward zero would pick the wrong year.
TEST(MoneyStats, MonthRangeUsesFloorDivision)
{
    EXPECT_EQ(monthRangeForIndex(QDate(2026, 1, 20), -1), std::make_pair(QDate(2025, 12, 1), QDate(2025, 12, 31)));
    EXPECT_EQ(monthRangeForIndex(QDate(2026, 1, 20), -13), std::make_pair(QDate(2024, 12, 1), QDate(2024, 12, 31)));
    // The day of the month plays no part: from 31 January, one month on is the whole of February,
    // 29 days in 2024.
    EXPECT_EQ(monthRangeForIndex(QDate(2024, 1, 31), 1), std::make_pair(QDate(2024, 2, 1), QDate(2024, 2, 29)));
    EXPECT_EQ(monthRangeForIndex(QDate(2026, 11, 3), 2), std::make_pair(QDate(2027, 1, 1), QDate(2027, 1, 31)));
}

TEST(MoneyStats, TrendPeriodsAndLabels)
{
    // Daily in one month stops at now.
    QList<TrendPeriod> p = trendPeriods({at(2026, 3, 1), at(2026, 3, 14, 15)}, at(2026, 3, 14, 15));
    // Stops here on a wrong size, because the lines below index into the list.
    ASSERT_EQ(p.size(), 14);
    EXPECT_EQ(p.first().label, "1");
    EXPECT_EQ(p.last().label, "14");
    EXPECT_EQ(p.at(4).start, QDate(2026, 3, 5));
    EXPECT_EQ(p.at(4).end, QDate(2026, 3, 5));
    // A later "now" cut: days after now get no bucket.
    EXPECT_EQ(trendPeriods({at(2026, 3, 1), at(2026, 3, 20)}, at(2026, 3, 10, 8)).size(), 10);
    // Across two months: month/day.
    p = trendPeriods({at(2026, 2, 25), at(2026, 3, 2)}, at(2026, 3, 14));
    // The day alone would be ambiguous across months, so the label gains the month.
    EXPECT_EQ(labels(p), (QStringList{"2/25", "2/26", "2/27", "2/28", "3/1", "3/2"}));
    // Monthly: whole calendar months from the start's month to the end's.
    p = trendPeriods({at(2025, 11, 15), at(2026, 2, 10)}, at(2026, 3, 14));
    EXPECT_EQ(labels(p), (QStringList{"11月", "12月", "1月", "2月"}));
    // The range begins on the 15th, but its first bucket still begins on the 1st.
    EXPECT_EQ(p.first().start, QDate(2025, 11, 1));
    EXPECT_EQ(p.first().end, QDate(2025, 11, 30));
    EXPECT_EQ(p.last().end, QDate(2026, 2, 28));
    // The year is requested to December, months after now included.
    EXPECT_EQ(trendPeriods({at(2026, 1, 1), at(2026, 12, 31)}, at(2026, 3, 14)).size(), 12);
    // Yearly: whole calendar years.
    p = trendPeriods({at(2020, 1, 1), at(2026, 3, 14, 9)}, at(2026, 3, 14, 9));
    EXPECT_EQ(labels(p), (QStringList{"2020年", "2021年", "2022年", "2023年", "2024年", "2025年", "2026年"}));
    // The last year runs to 31 December although both the range and now end in March; only daily
    // buckets are cut at now.
    EXPECT_EQ(p.last().start, QDate(2026, 1, 1));
    EXPECT_EQ(p.last().end, QDate(2026, 12, 31));
}

// The group name is the category text, else the name found for the category id, else the
// description, else 其他. A description longer than eight characters is cut to eight plus an
// ellipsis.
TEST(MoneyStats, GroupsByCategoryThenIdThenDescription)
{
    // The second category has an empty name, so a transaction with id c2 and no description falls
    // through to 其他.
    const QList<TransactionCategory> categories{TransactionCategory(QJsonObject{{"id", "c1"}, {"name", "餐饮"}}),
                                                TransactionCategory(QJsonObject{{"id", "c2"}, {"name", ""}})};
    const QList<Transaction> txs{
        tx({{"direction", "expense"}, {"amount", 10.1}, {"category", "交通"}}),
        tx({{"direction", "expense"}, {"amount", "20.2"}, {"category_id", "c1"}}),
        tx({{"direction", "expense"}, {"amount", 0.1}, {"category_id", "c1"}}),
        tx({{"direction", "expense"}, {"amount", 5}, {"category_id", "zz"}, {"description", "一二三四五六七八九十一"}}),
        tx({{"direction", "expense"}, {"amount", 1}, {"category_id", "c2"}}),
        tx({{"amount", 3}, {"description", "无方向"}}),  // no direction: an expense
        tx({{"direction", "income"}, {"amount", 100}, {"category", "工资"}}),
        tx({{"direction", "transfer"}, {"amount", 50}, {"category", "转账"}}),
    };
    const QList<CategoryTotal> expense = aggregate(txs, "expense", categories);
    // Five groups from eight transactions: the two c1 amounts merge, and income and transfer are
    // left out. The order is by total: 20.30, 10.10, 5, 3, 1.
    ASSERT_EQ(expense.size(), 5);
    EXPECT_EQ(expense.at(0).name, QStringLiteral("餐饮"));
    EXPECT_EQ(expense.at(0).cents, 2030);  // 20.2 + 0.1 exactly
    EXPECT_EQ(expense.at(1).name, QStringLiteral("交通"));
    EXPECT_EQ(expense.at(2).name, QStringLiteral("一二三四五六七八…"));
    EXPECT_EQ(expense.at(3).name, QStringLiteral("无方向"));
    EXPECT_EQ(expense.at(4).name, QStringLiteral("其他"));
    const QList<CategoryTotal> income = aggregate(txs, "income", categories);
    ASSERT_EQ(income.size(), 1);
    EXPECT_EQ(income.first().cents, 10000);
}

// Seven groups total 10 to 70. The smallest, 类1, is dropped and not folded into a remainder group,
// so the last one kept is 类2 with 20.
TEST(MoneyStats, KeepsTheSixLargestGroups)
{
    QList<Transaction> txs;
    for (int i = 1; i <= 7; ++i)
        txs.append(tx({{"direction", "expense"}, {"amount", i * 10}, {"category", QStringLiteral("类%1").arg(i)}}));
    const QList<CategoryTotal> top = aggregate(txs, "expense", {});
    ASSERT_EQ(top.size(), 6);
    EXPECT_EQ(top.first().name, QStringLiteral("类7"));
    EXPECT_EQ(top.last().name, QStringLiteral("类2"));
}
