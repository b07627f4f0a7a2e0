#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Money texts in the "#,##0.00" form: "," between groups of three integer
// digits, "." and always two decimals, a leading "-" for a negative amount.
// A missing amount counts as 0.
QString formatMoney(std::optional<double> amount);

// Below one million: formatMoney. From one million on (by absolute value): the
// amount in ten-thousands with two decimals followed by "万" ("250.00万").
QString formatMoneyCompact(double amount);

// The same texts for an exact amount in integer cents.
QString formatMoneyCents(qint64 cents);
QString formatMoneyCompactCents(qint64 cents);
