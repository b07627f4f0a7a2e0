/*
 * Reads one signed-in device's fields by key, leaving both times as unparsed text. ownId() differs
 * from id() in telling a missing id from an empty one.
 */
#include "models/device.h"

#include "utils/json/json_value.h"

QString Device::id() const
{
    return jStr(value("id"));
}
std::optional<QString> Device::ownId() const
{
    const QJsonValue id = value("id");
    // Tested before jStr, which would turn a null into an empty text.
    return id.isNull() ? std::nullopt : std::optional<QString>(jStr(id));
}
QString Device::name() const
{
    return jStr(value("device_name"));
}
QString Device::type() const
{
    return jStr(value("device_type"), QStringLiteral("Unknown"));
}
QString Device::lastLoginAt() const
{
    return jStr(value("last_login_at"));
}
QString Device::createdAt() const
{
    return jStr(value("created_at"));
}
