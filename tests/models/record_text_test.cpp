/*
 * Checks the helpers that turn raw JSON values and dates into text for comparing or showing.
 * normalizeEnumFields works on a whole record, while enumToValue and fieldAsString work on one
 * value with a fallback. The tables mostly pin down which inputs count as empty, because each
 * helper draws that line in its own way.
 */
#include "models/record_text.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>

// The keys decide, not the values: title and urgency keep their capitals although urgency also
// looks like an enum, and the number under type passes through unchanged.
TEST(NormalizeEnumFields, LowerCasesOnlyNonEmptyTextOfTheEnumKeys)
{
    const QJsonObject record{
        {"status", "COMPLETED"},
        {"priority", "High"},
        {"importance", "Important"},
        {"direction", "Income"},
        {"type", 5},
        {"category", "Food"},
        {"period", "MONTH"},
        {"recurrence_pattern", "Weekly"},
        {"title", "Keep Case"},
        {"urgency", "URGENT"},
    };
    const QJsonObject out = normalizeEnumFields(record);
    EXPECT_EQ(out,
              (QJsonObject{
                  {"status", "completed"},
                  {"priority", "high"},
                  {"importance", "important"},
                  {"direction", "income"},
                  {"type", 5},
                  {"category", "food"},
                  {"period", "month"},
                  {"recurrence_pattern", "weekly"},
                  {"title", "Keep Case"},
                  {"urgency", "URGENT"},
              }));
    EXPECT_EQ(record["status"], QJsonValue("COMPLETED"));  // input untouched
}

// Each input doubles as its own expected output, so turning null into "" or adding an absent key
// would fail.
TEST(NormalizeEnumFields, EmptyNullAndAbsentStayAsTheyAre)
{
    const struct {
        QJsonObject in;
    } cases[] = {
        {QJsonObject{{"status", ""}}},
        {QJsonObject{{"type", 5}}},
        {QJsonObject{{"direction", QJsonValue()}}},
        {QJsonObject{{"category", QJsonArray{"A"}}}},
        {QJsonObject{{"period", true}}},
        {QJsonObject{}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(normalizeEnumFields(c.in), c.in);
}

TEST(EnumToValue, LowerCasedTextFormOrFallback)
{
    // Empty text, null and undefined take the fallback, but a single space does not, as nothing is
    // trimmed. Numbers and booleans become their text, so 3 gives "3".
    const struct {
        QJsonValue value;
        const char *fallback;
        const char *expected;
    } cases[] = {
        {QJsonValue("In_Progress"), "pending", "in_progress"},
        {QJsonValue("EXPENSE"), "expense", "expense"},
        {QJsonValue(""), "phone", "phone"},
        {QJsonValue(QJsonValue::Null), "pending", "pending"},
        {QJsonValue(QJsonValue::Undefined), "solar", "solar"},
        {QJsonValue(3), "x", "3"},
        {QJsonValue(true), "x", "true"},
        {QJsonValue(" "), "x", " "},
        {QJsonValue("anything"), "", "anything"},
        {QJsonValue(""), "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(enumToValue(c.value, c.fallback), c.expected) << c.expected;
}

TEST(FieldAsString, ListsJoinNonBlankItems)
{
    // Blank items are dropped before joining, yet kept items are not trimmed: " a " and null give
    // " a , null". A list with nothing left takes the fallback. A null standing alone takes it
    // too, unlike a null inside a list, and 0 counts as a real value.
    const struct {
        QJsonValue value;
        const char *fallback;
        const char *expected;
    } cases[] = {
        {QJsonArray{"a", " ", "", 3}, "-", "a, 3"},
        {QJsonArray{}, "-", "-"},
        {QJsonArray{" ", "\t"}, "-", "-"},
        {QJsonArray{" a ", QJsonValue()}, "-", " a , null"},
        {QJsonValue(0), "-", "0"},
        {QJsonValue(4.5), "", "4.5"},
        {QJsonValue(""), "0", "0"},
        {QJsonValue(" "), "0", " "},
        {QJsonValue(QJsonValue::Null), "0", "0"},
        {QJsonValue(QJsonValue::Undefined), "", ""},
        {QJsonValue("工程师"), "", "工程师"},
        {QJsonObject{{"k", "v"}}, "", R"({"k":"v"})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fieldAsString(c.value, c.fallback), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ZhDateHeader, YearMonthDayAndWeekday)
{
    // Sunday and Monday are neighbours here to catch a weekday index that is off by one; Qt
    // numbers Monday 1 and Sunday 7. Month and day are padded to two digits, but year 999 stays at
    // three.
    const struct {
        QDate date;
        const char *expected;
    } cases[] = {
        {QDate(2025, 1, 5), "2025-01-05 周日"},   {QDate(2025, 1, 6), "2025-01-06 周一"},
        {QDate(2024, 2, 29), "2024-02-29 周四"},  {QDate(2025, 12, 31), "2025-12-31 周三"},
        {QDate(2025, 10, 10), "2025-10-10 周五"}, {QDate(2025, 11, 11), "2025-11-11 周二"},
        {QDate(2025, 11, 15), "2025-11-15 周六"}, {QDate(999, 3, 4), "999-03-04 周一"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zhDateHeader(c.date), QString::fromUtf8(c.expected)) << c.expected;

    // The time of day is left out, even one minute before midnight.
    EXPECT_EQ(zhDateHeader(QDateTime(QDate(2025, 1, 5), QTime(23, 59))), QString::fromUtf8("2025-01-05 周日"));
}
