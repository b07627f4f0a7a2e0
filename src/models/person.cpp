#include "models/person.h"

#include "utils/json/json_value.h"

QString Person::id() const
{
    return jStr((*this)["id"]);
}
std::optional<QString> Person::storedId() const
{
    const QJsonValue id = (*this)["id"];
    return id.isNull() ? std::nullopt : std::optional<QString>(jStr(id));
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

QString Person::phone() const
{
    return jStr((*this)["phone"]);
}
QString Person::email() const
{
    return jStr((*this)["email"]);
}
QString Person::wechat() const
{
    return jStr((*this)["wechat"]);
}
QString Person::address() const
{
    return jStr((*this)["address"]);
}
QString Person::myRelationType() const
{
    return jStr((*this)["my_relation_type"]);
}
double Person::relationCount() const
{
    return jDouble((*this)["relation_count"]);
}
std::optional<QString> Person::valueScore() const
{
    const QJsonValue score = (*this)["value_score"];
    return score.isNull() ? std::nullopt : std::optional<QString>(jStr(score));
}
