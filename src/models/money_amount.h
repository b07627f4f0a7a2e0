#pragma once

#include "models/transaction.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// An amount in whole cents: the one conversion behind every figure shown and
// every sum, so a row, its balance and its totals agree to the cent. Rounded
// half away from zero from the amount's shortest decimal form, the digits it
// was written with (2.675 is 268 cents, 1.005 is 101). None for an amount whose
// cents do not fit in 64 bits (1e308) or that is not finite: it cannot be
// shown or added up.
std::optional<qint64> centsOf(double amount);
// A number as is, a text parsed; anything else (null, absent, unparsable text)
// counts as 0.
std::optional<qint64> centsOf(const QJsonValue &amount);

// A sum of cents that cannot wrap: once an addend is none or the sum leaves
// the 64-bit range, the sum is none for good (a total that cannot be shown).
class CentsSum {
public:
    CentsSum() = default;
    explicit CentsSum(std::optional<qint64> start) : _value(start) {}
    CentsSum &operator+=(std::optional<qint64> cents);
    CentsSum &operator-=(std::optional<qint64> cents);
    std::optional<qint64> value() const { return _value; }

private:
    std::optional<qint64> _value = 0;
};

// A typed amount: plain decimal digits with an optional fraction ("12", "12.345"),
// finite and above 0. Signs, groupings ("1,000"), "nan", "inf" and exponents are
// refused.
std::optional<double> parseAmountText(const QString &text);

// An amount as an amount field shows it: two decimals, or every decimal it has
// when it has more, so saving it unchanged sends the same number.
QString amountFieldText(double amount);

// The calendar day of a date or date-time text as written: "2025-03-05T01:00+08:00"
// is 5 March whatever the zone of this machine. None when the text does not parse.
// Money reads every record's day this way.
std::optional<QDate> dayAsWritten(const QJsonValue &value);
// The earliest such day among the transactions' "date" values, at local
// midnight; none when no date can be read.
std::optional<QDateTime> earliestDayAsWritten(const QList<Transaction> &transactions);
