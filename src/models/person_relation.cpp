/*
 * Reads a relation's fields straight from its JSON record, and builds such a record for a person
 * who is not saved yet. The getters keep no state of their own, so a pending relation and one from
 * the server are read by the same code.
 */
#include "models/person_relation.h"

#include "utils/json/json_value.h"

PersonRelation PersonRelation::pending(const QString &id, const QString &relatedPersonId, const QString &relationType,
                                       const QString &relationLabel)
{
    QJsonObject pending;
    pending.insert("id", id);
    // Null makes personId() give none, which tells a pending relation from one whose start is
    // known.
    pending.insert("person_id", QJsonValue::Null);
    pending.insert("related_person_id", relatedPersonId);
    pending.insert("relation_type", relationType);
    pending.insert("relation_label", relationLabel);
    pending.insert("importance", QJsonValue::Null);
    return PersonRelation(pending);
}

QString PersonRelation::id() const
{
    return jStr(value("id"));
}

std::optional<QString> PersonRelation::personId() const
{
    const QJsonValue id = value("person_id");
    return id.isNull() ? std::nullopt : std::optional<QString>(jStr(id));
}
QString PersonRelation::relatedPersonId() const
{
    return jStr(value("related_person_id"));
}
QString PersonRelation::relationType() const
{
    return jStr(value("relation_type"));
}
std::optional<QString> PersonRelation::storedRelationType() const
{
    // Keeps "no kind" apart from an empty kind, which relationType() does not promise.
    const QJsonValue type = value("relation_type");
    return type.isNull() ? std::nullopt : std::optional<QString>(jStr(type));
}
QString PersonRelation::relationLabel() const
{
    return jStr(value("relation_label"));
}
std::optional<QString> PersonRelation::importanceText() const
{
    const QJsonValue stored = value("importance");
    // The stored JSON type decides: the number 3 has a text form here, the text "3" gives none.
    return stored.isDouble() ? std::optional<QString>(jsonTextForm(stored)) : std::nullopt;
}
