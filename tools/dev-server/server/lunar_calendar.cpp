#include "lunar_calendar.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Lunar years 1900 to 2100, one value a year: bits 15 to 4 tell whether
// months 1 to 12 have 30 days (bit 15 is month 1), bits 3 to 0 name the leap
// month (0: none) and bit 16 whether that leap month has 30 days. This is the
// compact table widely published with open-source calendar converters, drawn
// from the Hong Kong Observatory's Gregorian-lunar conversion tables
// (1901-2100), as kept with corrections in jjonline/calendar.js
// (src/constant/Lunar.js). tests/tools/lunar_known_years.h checks every
// month of it against an independent list.
constexpr int kTableFirstYear = 1900;
constexpr std::array<std::uint32_t, 201> kYears{
    0x04bd8, 0x04ae0, 0x0a570, 0x054d5, 0x0d260, 0x0d950, 0x16554, 0x056a0, 0x09ad0, 0x055d2,  // 1900
    0x04ae0, 0x0a5b6, 0x0a4d0, 0x0d250, 0x1d255, 0x0b540, 0x0d6a0, 0x0ada2, 0x095b0, 0x14977,  // 1910
    0x04970, 0x0a4b0, 0x0b4b5, 0x06a50, 0x06d40, 0x1ab54, 0x02b60, 0x09570, 0x052f2, 0x04970,  // 1920
    0x06566, 0x0d4a0, 0x0ea50, 0x16a95, 0x05ad0, 0x02b60, 0x186e3, 0x092e0, 0x1c8d7, 0x0c950,  // 1930
    0x0d4a0, 0x1d8a6, 0x0b550, 0x056a0, 0x1a5b4, 0x025d0, 0x092d0, 0x0d2b2, 0x0a950, 0x0b557,  // 1940
    0x06ca0, 0x0b550, 0x15355, 0x04da0, 0x0a5b0, 0x14573, 0x052b0, 0x0a9a8, 0x0e950, 0x06aa0,  // 1950
    0x0aea6, 0x0ab50, 0x04b60, 0x0aae4, 0x0a570, 0x05260, 0x0f263, 0x0d950, 0x05b57, 0x056a0,  // 1960
    0x096d0, 0x04dd5, 0x04ad0, 0x0a4d0, 0x0d4d4, 0x0d250, 0x0d558, 0x0b540, 0x0b6a0, 0x195a6,  // 1970
    0x095b0, 0x049b0, 0x0a974, 0x0a4b0, 0x0b27a, 0x06a50, 0x06d40, 0x0af46, 0x0ab60, 0x09570,  // 1980
    0x04af5, 0x04970, 0x064b0, 0x074a3, 0x0ea50, 0x06b58, 0x05ac0, 0x0ab60, 0x096d5, 0x092e0,  // 1990
    0x0c960, 0x0d954, 0x0d4a0, 0x0da50, 0x07552, 0x056a0, 0x0abb7, 0x025d0, 0x092d0, 0x0cab5,  // 2000
    0x0a950, 0x0b4a0, 0x0baa4, 0x0ad50, 0x055d9, 0x04ba0, 0x0a5b0, 0x15176, 0x052b0, 0x0a930,  // 2010
    0x07954, 0x06aa0, 0x0ad50, 0x05b52, 0x04b60, 0x0a6e6, 0x0a4e0, 0x0d260, 0x0ea65, 0x0d530,  // 2020
    0x05aa0, 0x076a3, 0x096d0, 0x04afb, 0x04ad0, 0x0a4d0, 0x1d0b6, 0x0d250, 0x0d520, 0x0dd45,  // 2030
    0x0b5a0, 0x056d0, 0x055b2, 0x049b0, 0x0a577, 0x0a4b0, 0x0aa50, 0x1b255, 0x06d20, 0x0ada0,  // 2040
    0x14b63, 0x09370, 0x049f8, 0x04970, 0x064b0, 0x168a6, 0x0ea50, 0x06b20, 0x1a6c4, 0x0aae0,  // 2050
    0x092e0, 0x0d2e3, 0x0c960, 0x0d557, 0x0d4a0, 0x0da50, 0x05d55, 0x056a0, 0x0a6d0, 0x055d4,  // 2060
    0x052d0, 0x0a9b8, 0x0a950, 0x0b4a0, 0x0b6a6, 0x0ad50, 0x055a0, 0x0aba4, 0x0a5b0, 0x052b0,  // 2070
    0x0b273, 0x06930, 0x07337, 0x06aa0, 0x0ad50, 0x14b55, 0x04b60, 0x0a570, 0x054e4, 0x0d160,  // 2080
    0x0e968, 0x0d520, 0x0daa0, 0x16aa6, 0x056d0, 0x04ae0, 0x0a9d4, 0x0a2d0, 0x0d150, 0x0f252,  // 2090
    0x0d520,  // 2100
};

std::uint32_t bitsOf(int year)
{
    return kYears[std::size_t(year - kTableFirstYear)];
}

int leapOf(int year)
{
    return int(bitsOf(year) & 0xf);
}

int ordinaryLength(int year, int month)
{
    return bitsOf(year) & (0x10000u >> month) ? 30 : 29;
}

int leapLength(int year)
{
    return leapOf(year) == 0 ? 0 : (bitsOf(year) & 0x10000u ? 30 : 29);
}

int yearLength(int year)
{
    int days = leapLength(year);
    for (int month = 1; month <= 12; ++month)
        days += ordinaryLength(year, month);
    return days;
}

// Julian day of each year's first day, and one past the last year's end.
const std::array<qint64, kYears.size() + 1> &newYears()
{
    static const std::array<qint64, kYears.size() + 1> days = [] {
        std::array<qint64, kYears.size() + 1> out{};
        out[0] = QDate(1900, 1, 31).toJulianDay();  // lunar 1900-01-01
        for (std::size_t i = 0; i < kYears.size(); ++i)
            out[i + 1] = out[i] + yearLength(kTableFirstYear + int(i));
        return out;
    }();
    return days;
}

bool inRange(int year)
{
    return year >= LunarCalendar::firstYear && year <= LunarCalendar::lastYear;
}

}  // namespace

std::optional<int> LunarCalendar::monthLength(int year, int month)
{
    if (!inRange(year) || month < 1 || month > 12)
        return std::nullopt;
    return ordinaryLength(year, month);
}

std::optional<int> LunarCalendar::leapMonth(int year)
{
    return inRange(year) ? std::optional<int>(leapOf(year)) : std::nullopt;
}

std::optional<QDate> LunarCalendar::toSolar(int year, int month, int day)
{
    const std::optional<int> length = monthLength(year, month);
    if (!length || day < 1 || day > *length)
        return std::nullopt;
    qint64 jd = newYears()[std::size_t(year - kTableFirstYear)];
    for (int m = 1; m < month; ++m) {
        jd += ordinaryLength(year, m);
        if (m == leapOf(year))
            jd += leapLength(year);
    }
    return QDate::fromJulianDay(jd + day - 1);
}

std::optional<QDate> LunarCalendar::anniversary(int year, int month, int day)
{
    const std::optional<int> length = monthLength(year, month);
    if (!length || day < 1 || day > 30)
        return std::nullopt;
    return toSolar(year, month, std::min(day, *length));
}

std::optional<int> LunarCalendar::yearOf(const QDate &date)
{
    const auto &starts = newYears();
    const auto after = std::upper_bound(starts.begin(), starts.end(), date.toJulianDay());
    if (after == starts.begin() || after == starts.end())
        return std::nullopt;
    const int year = kTableFirstYear + int(after - starts.begin()) - 1;
    return inRange(year) ? std::optional<int>(year) : std::nullopt;
}
