#pragma once

#include "models/json_model.h"

#include <optional>

class TransactionCategory : public JsonModel {
public:
    using JsonModel::JsonModel;

    QString id() const;
    QString name() const;
    // True unless the record says otherwise.
    bool isActive() const;
    // None for a top-level category.
    std::optional<QString> parentId() const;
    // The stored text as is ("" when absent), not read as a TransactionDirection.
    QString direction() const;
    std::optional<QString> color() const;
};
