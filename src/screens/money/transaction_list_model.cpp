/*
 * Gives views a transaction's title for display and accessibility and makes such rows enabled but
 * not selectable; the header row and indexes past the end get no data and no flags.
 */
#include "screens/money/transaction_list_model.h"

QVariant TransactionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TransactionListRow &row = rowAt(index.row());
    if (row.header)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.title;
    return {};
}

Qt::ItemFlags TransactionListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= rowCount() || rowAt(index.row()).header)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled;
}
