/*
 * Turns amounts into display texts, working in whole cents so that no rounding error of floating
 * point reaches the digits. The double forms convert through centsOf and pass the optional result
 * on; the optional forms show the placeholder for none and otherwise use the plain cents forms.
 */
#include "models/format_money.h"

#include "models/money_amount.h"

namespace {

quint64 magnitude(qint64 v)
{
    // Subtracts as unsigned because negating the lowest qint64 would overflow.
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

QString centsText(quint64 units)
{
    // units in hundredths: "<whole>.<two digits>"
    return QString::number(units / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(units % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString formatMoneyCents(qint64 cents)
{
    // Built from the back in one buffer: statements format thousands of these.
    quint64 units = magnitude(cents);
    // The longest text, for the lowest qint64, takes 26 characters: 17 whole digits, 5 commas, the
    // point, 2 decimals and the sign.
    char16_t buffer[32];
    char16_t *end = buffer + 32;
    char16_t *at = end;
    *--at = char16_t(u'0' + units % 10);
    units /= 10;
    *--at = char16_t(u'0' + units % 10);
    units /= 10;
    *--at = u'.';
    int digits = 0;
    // Runs at least once, so 5 cents gives "0.05" and not ".05".
    do {
        if (digits > 0 && digits % 3 == 0)
            *--at = u',';
        *--at = char16_t(u'0' + units % 10);
        units /= 10;
        ++digits;
    } while (units > 0);
    if (cents < 0)
        *--at = u'-';
    return QString(reinterpret_cast<const QChar *>(at), end - at);
}

QString formatMoneyCompactCents(qint64 cents)
{
    const quint64 a = magnitude(cents);
    // The bound is 1,000,000.00 in cents. 123456789 cents gives 12345 with 6789 left over, rounds
    // up to 12346 and shows as "123.46万".
    if (a >= quint64(100000000)) {
        // hundredths of ten-thousands, rounded half up
        const quint64 units = a / 10000 + (a % 10000 >= 5000 ? 1 : 0);
        return (cents < 0 ? QStringLiteral("-") : QString()) + centsText(units) + QStringLiteral("万");
    }
    return formatMoneyCents(cents);
}

QString formatMoneyCents(std::optional<qint64> cents)
{
    return cents ? formatMoneyCents(*cents) : kNoMoneyFigure;
}

QString formatMoneyCompactCents(std::optional<qint64> cents)
{
    return cents ? formatMoneyCompactCents(*cents) : kNoMoneyFigure;
}

QString formatMoneyPlainCents(std::optional<qint64> cents)
{
    if (!cents)
        return kNoMoneyFigure;
    return (*cents < 0 ? QStringLiteral("-") : QString()) + centsText(magnitude(*cents));
}

QString formatMoney(std::optional<double> amount)
{
    // A missing amount shows as "0.00", unlike missing cents, which show the placeholder.
    return formatMoneyCents(centsOf(amount.value_or(0.0)));
}

QString formatMoneyCompact(double amount)
{
    return formatMoneyCompactCents(centsOf(amount));
}
