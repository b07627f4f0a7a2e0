#pragma once

#include "models/json_model.h"

#include <optional>

// One device signed in to the account, as the server lists it.
class Device : public JsonModel {
public:
    using JsonModel::JsonModel;

    // "" when absent.
    QString id() const;
    // None when absent or null; any other value as its text form.
    std::optional<QString> ownId() const;
    QString name() const;
    // "Unknown" when absent or null.
    QString type() const;
    // As written; "" when absent.
    QString lastLoginAt() const;
    QString createdAt() const;
};
