#pragma once

#include "models/json_model.h"
#include "models/transaction_direction.h"
#include "models/transaction_type.h"

#include <QDateTime>

#include <optional>

class Transaction : public JsonModel {
public:
    using JsonModel::JsonModel;

    QString id() const;
    QString description() const;
    // True unless the record says otherwise.
    bool isActive() const;
    std::optional<QDateTime> date() const;
    TransactionDirection direction() const;
    TransactionType type() const;
    std::optional<QString> accountId() const;
    // The receiving account of a transfer.
    std::optional<QString> targetAccountId() const;
};
