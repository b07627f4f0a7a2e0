/*
 * Orders two version texts by reducing each to a list of numbers and walking both lists from the
 * left until a pair differs.
 */
#include "models/version.h"

#include <QList>
#include <QStringList>

namespace {

QList<qint64> versionNumbers(const QString &text)
{
    // "v1.10.0-rc.1+7" is cut to "v1.10.0" here and yields 1, 10, 0.
    QString core = text.section(QLatin1Char('+'), 0, 0);
    core = core.section(QLatin1Char('-'), 0, 0).trimmed();
    QList<qint64> numbers;
    for (const QString &piece : core.split(QLatin1Char('.'))) {
        QString digits;
        for (QChar c : piece)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        numbers.append(ok ? n : 0);
    }
    return numbers;
}

}  // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QList<qint64> left = versionNumbers(a);
    const QList<qint64> right = versionNumbers(b);
    const qsizetype n = qMax(left.size(), right.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Padding with 0 makes "1.2" against "1.2.1" compare 0 with 1 in the third place, giving
        // -1.
        const qint64 x = i < left.size() ? left.at(i) : 0;
        const qint64 y = i < right.size() ? right.at(i) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
