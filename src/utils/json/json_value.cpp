/*
 * Reads loosely typed JSON values as the plain types a record needs, and gives a fallback, an
 * empty optional, zero or an empty list where a value does not fit. Most paths meet in
 * jsonTextForm: a reader first takes null or its own native type, then works on the text of what
 * is left, so the string "12.5" and the number 12.5 give the same double. Dates take that text on
 * to parseIsoDateTime. The compiled date pattern is the sole state kept between calls.
 */
#include "utils/json/json_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QVariant>

#include <cmath>

namespace {

QString numberText(const QJsonValue &value)
{
    // Integers parsed from JSON keep all 64 bits; read them without going
    // through a double so large ids and epoch milliseconds stay exact.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return QString::number(variant.toLongLong());
    const double d = value.toDouble();
    constexpr double int64Limit = 9223372036854775808.0;  // 2^63
    // The range is tested before the cast because converting a double outside 64 bits is
    // undefined. The upper bound is strict: 2^63 does not fit, while -2^63 does. So 3.0 gives "3",
    // and 1e20 falls through to the shortest form.
    if (std::isfinite(d) && d == std::floor(d) && d >= -int64Limit && d < int64Limit)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> parseDouble(const QString &text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    // "nan" and "inf" parse, but no amount or score can be one of them.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

bool isNone(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

}  // namespace

QString jsonTextForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return numberText(value);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QString jStr(const QJsonValue &value, const QString &fallback)
{
    return isNone(value) ? fallback : jsonTextForm(value);
}

std::optional<QString> jStrOrNull(const QJsonValue &value)
{
    if (isNone(value))
        return std::nullopt;
    // The string "null" is kept as text: isNone looks at the type, not at the wording.
    QString text = jsonTextForm(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool jBool(const QJsonValue &value, bool fallback)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0.0;
    if (isNone(value))
        return fallback;
    // Strings, lists and maps get here. The match is exact, so "True" or "[1]" gives the fallback.
    const QString text = jsonTextForm(value);
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return fallback;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // Extended ("2024-03-05T08:30:00.123+08:00") and basic ("20240305T083000Z")
    // forms, a blank instead of "T", and fractions of any length (kept to ms).
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?(?: ?([zZ])| ?([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    // Groups 1 to 3 hold the date, 4 to 7 the time down to its fraction, 8 the Z, and 9 to 11 the
    // sign, hours and minutes of an offset.
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    // The pattern checks only digits; QDate turns away days such as 2024-02-30.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;

    int msec = 0;
    // Padding on the right keeps the fraction's scale: "5" becomes 500 ms, not 5. Longer fractions
    // are cut, not rounded, so "9996" gives 999 and never carries into the next second.
    if (m.hasCaptured(7))
        msec = m.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(m.hasCaptured(4) ? m.captured(4).toInt() : 0, m.hasCaptured(5) ? m.captured(5).toInt() : 0,
                     m.hasCaptured(6) ? m.captured(6).toInt() : 0, msec);
    if (!time.isValid())
        return std::nullopt;

    const bool utc = m.hasCaptured(8);
    const bool offset = m.hasCaptured(9);
    if (!utc && !offset) {
        QDateTime local(date, time);
        if (!local.isValid())
            return std::nullopt;
        return local;
    }

    int offsetSeconds = 0;
    if (offset) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.hasCaptured(11) ? m.captured(11).toInt() : 0;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The sign is applied to the finished sum so that it covers the minutes too: "-05:30"
        // gives (5 * 60 + 30) * 60 = 19800, then -19800.
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (m.captured(9) == u"-")
            offsetSeconds = -offsetSeconds;
    }
    if (utc)
        return QDateTime(date, time, Qt::UTC);
    // The written offset is kept: the instant is the same, and date() is the
    // calendar day as written, not the UTC one.
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

std::optional<QDateTime> jDate(const QJsonValue &value)
{
    if (isNone(value))
        return std::nullopt;
    // Numbers take this path as well: 20240305 reads as 5 March 2024 in the basic form, while
    // epoch milliseconds, with 13 digits, do not match and give none.
    return parseIsoDateTime(jsonTextForm(value));
}

double jDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    // Null needs no test of its own: its text "null" does not parse and ends as 0.0, as do the
    // texts of bools, lists and maps.
    return parseDouble(jsonTextForm(value)).value_or(0.0);
}

std::optional<double> jDoubleOrNull(const QJsonValue &value)
{
    if (isNone(value))
        return std::nullopt;
    if (value.isDouble())
        return value.toDouble();
    return parseDouble(jsonTextForm(value));
}

QStringList jStrList(const QJsonValue &value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    const QJsonArray items = value.toArray();
    out.reserve(items.size());
    for (const QJsonValue &item : items) {
        QString text = jsonTextForm(item);
        // Only empty strings are dropped, so positions can shift against the source list: ["a",
        // "", null] gives "a" and "null". A nested list stays as its compact JSON text.
        if (!text.isEmpty())
            out.append(std::move(text));
    }
    return out;
}
