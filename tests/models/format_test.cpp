/*
 * Checks the text given to money amounts and the order given to version strings. Each test walks a
 * table or a short list of inputs with their expected results. Amounts come as doubles and as
 * whole cents, and some figures appear in both forms, so a change of rounding in one shows up
 * against the other. Version rows are compared in both directions, and the swapped call must give
 * the opposite sign.
 */
#include "models/format_money.h"
#include "models/money_amount.h"
#include "models/version.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct MoneyCase {
    std::optional<double> amount;
    const char *expected;
};

TEST(FormatMoney, GroupsThousandsAndKeepsTwoDecimals)
{
    const MoneyCase cases[] = {
        {std::nullopt, "0.00"},
        {0.0, "0.00"},
        {12.5, "12.50"},
        {999.99, "999.99"},
        {1000.0, "1,000.00"},
        {1234567.891, "1,234,567.89"},
        {-1234.5, "-1,234.50"},
        {-0.5, "-0.50"},
        {999.999, "1,000.00"},
        {100000000.0, "100,000,000.00"},
        // rounds to zero: no "-0.00"
        {-0.001, "0.00"},
    };
    // A failing row without an amount prints as -1, since an empty optional has no number to show.
    for (const MoneyCase &c : cases)
        EXPECT_EQ(formatMoney(c.amount), QString::fromUtf8(c.expected)) << (c.amount ? *c.amount : -1);
}

// The switch goes by size, not by sign: -999,999.99 stays grouped while -1,000,000 becomes
// -100.00万. From there on the amount is divided by 10,000 and carries no separators: 12345678
// gives 1234.5678, shown as 1234.57万.
TEST(FormatMoney, CompactSwitchesToTenThousandsAtOneMillion)
{
    const std::pair<double, const char *> cases[] = {
        {2500000.0, "250.00万"},   {-25.0, "-25.00"},         {1000000.0, "100.00万"},     {999999.99, "999,999.99"},
        {-1000000.0, "-100.00万"}, {12345678.0, "1234.57万"}, {-999999.99, "-999,999.99"}, {0.0, "0.00"},
    };
    for (const auto &[amount, expected] : cases)
        EXPECT_EQ(formatMoneyCompact(amount), QString::fromUtf8(expected)) << amount;
}

TEST(FormatMoney, CentsAreFormattedExactly)
{
    // The lowest qint64 has no positive counterpart in 64 bits, so its row guards against taking
    // the sign off by plain negation.
    const std::pair<qint64, const char *> cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {-5, "-0.05"},
        {1250, "12.50"},
        {100000, "1,000.00"},
        {-123456789, "-1,234,567.89"},
        {std::numeric_limits<qint64>::max(), "92,233,720,368,547,758.07"},
        {std::numeric_limits<qint64>::min(), "-92,233,720,368,547,758.08"},
    };
    for (const auto &[cents, expected] : cases)
        EXPECT_EQ(formatMoneyCents(cents), QString::fromUtf8(expected)) << cents;
}

TEST(FormatMoney, CompactCentsMatchTheAmountForm)
{
    const std::pair<qint64, const char *> cases[] = {
        {99999999, "999,999.99"}, {100000000, "100.00万"},   {250000000, "250.00万"},
        {123456789, "123.46万"},  {-123454999, "-123.45万"}, {-2500, "-25.00"},
    };
    for (const auto &[cents, expected] : cases)
        EXPECT_EQ(formatMoneyCompactCents(cents), QString::fromUtf8(expected)) << cents;
}

TEST(FormatMoney, AmountsAreShownFromTheirCents)
{
    // The same cents as every sum: a row of 2.675 shows what its total counts.
    EXPECT_EQ(formatMoney(2.675), "2.68");
    // The double nearest to 1.115 lies slightly below it, so printing it straight to two decimals
    // would give 1.11; rounding to 112 cents first gives 1.12.
    EXPECT_EQ(formatMoney(1.115), "1.12");
    EXPECT_EQ(formatMoneyCompact(2.675), "2.68");
    EXPECT_EQ(formatMoneyPlainCents(centsOf(1234.5)), "1234.50");
    EXPECT_EQ(formatMoneyPlainCents(centsOf(-2.675)), "-2.68");
    // Too large to hold: no figure rather than a wrong one.
    EXPECT_EQ(formatMoney(1e308), "--");
    // Missing cents read as "--", unlike a missing amount, which reads as "0.00" in the first
    // test.
    EXPECT_EQ(formatMoneyCents(std::optional<qint64>()), "--");
    EXPECT_EQ(formatMoneyCompactCents(std::optional<qint64>()), "--");
    EXPECT_EQ(formatMoneyPlainCents(std::nullopt), "--");
    EXPECT_EQ(formatMoneyCents(std::optional<qint64>(1250)), "12.50");
}

struct VersionCase {
    const char *a;
    const char *b;
    // The sign of a against b: -1, 0 or 1.
    int expected;
};

TEST(CompareVersions, ComparesNumericPiecesInOrder)
{
    // Absent, empty and unreadable pieces count as 0, so 1.x.3 equals 1.0.3. Pieces compare as
    // numbers and not as text, so 0.6.8 comes before 0.6.10.
    const VersionCase cases[] = {
        {"1.2", "1.2.0", 0},
        {"1.0", "1", 0},
        {"", "0", 0},
        {"", "", 0},
        {"2.0", "10.0", -1},
        {"10.0", "2.0", 1},
        {"0.6.8+12", "0.6.8", 0},
        {"0.7.0-beta", "0.7.0", 0},
        {"0.7.0-beta.3+9", "0.7.0", 0},
        {"v1.10", "1.9", 1},
        {" 0.6.9 ", "0.6.8", 1},
        {"0.6.8", "0.6.10", -1},
        {"1.x.3", "1.0.3", 0},
        {"1.2a", "1.2", 0},
        {"1..2", "1.0.2", 0},
        {"0.6.8", "0.6.8.1", -1},
        // a piece too large to read counts as 0
        {"1.99999999999999999999", "1.0", 0},
        {"1.9223372036854775807", "1.9223372036854775806", 1},
    };
    for (const VersionCase &c : cases) {
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

}  // namespace
