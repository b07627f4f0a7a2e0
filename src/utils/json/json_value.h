#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Tolerant readers for record fields. Every reader has a defined result for a
// missing, null or oddly typed value; an absent key (QJsonValue::Undefined)
// reads exactly like null.

// The text form of a value: a string itself, "true"/"false", a number without
// a fraction when it is whole ("3", "12.5"), "null" for null and absent values,
// compact JSON text for lists and maps.
QString jsonTextForm(const QJsonValue &value);

// Null (or absent) gives the fallback, anything else its text form.
QString jStr(const QJsonValue &value, const QString &fallback = QString(""));

// The value, or null for none.
template <typename T>
QJsonValue orNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// An absent value as null, any other as it is.
inline QJsonValue orNull(const QJsonValue &value)
{
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

// Null or an empty text form gives none; blank text stays text.
std::optional<QString> jStrOrNull(const QJsonValue &value);

// A bool as is, a number is true unless 0, the texts "true"/"1" and "false"/"0"
// (exact); anything else gives the fallback.
bool jBool(const QJsonValue &value, bool fallback = false);

// An ISO 8601 date or date-time. With a zone designator that instant, in UTC for
// "Z" and at the written offset otherwise (date() is the day as written); without
// one local time; a date alone is local midnight. None when unreadable.
std::optional<QDateTime> jDate(const QJsonValue &value);

// A number as is, else the text form parsed as a finite floating-point number;
// 0.0 when that fails.
double jDouble(const QJsonValue &value);

// Like jDouble, but none for null and for text that does not parse.
std::optional<double> jDoubleOrNull(const QJsonValue &value);

// A list gives the text forms of its elements in order, empty texts dropped
// (a null element is the text "null"); anything else an empty list.
QStringList jStrList(const QJsonValue &value);

// The ISO 8601 parser behind jDate, for callers holding plain text.
std::optional<QDateTime> parseIsoDateTime(const QString &text);
