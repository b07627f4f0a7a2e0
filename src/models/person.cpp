#include "models/person.h"

#include "utils/json/json_value.h"

QString Person::id() const
{
    return jStr((*this)["id"]);
}
QString Person::name() const
{
    return jStr((*this)["name"]);
}
QString Person::title() const
{
    return jStr((*this)["title"]);
}
QString Person::company() const
{
    return jStr((*this)["company"]);
}
bool Person::isActive() const
{
    return jBool((*this)["is_active"], true);
}

QJsonArray Person::contacts() const
{
    const QJsonValue value = (*this)["contacts"];
    return value.isArray() ? value.toArray() : QJsonArray();
}

std::optional<QDateTime> Person::createdAt() const
{
    return jDate((*this)["created_at"]);
}
std::optional<QDateTime> Person::lastContactDate() const
{
    return jDate((*this)["last_contact_date"]);
}
std::optional<QString> Person::introducedBy() const
{
    return jStrOrNull((*this)["introduced_by"]);
}
