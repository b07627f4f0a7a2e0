/*
 * Turns amounts into whole cents, sums them without wrapping, and converts between amounts and
 * field text. centsOf works on decimal digits rather than by multiplying the double, and CentsSum
 * carries its "none" results forward. The day readers at the end take the date from the written
 * digits, so a time zone offset cannot move it.
 */
#include "models/money_amount.h"

#include "utils/json/json_value.h"

#include <QLocale>
#include <QRegularExpression>
#include <QtNumeric>

#include <charconv>
#include <cmath>
#include <limits>

std::optional<qint64> centsOf(double amount)
{
    constexpr quint64 kMaxCents = quint64(std::numeric_limits<qint64>::max());
    const double magnitude = std::fabs(amount);
    // The bound keeps whole * 100 within quint64, yet is looser than qint64: 9.5e16 passes here
    // and is refused later by kMaxCents.
    if (!std::isfinite(amount) || magnitude >= 1e17)
        return std::nullopt;
    // Far below half a cent: its fixed form would only be a long run of zeros.
    if (magnitude < 0.001)
        return 0;
    // The shortest text that reads back as the same double is the decimal the
    // amount was written as; rounding that text avoids binary fraction error.
    char text[64];
    // At most 17 digits stand before the point and about 20 after it, so 64 characters hold any
    // magnitude that gets here.
    const auto [end, error] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed);
    if (error != std::errc())
        return std::nullopt;
    quint64 whole = 0;
    const char *at = text;
    for (; at != end && *at != '.'; ++at)
        whole = whole * 10 + quint64(*at - '0');
    if (at != end)
        ++at;
    // Missing decimals stay 0, and the third alone decides the rounding: 2.675 gives 2, then 6, 7,
    // 5, so 200 + 67 + 1 = 268. Later digits cannot change a half-up result.
    int decimals[3] = {0, 0, 0};
    for (int &digit : decimals) {
        if (at == end)
            break;
        digit = *at++ - '0';
    }
    // Below 1e17 the whole part times 100 stays within 64 unsigned bits.
    const quint64 cents = whole * 100 + quint64(decimals[0] * 10 + decimals[1]) + (decimals[2] >= 5 ? 1 : 0);
    if (cents > kMaxCents)
        return std::nullopt;
    // The sign returns after rounding, which makes it symmetric: -1.005 gives -101.
    return amount < 0 ? -qint64(cents) : qint64(cents);
}

std::optional<qint64> centsOf(const QJsonValue &amount)
{
    return centsOf(jDouble(amount));
}

namespace {

// The sum or difference, none once either side is none or the result leaves 64 bits.
template <typename Overflows>
std::optional<qint64> combined(std::optional<qint64> sum, std::optional<qint64> cents, Overflows overflows)
{
    qint64 result = 0;
    // The null checks come first because the dereferences depend on them. A none sum stays none:
    // the largest qint64 plus 1, then minus 1, is still none.
    if (!sum || !cents || overflows(*sum, *cents, &result))
        return std::nullopt;
    return result;
}

}  // namespace

CentsSum &CentsSum::operator+=(std::optional<qint64> cents)
{
    _value = combined(_value, cents, [](qint64 a, qint64 b, qint64 *r) { return qAddOverflow(a, b, r); });
    return *this;
}

CentsSum &CentsSum::operator-=(std::optional<qint64> cents)
{
    _value = combined(_value, cents, [](qint64 a, qint64 b, qint64 *r) { return qSubOverflow(a, b, r); });
    return *this;
}

std::optional<double> parseAmountText(const QString &text)
{
    // Either digits with an optional fraction or a fraction alone: ".5" passes, "5." does not.
    static const QRegularExpression pattern(QStringLiteral(R"(^\d+(?:\.\d+)?$|^\.\d+$)"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The pattern lets "0.00" through, so zero is refused here, as is a run of digits too long for
    // a double.
    if (!ok || !std::isfinite(value) || !(value > 0))
        return std::nullopt;
    return value;
}

QString amountFieldText(double amount)
{
    // Counts the decimals of the shortest form: 12.5 has one and becomes "12.50", while 12.345 has
    // three and is kept.
    const QString shortest = QString::number(amount, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = shortest.indexOf(QLatin1Char('.'));
    if (dot >= 0 && shortest.size() - dot - 1 > 2)
        return shortest;
    return QString::number(amount, 'f', 2);
}

std::optional<QDate> dayAsWritten(const QJsonValue &value)
{
    const QString text = jsonTextForm(value).trimmed();
    if (value.isNull() || value.isUndefined() || !parseIsoDateTime(text))
        return std::nullopt;
    // Reads the leading digits, with or without dashes, so "2025-03-05" and "20250305" give the
    // same day.
    static const QRegularExpression day(QStringLiteral(R"(^(\d{4})-?(\d\d)-?(\d\d))"));
    const QRegularExpressionMatch m = day.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

std::optional<QDateTime> earliestDayAsWritten(const QList<Transaction> &transactions)
{
    std::optional<QDate> first;
    for (const Transaction &t : transactions) {
        // Transactions without a readable day are skipped, so they neither win nor hide a dated
        // one.
        const std::optional<QDate> day = t.day();
        if (day && (!first || *day < *first))
            first = day;
    }
    return first ? std::optional<QDateTime>(first->startOfDay()) : std::nullopt;
}
