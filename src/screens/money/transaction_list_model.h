#pragma once

#include "models/transaction.h"
#include "widgets/keyed_list_model.h"

#include <QString>

// One row of the money list: the block above the transactions (period and
// summary, a widget the list carries) or one transaction with its texts.
struct TransactionListRow {
    QString key;
    bool header = false;
    Transaction record;
    QString date;
    QString direction;  // "income", "expense" or "transfer"
    QString directionLabel;
    QString title;
    QString subtitle;  // "" hides the line
    QString amount;

    // What the row shows.
    bool operator==(const TransactionListRow &other) const
    {
        return key == other.key && header == other.header && date == other.date && direction == other.direction
            && title == other.title && subtitle == other.subtitle && amount == other.amount
            && record.toJson() == other.record.toJson();
    }
};

// The money list's rows; the header row takes no clicks or swipes.
class TransactionListModel : public KeyedListModel<TransactionListRow> {
public:
    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
};
