/*
 * Pins down how money moves between JSON, typed text and whole cents. Amounts become 64-bit cents
 * through centsOf and are added in CentsSum, where a missing value means a figure that cannot be
 * held. The other tests cover the way in and out of an input field, and the calendar day of a
 * dated record.
 */
#include "models/money_amount.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

// Each 0.1 becomes 10 cents before it is added, so ten of them make exactly 100, which adding
// doubles would not.
TEST(MoneyAmount, CentsAddUpWithoutBinaryFractions)
{
    CentsSum sum;
    for (int i = 0; i < 10; ++i)
        sum += centsOf(QJsonValue(0.1));
    EXPECT_EQ(sum.value(), 100);
    // 12.345 is 1234.5 cents, and the half goes up to 1235. Unreadable text and null count as 0
    // cents, not as none.
    EXPECT_EQ(centsOf(QJsonValue(QStringLiteral("12.345"))), 1235);
    EXPECT_EQ(centsOf(QJsonValue(-30.0)), -3000);
    EXPECT_EQ(centsOf(QJsonValue(QStringLiteral("abc"))), 0);
    EXPECT_EQ(centsOf(QJsonValue()), 0);
}

TEST(MoneyAmount, CentsRoundTheDecimalAsWritten)
{
    // Half a cent rounds away from zero from the digits the amount was written
    // with, not from its nearest binary fraction (2.675 is 2.67499... as a double).
    const std::pair<double, qint64> cases[] = {
        {2.675, 268},      {1.115, 112}, {1.005, 101}, {-2.675, -268}, {0.125, 13}, {0.124999, 12},
        {999.999, 100000}, {0.004, 0},   {-0.004, 0},  {0.005, 1},     {1e-300, 0}, {1234567.891, 123456789},
        {0.1 + 0.2, 30},   {12.3, 1230}, {0.0, 0},
    };
    // 0.1 + 0.2 is slightly above 0.3 as a double and must still give 30, while 999.999 carries
    // over into the next whole unit, 100000 cents.
    for (const auto &[amount, cents] : cases)
        EXPECT_EQ(centsOf(amount), cents) << amount;
}

TEST(MoneyAmount, AnAmountBeyondSixtyFourBitsOfCentsIsNone)
{
    EXPECT_EQ(centsOf(5e16), 5000000000000000000LL);
    EXPECT_EQ(centsOf(-5e16), -5000000000000000000LL);
    // The largest double below 2^63 / 100 still fits, the next one does not.
    EXPECT_EQ(centsOf(92233720368547744.0), 9223372036854774400LL);
    // Times 100 this is 9223372036854776000, which is 193 above the largest qint64. Infinity and
    // NaN give none as well.
    EXPECT_EQ(centsOf(92233720368547760.0), std::nullopt);
    EXPECT_EQ(centsOf(1e308), std::nullopt);
    EXPECT_EQ(centsOf(-1e308), std::nullopt);
    EXPECT_EQ(centsOf(QJsonValue(std::numeric_limits<double>::max())), std::nullopt);
    EXPECT_EQ(centsOf(std::numeric_limits<double>::infinity()), std::nullopt);
    EXPECT_EQ(centsOf(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(MoneyAmount, SumsStopAtWhatTheyCannotHold)
{
    CentsSum two;
    two += centsOf(5e16);
    EXPECT_EQ(two.value(), 5000000000000000000LL);
    // Twice 5e18 cents is 1e19, past the 64-bit limit of about 9.22e18, so the sum turns to none
    // instead of wrapping.
    two += centsOf(5e16);
    EXPECT_EQ(two.value(), std::nullopt);
    // Once unknown, always unknown: a later negative amount does not bring it back.
    two += centsOf(-5e16);
    EXPECT_EQ(two.value(), std::nullopt);

    CentsSum low;
    low -= std::numeric_limits<qint64>::max();
    EXPECT_EQ(low.value(), -std::numeric_limits<qint64>::max());
    // The sum stands one above the lowest qint64, so taking away 2 would land one below it.
    low -= 2;
    EXPECT_EQ(low.value(), std::nullopt);

    // Here a single amount is already none, which is enough to make the sum none; the 100 added
    // afterwards changes nothing.
    CentsSum huge;
    huge += 100;
    huge += centsOf(1e308);
    huge += 100;
    EXPECT_EQ(huge.value(), std::nullopt);
    EXPECT_EQ((CentsSum(250) += 5).value(), 255);
}

// Outer spaces and a missing leading zero are accepted. Zero, either sign, thousands commas and
// exponents are refused, even where a general number parser would read them, as with 1e3.
TEST(MoneyAmount, TypedAmountsArePlainPositiveDecimals)
{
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

// Two decimals are the minimum, not the limit: 12.3 is padded to 12.30, while 12.345 keeps its
// third digit so that no part of the amount is lost in the field.
TEST(MoneyAmount, FieldTextKeepsEveryDecimalBeyondTwo)
{
    EXPECT_EQ(amountFieldText(12.345), "12.345");
    EXPECT_EQ(amountFieldText(12.3), "12.30");
    EXPECT_EQ(amountFieldText(300), "300.00");
    EXPECT_EQ(amountFieldText(0.1), "0.10");
}

// 01:00 at +08:00 is still the 4th in UTC, but the day written is the 5th and that is the answer.
TEST(MoneyAmount, DaysKeepTheirCalendarDayAsWritten)
{
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05T01:00+08:00")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05T23:30:00-05:00")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05T01:00:00Z")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("20250305")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-03-05")), QDate(2025, 3, 5));
    EXPECT_EQ(dayAsWritten(QJsonValue("周三")), std::nullopt);
    EXPECT_EQ(dayAsWritten(QJsonValue("2025-02-30")), std::nullopt);
    EXPECT_EQ(dayAsWritten(QJsonValue()), std::nullopt);
}
