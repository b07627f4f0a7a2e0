/*
 * Compares version texts number by number. pieces cuts the suffixes and reduces each dotted part
 * to its digits, and compareVersions stops at the first pair that comparePiece finds different.
 */
#include "utils/version_compare.h"

#include <QStringList>

#include <algorithm>

namespace {

QStringList pieces(QString version)
{
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    if (plus >= 0)
        version.truncate(plus);
    const qsizetype minus = version.indexOf(QLatin1Char('-'));
    if (minus >= 0)
        version.truncate(minus);
    QStringList out;
    for (const QString &piece : version.trimmed().split(QLatin1Char('.'))) {
        QString digits;
        for (const QChar c : piece) {
            // Other characters are skipped, not treated as an end: "v1" counts as 1 and "1a2" as
            // 12.
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits.append(c);
        }
        // Compared as digit strings, so a piece of any length never overflows.
        qsizetype start = 0;
        // Stops before the last digit, so "007" becomes "7" and "000" stays "0".
        while (start < digits.size() - 1 && digits.at(start) == QLatin1Char('0'))
            ++start;
        out.append(digits.isEmpty() ? QStringLiteral("0") : digits.mid(start));
    }
    return out;
}

int comparePiece(const QString &a, const QString &b)
{
    // Relies on pieces having removed leading zeros: then the longer number is the larger, and
    // "10" beats "9", which a text comparison would reverse.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = QString::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = pieces(a);
    const QStringList right = pieces(b);
    const qsizetype n = std::max(left.size(), right.size());
    const QString zero = QStringLiteral("0");
    for (qsizetype i = 0; i < n; ++i) {
        const int c = comparePiece(i < left.size() ? left.at(i) : zero, i < right.size() ? right.at(i) : zero);
        if (c != 0)
            return c;
    }
    return 0;
}
