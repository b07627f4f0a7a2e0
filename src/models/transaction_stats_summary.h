#pragma once

#include "models/json_model.h"

#include <QJsonValue>
#include <QtGlobal>

#include <optional>

// The income, expense and balance the server sums over a period.
class TransactionStatsSummary : public JsonModel {
public:
    using JsonModel::JsonModel;

    // None unless the reply is an object.
    static std::optional<TransactionStatsSummary> fromReply(const QJsonValue &reply);

    // In cents (centsOf): a number as is, a text parsed, anything else 0;
    // none for a figure whose cents do not fit.
    std::optional<qint64> incomeCents() const;
    std::optional<qint64> expenseCents() const;
    std::optional<qint64> balanceCents() const;
    // Whether the income is written as a number, as a reply that states its
    // figures writes it.
    bool statesIncome() const;
};
