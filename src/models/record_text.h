#pragma once

#include "models/json_model.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <span>

// A copy of the record in which the non-empty text values of the enum-like keys
// (status, priority, importance, direction, type, category, period,
// recurrence_pattern) are lower-cased. Other values stay as they are.
QJsonObject normalizeEnumFields(const QJsonObject &record);
// The same in place.
void normalizeEnumFields(JsonModel &record);
// Those keys.
std::span<const QLatin1StringView> enumFieldKeys();

// The lower-cased text form of a stored choice; the fallback for null or an
// empty text.
QString enumToValue(const QJsonValue &value, const QString &fallback);

// A field as editable text: a list gives its non-blank items joined by ", ";
// the fallback for null and for an empty result.
QString fieldAsString(const QJsonValue &value, const QString &fallback);

// "2025-01-05 周日": the date with its Chinese weekday.
QString zhDateHeader(const QDate &date);
QString zhDateHeader(const QDateTime &dateTime);
