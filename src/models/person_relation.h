#pragma once

#include "models/json_model.h"

#include <optional>

// A relation between two people.
class PersonRelation : public JsonModel {
public:
    using JsonModel::JsonModel;

    // A relation of a person not saved yet: it starts from no one and has no
    // weight until the person is saved.
    static PersonRelation pending(const QString &id, const QString &relatedPersonId, const QString &relationType,
                                  const QString &relationLabel);

    QString id() const;
    // The person the relation starts from; none when absent or null.
    std::optional<QString> personId() const;
    QString relatedPersonId() const;
    // The edge kind ("friend", "colleague", ...); "" when absent.
    QString relationType() const;
    // None when the record has no edge kind (absent or null); an empty one stays "".
    std::optional<QString> storedRelationType() const;
    // The user's own words for the relation; "" when absent.
    QString relationLabel() const;
    // The weight's text form ("3", "2.5") when the record holds a number, else none.
    std::optional<QString> importanceText() const;
};
