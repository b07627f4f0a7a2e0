#include "models/person_relation.h"

#include "utils/json/json_value.h"

QString PersonRelation::id() const
{
    return jStr((*this)["id"]);
}

std::optional<QString> PersonRelation::personId() const
{
    const QJsonValue id = (*this)["person_id"];
    return id.isNull() ? std::nullopt : std::optional<QString>(jStr(id));
}
QString PersonRelation::relatedPersonId() const
{
    return jStr((*this)["related_person_id"]);
}
QString PersonRelation::relationType() const
{
    return jStr((*this)["relation_type"]);
}
std::optional<QString> PersonRelation::storedRelationType() const
{
    const QJsonValue type = (*this)["relation_type"];
    return type.isNull() ? std::nullopt : std::optional<QString>(jStr(type));
}
QString PersonRelation::relationLabel() const
{
    return jStr((*this)["relation_label"]);
}
std::optional<QString> PersonRelation::importanceText() const
{
    const QJsonValue value = (*this)["importance"];
    return value.isDouble() ? std::optional<QString>(jsonTextForm(value)) : std::nullopt;
}
