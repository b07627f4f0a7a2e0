/*
 * Answers a view's queries about task rows with the title or the task id, and with an empty
 * QVariant for other roles or bad indexes.
 */
#include "widgets/task_list_model.h"

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TaskListRow &row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        // The full title, as elided titles need it.
        return row.card.title;
    case TaskIdRole:
        return row.task.id();
    default:
        return {};
    }
}
