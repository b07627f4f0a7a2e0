#include "models/device.h"

#include "utils/json/json_value.h"

QString Device::id() const
{
    return jStr((*this)["id"]);
}
std::optional<QString> Device::ownId() const
{
    const QJsonValue id = (*this)["id"];
    return id.isNull() ? std::nullopt : std::optional<QString>(jStr(id));
}
QString Device::name() const
{
    return jStr((*this)["device_name"]);
}
QString Device::type() const
{
    return jStr((*this)["device_type"], QStringLiteral("Unknown"));
}
QString Device::lastLoginAt() const
{
    return jStr((*this)["last_login_at"]);
}
QString Device::createdAt() const
{
    return jStr((*this)["created_at"]);
}
