#pragma once

#include <QDate>

#include <optional>

// The Chinese lunar calendar of lunar years 1901 to 2100, from a table of
// each year's month lengths and leap month. Months are the ordinary months
// 1 to 12; a leap month is never named, only counted.
class LunarCalendar {
public:
    LunarCalendar() = delete;

    static constexpr int firstYear = 1901;
    static constexpr int lastYear = 2100;

    // Days in ordinary month `month` of `year` (29 or 30); none outside the range.
    static std::optional<int> monthLength(int year, int month);
    // The leap month of `year` (the ordinary month it follows), 0 when none;
    // none outside the range.
    static std::optional<int> leapMonth(int year);
    // The solar date of `day` of ordinary month `month` of `year`; none when
    // the month has no such day or the year is outside the range.
    static std::optional<QDate> toSolar(int year, int month, int day);
    // The solar date on which the lunar anniversary `month`/`day` falls in
    // `year`: day 30 of a month that has 29 falls on its last day, so the
    // anniversary comes every year.
    static std::optional<QDate> anniversary(int year, int month, int day);
    // The lunar year that `date` falls in; none outside the range.
    static std::optional<int> yearOf(const QDate &date);
};
