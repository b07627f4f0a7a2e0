#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Money texts in the "#,##0.00" form: "," between groups of three integer
// digits, "." and always two decimals, a leading "-" for a negative amount.
// Every amount is first turned into cents by centsOf (models/money_amount.h);
// an amount or a total too large to hold shows as "--".
QString formatMoneyCents(qint64 cents);
QString formatMoneyCents(std::optional<qint64> cents);
// Below one million: formatMoneyCents. From one million on (by absolute value):
// the amount in ten-thousands with two decimals followed by "万" ("250.00万").
QString formatMoneyCompactCents(qint64 cents);
QString formatMoneyCompactCents(std::optional<qint64> cents);
// Two decimals without grouping ("1234.50"), for the texts that show them so.
QString formatMoneyPlainCents(std::optional<qint64> cents);

// The same texts for an amount as read (a missing amount counts as 0).
QString formatMoney(std::optional<double> amount);
QString formatMoneyCompact(double amount);

// What a figure too large to hold shows instead.
inline const QString kNoMoneyFigure = QStringLiteral("--");
