/*
 * Converts the record of a downloaded installer to and from a JSON object. Writing emits four
 * keys, and reading demands the same four, throwing at the first that is missing or of another
 * type, so a caller gets a complete record or an exception.
 */
#include "models/pending_update.h"

#include "utils/json/exceptions.h"

#include <QJsonValue>

#include <cmath>

namespace {

// An absent key reads as undefined and fails the same test as a wrong type; an empty text passes.
QString requiredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString())
        throw FormatError(QStringLiteral("pending update: \"%1\" is not a string").arg(key));
    return value.toString();
}

qint64 requiredInteger(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    const double d = value.toDouble();
    if (!value.isDouble() || !std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.0e15)
        throw FormatError(QStringLiteral("pending update: \"%1\" is not an integer").arg(key));
    return static_cast<qint64>(d);
}

}  // namespace

QJsonObject PendingUpdate::toJson() const
{
    return QJsonObject{
        {QStringLiteral("version"), version},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("installPath"), installPath},
        {QStringLiteral("downloadedAt"), downloadedAt},
    };
}

PendingUpdate PendingUpdate::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        throw FormatError(QStringLiteral("pending update: not a JSON object"));
    const QJsonObject object = json.toObject();
    PendingUpdate record;
    record.version = requiredText(object, QStringLiteral("version"));
    record.platform = requiredText(object, QStringLiteral("platform"));
    record.installPath = requiredText(object, QStringLiteral("installPath"));
    record.downloadedAt = requiredInteger(object, QStringLiteral("downloadedAt"));
    return record;
}
