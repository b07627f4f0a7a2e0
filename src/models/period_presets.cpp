/*
 * Turns a preset's label into a date range and a date range back into a label. Both directions
 * take their month limits from the first day of the current month and step from there with
 * calendar arithmetic. The way back compares days only, so a range built earlier the same day
 * keeps its label.
 */
#include "models/period_presets.h"

namespace period {

namespace {

QDateTime startOfDay(QDate day)
{
    return QDateTime(day, QTime(0, 0));
}

QDate firstOfMonth(QDate day)
{
    return QDate(day.year(), day.month(), 1);
}

// The fallback start of 全部 when the earliest record is not known.
QDate allStart(const std::optional<QDateTime> &earliest)
{
    return earliest && earliest->isValid() ? earliest->date() : QDate(2020, 1, 1);
}

}  // namespace

QStringList presets()
{
    return {kThisMonth, kLastMonth, kThisYear, kAll, kCustom};
}

DateRange thisMonth(const QDateTime &now)
{
    return {startOfDay(firstOfMonth(now.date())), now};
}

DateRange thisYear(const QDateTime &now)
{
    const int y = now.date().year();
    return {startOfDay(QDate(y, 1, 1)), startOfDay(QDate(y, 12, 31))};
}

std::optional<DateRange> presetRange(const QString &preset, const QDateTime &now,
                                     const std::optional<QDateTime> &earliest, const QDateTime &action)
{
    const QDate first = firstOfMonth(now.date());
    if (preset == kThisMonth)
        return thisMonth(now);
    if (preset == kLastMonth)
        // Calendar arithmetic: on March 31 this is February 1 to February 28/29.
        return DateRange{startOfDay(first.addMonths(-1)), startOfDay(first.addDays(-1))};
    if (preset == kThisYear)
        return thisYear(now);
    // A valid earliest record keeps its time of day as the start; without one the range starts at
    // 2020-01-01 00:00. allStart gives the same day to labelFor, so the two must change together.
    if (preset == kAll) {
        if (earliest && earliest->isValid())
            return DateRange{*earliest, now};
        return DateRange{startOfDay(QDate(2020, 1, 1)), now};
    }
    // The range starts out with no length, both ends at the moment of the choice.
    if (preset == kCustom)
        return DateRange{action, action};
    return std::nullopt;
}

bool isDefaultMonth(const DateRange &range, const QDateTime &now)
{
    return range.start.date() == firstOfMonth(now.date()) && range.end.date() == now.date();
}

// Ranges can coincide, so the order of the tests decides. With the earliest record on the first of
// this month, that day to today is both 本月 and 全部, and 本月 wins. On December 31, with the earliest
// record on January 1, 本年 wins over 全部.
QString labelFor(const DateRange &range, const QDateTime &now, const std::optional<QDateTime> &earliest)
{
    const QDate s = range.start.date();
    const QDate e = range.end.date();
    const QDate first = firstOfMonth(now.date());
    if (s == first && e == now.date())
        return kThisMonth;
    if (s == first.addMonths(-1) && e == first.addDays(-1))
        return kLastMonth;
    const int y = now.date().year();
    if (s == QDate(y, 1, 1) && e == QDate(y, 12, 31))
        return kThisYear;
    if (s == allStart(earliest) && e == now.date())
        return kAll;
    return kCustom;
}

}  // namespace period
