/*
 * Checks both directions between named periods and date ranges: presetRange turns a name into a
 * range, and labelFor finds the name that fits a range. Both take the current moment as an
 * argument, and the earliest record when it is known, which decides where 全部 begins. Labels are
 * tried in a fixed order, so a range that fits two names gets the first.
 */
#include "models/period_presets.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

}  // namespace

TEST(PeriodPresets, RangesFromTheReferenceMoment)
{
    const QDateTime now = at(2026, 3, 31, 15, 20);
    // Differs from now so that the table shows which moment is used: the custom range starts and
    // ends here, the others follow now.
    const QDateTime action = at(2026, 4, 2, 8, 0);
    const struct {
        QString preset;
        DateRange range;
    } cases[] = {
        {period::kThisMonth, {at(2026, 3, 1), now}},
        // Calendar months: the 31st still gives the whole of February.
        {period::kLastMonth, {at(2026, 2, 1), at(2026, 2, 28)}},
        {period::kThisYear, {at(2026, 1, 1), at(2026, 12, 31)}},
        {period::kAll, {at(2020, 1, 1), now}},
        {period::kCustom, {action, action}},
    };
    for (const auto &c : cases) {
        // With no earliest record known, 全部 starts on 1 January 2020.
        const std::optional<DateRange> r = period::presetRange(c.preset, now, std::nullopt, action);
        ASSERT_TRUE(r) << c.preset.toStdString();
        EXPECT_EQ(r->start, c.range.start) << c.preset.toStdString();
        EXPECT_EQ(r->end, c.range.end) << c.preset.toStdString();
        // The way back: each range must read as the preset it came from.
        EXPECT_EQ(period::labelFor(*r, now, std::nullopt), c.preset == period::kCustom ? period::kCustom : c.preset);
    }
    // A name that is not a preset gives no range, not a default one.
    EXPECT_FALSE(period::presetRange(QStringLiteral("下月"), now, std::nullopt, action));
}

TEST(PeriodPresets, LastMonthInJanuaryIsDecemberOfTheYearBefore)
{
    const QDateTime now = at(2026, 1, 31, 10);
    const DateRange r = *period::presetRange(period::kLastMonth, now, std::nullopt, now);
    EXPECT_EQ(r.start, at(2025, 12, 1));
    EXPECT_EQ(r.end, at(2025, 12, 31));
    EXPECT_EQ(period::labelFor(r, now, std::nullopt), period::kLastMonth);
    // A leap February seen from March 31.
    const DateRange leap = *period::presetRange(period::kLastMonth, at(2024, 3, 31, 9), std::nullopt, now);
    // The last argument is a moment in 2026, yet the month is still February 2024: this preset
    // follows the reference moment alone.
    EXPECT_EQ(leap.end, at(2024, 2, 29));
}

TEST(PeriodPresets, LabelsFollowTheFirstRuleThatHolds)
{
    const QDateTime now = at(2026, 3, 14, 15);
    const std::optional<QDateTime> earliestThisMonth = at(2026, 3, 1, 9);
    // 全部 from an earliest record on the 1st reads as 本月 (checked first).
    const DateRange all = *period::presetRange(period::kAll, now, earliestThisMonth, now);
    EXPECT_EQ(period::labelFor(all, now, earliestThisMonth), period::kThisMonth);
    // 全部 with a known earliest date.
    const std::optional<QDateTime> earliest = at(2023, 6, 7, 12);
    // The range starts at midnight and ends at 08:00, while the earliest record is at noon and now
    // is 15:00. The label still fits because days are compared, not times.
    EXPECT_EQ(period::labelFor({at(2023, 6, 7), at(2026, 3, 14, 8)}, now, earliest), period::kAll);
    // Another year's January to December is custom.
    EXPECT_EQ(period::labelFor({at(2025, 1, 1), at(2025, 12, 31)}, now, std::nullopt), period::kCustom);
    // Today to today on the first of the month is 本月.
    const QDateTime first = at(2026, 3, 1, 11);
    EXPECT_EQ(period::labelFor({first, first}, first, std::nullopt), period::kThisMonth);
}

// The range must run from the 1st of the current month to today. An end at 08:00 matches a now of
// 23:59, the whole year fails on its end, and January 2025 fails on its year.
TEST(PeriodPresets, DefaultMonthComparesDaysOnly)
{
    const QDateTime now = at(2026, 1, 31, 23, 59);
    EXPECT_TRUE(period::isDefaultMonth({at(2026, 1, 1), at(2026, 1, 31, 8)}, now));
    EXPECT_FALSE(period::isDefaultMonth(period::thisYear(now), now));
    EXPECT_FALSE(period::isDefaultMonth({at(2025, 1, 1), at(2025, 1, 31)}, now));
}
