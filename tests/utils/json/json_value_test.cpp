/*
 * Pins down how the helpers turn a QJsonValue into text, a bool, a number, a list or a date when
 * the value may be null, absent or of the wrong kind. Such input gives a fallback, 0, an empty
 * list or no value instead of an error. Most checks run over tables that pair an input with its
 * result. Dates get the closest look: with a zone, both the instant and the offset as written must
 * survive; without one, the time is local.
 */
#include "utils/json/json_value.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QJsonValue kNull(QJsonValue::Null);
// What a QJsonObject returns for a key it does not have, as opposed to a key whose value is null.
const QJsonValue kAbsent(QJsonValue::Undefined);

// A value as the server sends it: parsed from JSON text, not built in code.
QJsonValue parsed(const char *json)
{
    // Wrapped in an array because a QJsonDocument has an array or object at its root; element 0 is
    // the value itself. Text that does not parse gives an empty array, and so an undefined value.
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

}  // namespace

TEST(JsonTextForm, FormsOfEveryKind)
{
    // Whole numbers are written without a fraction or the sign of -0.0. A double cannot hold
    // 9007199254740993 and would give ...992, so that case passes only if the integer is kept as
    // one. 1e300 is whole too, but far beyond 64 bits, and takes the exponent form.
    const struct {
        QJsonValue value;
        QString text;
    } cases[] = {
        {QJsonValue("abc"), "abc"},
        {QJsonValue(""), ""},
        {QJsonValue(3), "3"},
        {QJsonValue(3.0), "3"},
        {QJsonValue(-0.0), "0"},
        {QJsonValue(12.5), "12.5"},
        {QJsonValue(0.1), "0.1"},
        {parsed("1700000000123"), "1700000000123"},
        {parsed("9007199254740993"), "9007199254740993"},  // above 2^53: stays exact
        {QJsonValue(-9223372036854775808.0), "-9223372036854775808"},  // -2^63 is a 64-bit integer
        {QJsonValue(1e300), "1e+300"},
        {QJsonValue(true), "true"},
        {QJsonValue(false), "false"},
        {kNull, "null"},
        {kAbsent, "null"},
        {QJsonArray{1, "a", QJsonValue()}, R"([1,"a",null])"},
        {QJsonObject{{"k", 1}}, R"({"k":1})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonTextForm(c.value), c.text) << c.text.toStdString();
}

TEST(JStr, NullGivesFallbackElseTextForm)
{
    EXPECT_EQ(jStr(kNull), "");
    EXPECT_EQ(jStr(kAbsent), "");
    EXPECT_EQ(jStr(kNull, "x"), "x");
    // An empty string is a value, not a missing one, so the fallback is not used.
    EXPECT_EQ(jStr(QJsonValue(""), "x"), "");
    EXPECT_EQ(jStr(QJsonValue(3)), "3");
    EXPECT_EQ(jStr(QJsonValue(true)), "true");
}

TEST(JStrOrNull, EmptyIsNoneBlankStaysText)
{
    // Only null, absent and the empty string count as none. 0 and false are values and give their
    // text, and a blank is not trimmed away.
    const struct {
        QJsonValue value;
        std::optional<QString> expected;
    } cases[] = {
        {kNull, std::nullopt},
        {kAbsent, std::nullopt},
        {QJsonValue(""), std::nullopt},
        {QJsonValue(" "), QString(" ")},
        {QJsonValue(0), QString("0")},
        {QJsonValue(false), QString("false")},
        {QJsonValue("id-1"), QString("id-1")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jStrOrNull(c.value), c.expected) << jsonTextForm(c.value).toStdString();
}

TEST(JBool, BoolsNumbersAndTheFourTexts)
{
    // Where the value decides, the fallback is its opposite, so a helper that merely returned the
    // fallback would be caught. Where the value cannot be read, the result must equal the
    // fallback.
    const struct {
        QJsonValue value;
        bool fallback;
        bool expected;
    } cases[] = {
        {QJsonValue(true), false, true},
        {QJsonValue(false), true, false},
        {QJsonValue(2), false, true},
        {QJsonValue(-1), false, true},
        {QJsonValue(0.0), true, false},
        {QJsonValue(0), true, false},
        {QJsonValue("true"), false, true},
        {QJsonValue("1"), false, true},
        {QJsonValue("false"), true, false},
        {QJsonValue("0"), true, false},
        {QJsonValue("yes"), true, true},
        {QJsonValue("yes"), false, false},
        {QJsonValue("True"), false, false},  // exact, case-sensitive
        {QJsonValue("FALSE"), true, true},
        {QJsonValue(" 1"), false, false},
        {QJsonValue(""), true, true},
        {kNull, true, true},
        {kAbsent, false, false},
        {QJsonArray{1}, true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jBool(c.value, c.fallback), c.expected)
            << jsonTextForm(c.value).toStdString() << " fallback " << c.fallback;
}

TEST(JDouble, NumbersAndNumericTexts)
{
    const struct {
        QJsonValue value;
        double number;
        std::optional<double> orNull;
    } cases[] = {
        {QJsonValue(7), 7.0, 7.0},
        {QJsonValue(-3.25), -3.25, -3.25},
        {QJsonValue("12.5"), 12.5, 12.5},
        {QJsonValue("-4"), -4.0, -4.0},
        {QJsonValue("1e3"), 1000.0, 1000.0},
        {QJsonValue("12.5abc"), 0.0, std::nullopt},
        {QJsonValue("abc"), 0.0, std::nullopt},
        {QJsonValue(""), 0.0, std::nullopt},
        {QJsonValue("nan"), 0.0, std::nullopt},
        {QJsonValue("inf"), 0.0, std::nullopt},
        {QJsonValue(true), 0.0, std::nullopt},
        {kNull, 0.0, std::nullopt},
        {kAbsent, 0.0, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(jDouble(c.value), c.number) << jsonTextForm(c.value).toStdString();
        // Tells a real 0 from an unreadable value, which jDouble() gives as 0 too.
        EXPECT_EQ(jDoubleOrNull(c.value), c.orNull) << jsonTextForm(c.value).toStdString();
    }
}

TEST(JStrList, TextFormsWithEmptiesDropped)
{
    // Empties are judged by text form: the null element becomes "null" and stays, as does the
    // blank, so six elements give five.
    EXPECT_EQ(jStrList(QJsonArray{"a", "", 3, QJsonValue(), " ", true}), (QStringList{"a", "3", "null", " ", "true"}));
    EXPECT_EQ(jStrList(QJsonArray{}), QStringList());
    // A text with commas is not split, and an object with an index-like key is not taken for a
    // list.
    for (const QJsonValue &notList : {kNull, kAbsent, QJsonValue("a,b"), QJsonValue(QJsonObject{{"0", "a"}})})
        EXPECT_TRUE(jStrList(notList).isEmpty());
}

TEST(JDate, ZoneDesignatorsGiveTheInstantOnTheDayAsWritten)
{
    // The instant shared by most cases: 18:30 at +08:00 and 05:00 at -05:30 are both 10:30 UTC,
    // and so is 00:30 on March 6 at +14:00.
    const QDateTime utc1030(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC);
    const struct {
        const char *text;
        QDateTime expected;
        QDate day;  // the calendar day as written
        int offsetSeconds;
    } cases[] = {
        {"2024-03-05T10:30:00Z", utc1030, {2024, 3, 5}, 0},
        {"2024-03-05T10:30:00z", utc1030, {2024, 3, 5}, 0},
        {"2024-03-05T18:30:00+08:00", utc1030, {2024, 3, 5}, 8 * 3600},
        {"2024-03-05T18:30:00+0800", utc1030, {2024, 3, 5}, 8 * 3600},
        {"2024-03-05T18:30+08", utc1030, {2024, 3, 5}, 8 * 3600},
        {"2024-03-05T05:00:00-05:30", utc1030, {2024, 3, 5}, -(5 * 3600 + 1800)},
        {"2024-03-05 10:30:00Z", utc1030, {2024, 3, 5}, 0},
        {"20240305T103000Z", utc1030, {2024, 3, 5}, 0},
        {"2024-03-05T10:30:00.123456Z", utc1030.addMSecs(123), {2024, 3, 5}, 0},
        {"2024-03-05T10:30:00.5Z", utc1030.addMSecs(500), {2024, 3, 5}, 0},
        {"2024-03-06T00:30:00+14:00", utc1030, {2024, 3, 6}, 14 * 3600},
        // Early morning east of UTC is the previous day in UTC.
        {"2025-03-05T01:00+08:00", QDateTime(QDate(2025, 3, 4), QTime(17, 0), Qt::UTC), {2025, 3, 5}, 8 * 3600},
        {"2025-03-05T23:00-05:00", QDateTime(QDate(2025, 3, 6), QTime(4, 0), Qt::UTC), {2025, 3, 5}, -5 * 3600},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> got = jDate(QJsonValue(c.text));
        ASSERT_TRUE(got.has_value()) << c.text;
        // A result converted to local time would still be the same instant, but its day would
        // depend on the machine's zone.
        EXPECT_NE(got->timeSpec(), Qt::LocalTime) << c.text;
        // QDateTime compares instants only, so day and offset need the two checks that follow.
        // Fractions are cut to milliseconds: .123456 counts as 123.
        EXPECT_EQ(*got, c.expected) << c.text;
        EXPECT_EQ(got->date(), c.day) << c.text;
        EXPECT_EQ(got->offsetFromUtc(), c.offsetSeconds) << c.text;
    }
}

TEST(JDate, WithoutZoneIsLocalTime)
{
    // The expected values are built without a zone, which Qt takes as local time; a date alone
    // means midnight.
    const struct {
        const char *text;
        QDateTime expected;
    } cases[] = {
        {"2024-03-05T10:30:00", QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
        {"2024-03-05 10:30:00.250", QDateTime(QDate(2024, 3, 5), QTime(10, 30, 0, 250))},
        {"2024-03-05T10:30", QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"20240305", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
    };
    for (const auto &c : cases) {
        const std::optional<QDateTime> got = jDate(QJsonValue(c.text));
        ASSERT_TRUE(got.has_value()) << c.text;
        // On a machine set to UTC, a result wrongly marked as UTC would still compare equal, so
        // the kind of time is checked too.
        EXPECT_EQ(got->timeSpec(), Qt::LocalTime) << c.text;
        EXPECT_EQ(*got, c.expected) << c.text;
    }
}

TEST(JDate, UnreadableGivesNone)
{
    // Days that do not exist are refused, not rolled over into the next month, and neither a
    // leading space nor trailing text is tolerated. Numbers are not taken as dates.
    for (const QJsonValue &value :
         {kNull, kAbsent, QJsonValue(""), QJsonValue("yesterday"), QJsonValue("2024-02-30"), QJsonValue("2024-13-01"),
          QJsonValue("2024-03-05T25:00:00"), QJsonValue("2024-03-05T10:30:00+25:00"),
          QJsonValue("2024-03-05T10:30:00Zjunk"), QJsonValue(" 2024-03-05"), QJsonValue(1709634600000.0),
          QJsonValue(true), QJsonValue(QJsonArray{})})
        EXPECT_FALSE(jDate(value).has_value()) << jsonTextForm(value).toStdString();
}
