#include "models/user.h"

#include "utils/json/json_value.h"

std::optional<QString> User::id() const
{
    return jStrOrNull((*this)["id"]);
}
QString User::username() const
{
    return jStr((*this)["username"]);
}
std::optional<QString> User::name() const
{
    return jStrOrNull((*this)["name"]);
}
QString User::phone() const
{
    return jStr((*this)["phone"]);
}
QString User::avatar() const
{
    return jStr((*this)["avatar"]);
}
QString User::nickname() const
{
    return jStr((*this)["nickname"]);
}
QString User::bio() const
{
    return jStr((*this)["bio"]);
}
