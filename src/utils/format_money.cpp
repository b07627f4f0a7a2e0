#include "utils/format_money.h"

#include <cmath>
#include <limits>

namespace {

// "1234567" -> "1,234,567"
QString groupThousands(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

// Splits a fixed two-decimal text ("-1234.50") and groups its integer part.
QString groupFixed(const QString &fixed)
{
    const bool negative = fixed.startsWith(QLatin1Char('-'));
    const QString body = negative ? fixed.mid(1) : fixed;
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    const QString grouped = groupThousands(body.left(dot)) + body.mid(dot);
    // An amount that rounds to zero shows no sign ("-0.00" reads as a debt).
    if (negative && grouped != QLatin1String("0.00"))
        return QLatin1Char('-') + grouped;
    return grouped;
}

quint64 magnitude(qint64 v)
{
    return v < 0 ? quint64(0) - quint64(v) : quint64(v);
}

QString centsText(quint64 units)
{
    // units in hundredths: "<whole>.<two digits>"
    return QString::number(units / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(units % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString formatMoney(std::optional<double> amount)
{
    const double value = amount.value_or(0.0);
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    return groupFixed(QString::number(value, 'f', 2));
}

QString formatMoneyCompact(double amount)
{
    const double a = std::fabs(amount);
    if (a >= 1000000.0 && std::isfinite(a)) {
        const QString sign = amount < 0 ? QStringLiteral("-") : QString();
        return sign + QString::number(a / 10000.0, 'f', 2) + QStringLiteral("万");
    }
    // formatMoney keeps the sign and drops it where the amount shows as zero.
    return formatMoney(amount);
}

QString formatMoneyCents(qint64 cents)
{
    // Built from the back in one buffer: statements format thousands of these.
    quint64 units = magnitude(cents);
    char16_t buffer[32];
    char16_t *end = buffer + 32;
    char16_t *at = end;
    *--at = char16_t(u'0' + units % 10);
    units /= 10;
    *--at = char16_t(u'0' + units % 10);
    units /= 10;
    *--at = u'.';
    int digits = 0;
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
    if (a >= quint64(100000000)) {
        // hundredths of ten-thousands, rounded half up
        const quint64 units = a / 10000 + (a % 10000 >= 5000 ? 1 : 0);
        return (cents < 0 ? QStringLiteral("-") : QString()) + centsText(units) + QStringLiteral("万");
    }
    return formatMoneyCents(cents);
}
