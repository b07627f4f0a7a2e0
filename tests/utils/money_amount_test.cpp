/*
 * Checks how amounts from JSON or typed text become cents or doubles, how they are shown in a
 * field, and which calendar day a date stands for.
 */
#include "utils/money_amount.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

TEST(MoneyAmount, CentsAddUpWithoutBinaryFractions)
{
    // Ten times 0.1 added as doubles gives slightly less than 1; as whole cents it is 10 each and
    // exactly 100.
    qint64 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += centsOf(QJsonValue(0.1));
    EXPECT_EQ(sum, 100);
    EXPECT_EQ(centsOf(QJsonValue(QStringLiteral("12.345"))), 1235);
    EXPECT_EQ(centsOf(QJsonValue(-30.0)), -3000);
    EXPECT_EQ(centsOf(QJsonValue(QStringLiteral("abc"))), 0);
    EXPECT_EQ(centsOf(QJsonValue()), 0);
    // Times 100 this overflows a double, and no qint64 could hold it; the result is 0, as for
    // unreadable text.
    EXPECT_EQ(centsOf(QJsonValue(std::numeric_limits<double>::max())), 0);
}

TEST(MoneyAmount, TypedAmountsArePlainPositiveDecimals)
{
    // Spaces around the number are fine, but signs, exponents and thousands separators are not,
    // and zero is no amount.
    const QList<std::pair<QString, std::optional<double>>> cases{
        {"12", 12.0},          {"12.345", 12.345},      {" 0.5 ", 0.5},        {".5", 0.5},
        {"0", std::nullopt},   {"-5", std::nullopt},    {"abc", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1,000", std::nullopt}, {"1e3", std::nullopt}, {"", std::nullopt},
        {"+3", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parseAmountText(text), expected);
    }
}

TEST(MoneyAmount, FieldTextKeepsEveryDecimalBeyondTwo)
{
    // Two decimals are the minimum, not a rounding: 12.3 is filled up to 12.30 while 12.345 keeps
    // its third.
    EXPECT_EQ(amountFieldText(12.345), "12.345");
    EXPECT_EQ(amountFieldText(12.3), "12.30");
    EXPECT_EQ(amountFieldText(300), "300.00");
    EXPECT_EQ(amountFieldText(0.1), "0.10");
}

TEST(MoneyAmount, DaysKeepTheirCalendarDayAsWritten)
{
    // In UTC this is 17:00 on March 4, so a conversion would give the wrong day.
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05T01:00+08:00")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05T23:30:00-05:00")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05T01:00:00Z")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("20250305")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("周三")), std::nullopt);
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-02-30")), std::nullopt);
    EXPECT_EQ(dayAsWritten(QJsonValue()), std::nullopt);
}
