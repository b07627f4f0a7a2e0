#pragma once

#include <QDate>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>

#include <optional>

// An amount in whole cents (rounded half away from zero): what sums add up, so
// no binary fraction error piles up. A number as is, a text parsed; anything
// else, or a value that is not finite, counts as 0.
qint64 centsOf(const QJsonValue &amount);

// A typed amount: plain decimal digits with an optional fraction ("12", "12.345"),
// finite and above 0. Signs, groupings ("1,000"), "nan", "inf" and exponents are
// refused.
std::optional<double> parseAmountText(const QString &text);

// An amount as an amount field shows it: two decimals, or every decimal it has
// when it has more, so saving it unchanged sends the same number.
QString amountFieldText(double amount);

// The calendar day of a date or date-time text as written: "2025-03-05T01:00+08:00"
// is 5 March whatever the zone of this machine. None when the text does not parse.
std::optional<QDate> dayAsWritten(const QJsonValue &value);
