/*
 * Reads typed values out of the JSON fields that JsonModel holds; getters convert on each call, so
 * no cached copy can go stale after set() or remove().
 */
#include "models/user.h"

#include "utils/json/json_value.h"

std::optional<QString> User::id() const
{
    return jStrOrNull(value("id"));
}
QString User::username() const
{
    return jStr(value("username"));
}
std::optional<QString> User::name() const
{
    return jStrOrNull(value("name"));
}
QString User::phone() const
{
    return jStr(value("phone"));
}
QString User::avatar() const
{
    return jStr(value("avatar"));
}
QString User::nickname() const
{
    return jStr(value("nickname"));
}
QString User::bio() const
{
    return jStr(value("bio"));
}

void User::takeAvatarOf(const User &fetched)
{
    for (const QString &key : {QStringLiteral("avatar"), QStringLiteral("nickname")}) {
        // Presence decides, not content: a field that is there but empty is still copied.
        if (fetched.contains(key))
            set(key, fetched.value(key));
        else
            remove(key);
    }
}
