/*
 * Turns loosely typed JSON and typed text into amounts and calendar days, and formats an amount
 * for an edit field. Sums go through whole cents, while field text keeps the decimals of the
 * double itself. Input that cannot be used gives 0 or no value.
 */
#include "utils/money_amount.h"

#include "utils/json_value.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

qint64 centsOf(const QJsonValue &amount)
{
    const double value = jDouble(amount);
    // Must come before llround, whose result is unspecified when the rounded value does not fit;
    // NaN and infinities stop at the first test.
    if (!std::isfinite(value) || std::fabs(value) * 100.0 >= double(std::numeric_limits<qint64>::max()))
        return 0;
    return std::llround(value * 100.0);
}

std::optional<double> parseAmountText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d+(?:\.\d+)?$|^\.\d+$)"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // "0" and "0.00" pass the pattern and are refused here.
    if (!ok || !std::isfinite(value) || !(value > 0))
        return std::nullopt;
    return value;
}

QString amountFieldText(double amount)
{
    // The fewest digits that read back as the same double: 12.345 has three decimals and is kept,
    // 12.5 becomes "12.50".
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
    // Takes the digits straight from the text, with or without dashes, so no zone conversion can
    // move the day.
    static const QRegularExpression day(QStringLiteral(R"(^(\d{4})-?(\d\d)-?(\d\d))"));
    const QRegularExpressionMatch m = day.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}
