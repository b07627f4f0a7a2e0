/*
 * Prepares stored record values for comparing, editing and display. Both normalizeEnumFields
 * overloads walk the one key list from enumFieldKeys(), so a key added there reaches both. The two
 * text readers share jsonTextForm and differ in lower-casing and in how they treat lists.
 */
#include "models/record_text.h"

#include "utils/json/json_value.h"

#include <QJsonArray>
#include <QStringList>

#include <array>

std::span<const QLatin1StringView> enumFieldKeys()
{
    static constexpr std::array<QLatin1StringView, 8> keys{
        QLatin1StringView("status"),     QLatin1StringView("priority"),
        QLatin1StringView("importance"), QLatin1StringView("direction"),
        QLatin1StringView("type"),       QLatin1StringView("category"),
        QLatin1StringView("period"),     QLatin1StringView("recurrence_pattern"),
    };
    return keys;
}

QJsonObject normalizeEnumFields(const QJsonObject &record)
{
    // Qt shares the data at this point; the first insert below detaches the copy, so the caller's
    // record is never changed.
    QJsonObject out = record;
    for (const QLatin1StringView key : enumFieldKeys()) {
        const auto it = out.constFind(key);
        if (it == out.constEnd() || !it->isString())
            continue;
        const QString text = it->toString();
        // Most values come lower-cased already: leave those rows shared.
        QString lowered = text.toLower();
        if (lowered != text)
            out.insert(key, std::move(lowered));
    }
    return out;
}

void normalizeEnumFields(JsonModel &record)
{
    for (const QLatin1StringView key : enumFieldKeys()) {
        // The keys are literals, so each is its own C string.
        const QJsonValue value = record.value(key.data());
        if (!value.isString())
            continue;
        // The text is compared before it is set, so "HIGH" is written back as "high" while "high"
        // causes no write.
        const QString text = value.toString();
        QString lowered = text.toLower();
        if (lowered != text)
            record.set(QString(key), lowered);
    }
}

QString enumToValue(const QJsonValue &value, const QString &fallback)
{
    if (value.isNull() || value.isUndefined())
        return fallback;
    const QString text = jsonTextForm(value).toLower();
    // The fallback is returned as given, without lower-casing.
    return text.isEmpty() ? fallback : text;
}

QString fieldAsString(const QJsonValue &value, const QString &fallback)
{
    if (value.isNull() || value.isUndefined())
        return fallback;
    if (value.isArray()) {
        QStringList kept;
        for (const QJsonValue &item : value.toArray()) {
            QString text = jsonTextForm(item);
            // Blank items are dropped, but kept ones are not trimmed: "a", " ", "b" gives "a, b".
            // A list with nothing left counts as empty and gives the fallback.
            if (!text.trimmed().isEmpty())
                kept.append(std::move(text));
        }
        return kept.isEmpty() ? fallback : kept.join(QStringLiteral(", "));
    }
    const QString text = jsonTextForm(value);
    // Unlike a list item, a single value is tested for emptiness without trimming.
    return text.isEmpty() ? fallback : text;
}

QString zhDateHeader(const QDate &date)
{
    static const std::array<QString, 7> weekdays{
        QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"), QStringLiteral("周四"),
        QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周日"),
    };
    // This must come before the weekday lookup: an invalid date has dayOfWeek() 0, which would
    // index -1.
    if (!date.isValid())
        return QString();
    // By hand: the year stays unpadded, which a "yyyy" pattern would not keep.
    return QStringLiteral("%1-%2-%3 %4")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(weekdays[date.dayOfWeek() - 1]);
}

QString zhDateHeader(const QDateTime &dateTime)
{
    return zhDateHeader(dateTime.date());
}
