/*
 * Checks the lunar calendar conversions against a table of known years, then against hand-picked
 * edge cases. The first test walks each year month by month, carrying a running solar start date
 * forward, and compares every day of the ordinary months with toSolar(). The second puts toSolar()
 * and anniversary() side by side, since they differ on a day 30 that the month lacks, and pins
 * both ends of yearOf().
 */
#include "lunar_calendar.h"

#include "support/qt_printers.h"
#include "tools/lunar_known_years.h"

#include <gtest/gtest.h>

#include <iterator>

TEST(LunarCalendar, EveryDateOfTheRangeIsTheKnownOne)
{
    ASSERT_EQ(std::size(lunar_known::years), std::size_t(LunarCalendar::lastYear - LunarCalendar::firstYear + 1));
    int dates = 0;
    int wrong = 0;
    for (const lunar_known::Year &y : lunar_known::years) {
        SCOPED_TRACE(y.year);
        const QDate firstDay = QDate::fromString(QString::fromLatin1(y.firstDay), Qt::ISODate);
        EXPECT_EQ(LunarCalendar::leapMonth(y.year), y.leapMonth);
        EXPECT_EQ(LunarCalendar::toSolar(y.year, 1, 1), firstDay) << "Spring Festival";
        EXPECT_EQ(LunarCalendar::yearOf(firstDay), y.year);
        EXPECT_EQ(LunarCalendar::yearOf(firstDay.addDays(-1)),
                  y.year > LunarCalendar::firstYear ? std::optional<int>(y.year - 1) : std::nullopt);
        QDate start = firstDay;
        int month = 0;
        for (int i = 0; y.monthLengths[i] != '\0'; ++i) {
            const int length = y.monthLengths[i] == '1' ? 30 : 29;
            // A leap month follows the ordinary month of the same number, so with 0-based i it
            // sits at index leapMonth: for leap month 6, i = 5 is month 6, i = 6 the leap one and
            // i = 7 month 7. Zero means no leap month; without that check, i = 0 would match and
            // month 1 would be skipped.
            const bool leap = y.leapMonth != 0 && i == y.leapMonth;
            if (!leap) {
                ++month;
                EXPECT_EQ(LunarCalendar::monthLength(y.year, month), length) << "month " << month;
                for (int day = 1; day <= length; ++day, ++dates)
                    wrong += LunarCalendar::toSolar(y.year, month, day) == start.addDays(day - 1) ? 0 : 1;
                EXPECT_EQ(LunarCalendar::toSolar(y.year, month, length + 1), std::nullopt) << "month " << month;
            }
            // Leap months advance the date as well, or every later month of the year would start
            // too early.
            start = start.addDays(length);
        }
        EXPECT_EQ(month, 12);
    }
    EXPECT_EQ(wrong, 0) << "of " << dates << " dates";
    // Guards against a loop that compared too little: twelve ordinary months are about 354 days,
    // so 200 years give roughly 70,800 dates.
    EXPECT_GT(dates, 70000);
}

TEST(LunarCalendar, AnniversariesComeEveryYearAndOnlyInTheRange)
{
    // Month 12 of 2025 has 29 days, so for day 30 toSolar() gives nothing while anniversary()
    // falls back to day 29, 2026-02-16. Day 31 exists in no lunar month and gets no such fallback.
    const struct {
        const char *name;
        int year, month, day;
        std::optional<QDate> toSolar;
        std::optional<QDate> anniversary;
    } cases[] = {
        {"a day every month has", 2025, 6, 1, QDate(2025, 6, 25), QDate(2025, 6, 25)},
        {"the first day of a year", 2030, 1, 1, QDate(2030, 2, 3), QDate(2030, 2, 3)},
        {"day 30 of a month of 30 days", 2025, 9, 30, QDate(2025, 11, 19), QDate(2025, 11, 19)},
        {"day 30 of a month of 29 days", 2025, 12, 30, std::nullopt, QDate(2026, 2, 16)},
        {"the ordinary month beside a leap month", 2025, 6, 15, QDate(2025, 7, 9), QDate(2025, 7, 9)},
        {"the month after a leap month", 2025, 7, 7, QDate(2025, 8, 29), QDate(2025, 8, 29)},
        {"the last day of the range", 2100, 12, 29, QDate(2101, 1, 28), QDate(2101, 1, 28)},
        {"before the range", 1900, 8, 15, std::nullopt, std::nullopt},
        {"after the range", 2101, 1, 1, std::nullopt, std::nullopt},
        {"month 13", 2025, 13, 1, std::nullopt, std::nullopt},
        {"day 31", 2025, 9, 31, std::nullopt, std::nullopt},
        {"day 0", 2025, 9, 0, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LunarCalendar::toSolar(c.year, c.month, c.day), c.toSolar);
        EXPECT_EQ(LunarCalendar::anniversary(c.year, c.month, c.day), c.anniversary);
    }
    EXPECT_EQ(LunarCalendar::yearOf(QDate(1901, 2, 18)), std::nullopt);
    EXPECT_EQ(LunarCalendar::yearOf(QDate(2101, 1, 28)), 2100);
    EXPECT_EQ(LunarCalendar::yearOf(QDate(2101, 1, 29)), std::nullopt);
    EXPECT_EQ(LunarCalendar::yearOf(QDate()), std::nullopt);
}
