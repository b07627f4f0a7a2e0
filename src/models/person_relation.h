#pragma once

#include "models/json_model.h"

// A relation between two people; its other fields are read by key.
class PersonRelation : public JsonModel {
public:
    using JsonModel::JsonModel;

    QString id() const;
};
