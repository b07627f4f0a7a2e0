#pragma once

#include "models/json_model.h"
#include "models/statement_rows.h"

#include <QJsonArray>
#include <QtGlobal>

#include <optional>

// One account's statement over a period as the server computes it: the
// balances at either end, the period's sums and the bookings.
class AccountStatement : public JsonModel {
public:
    using JsonModel::JsonModel;

    // In cents (centsOf): a number as is, a text parsed, anything else 0;
    // none for a figure whose cents do not fit.
    std::optional<qint64> startBalanceCents() const;
    std::optional<qint64> incomeCents() const;
    std::optional<qint64> expenseCents() const;
    std::optional<qint64> endBalanceCents() const;
    // The bookings in the server's order (statement_rows.h reads them); empty
    // unless the reply holds a list.
    QJsonArray entries() const;
    // The shown rows of the bookings that match `search` (statement::filterEntries),
    // in the server's order.
    QList<StatementRow> rows(const QString &search) const;
};
