/*
 * Answers a task list view from the facts that each row shares with the index. data() gives text
 * by role, while cardAt() and shapeAt() hand over typed values by row number, without a QVariant
 * between. A row outside the list gives a default value in each of them.
 */
#include "screens/tasks/task_list_model.h"

#include "utils/colors/palette.h"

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
        return row.facts ? row.facts->title() : QString();
    case TaskIdRole:
        return row.facts ? row.facts->id : QString();
    default:
        return {};
    }
}

TaskCardData TaskListModel::cardAt(int row) const
{
    // A row without facts gives an empty card too, as cardOf() needs facts to read.
    if (row < 0 || row >= rowCount() || !rowAt(row).facts)
        return {};
    return cardOf(*rowAt(row).facts);
}

TaskCardShape TaskListModel::shapeAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return rowAt(row).shape;
}

TaskCardShape TaskListModel::shapeOf(const TaskListIndex::Facts &f)
{
    // Read without the texts: a layout asks it of every row.
    return {f.recurring, f.dueLine(), f.peopleLine, !f.overdueLabel.isEmpty() && f.status != TaskStatus::completed};
}

TaskCardData TaskListModel::cardOf(const TaskListIndex::Facts &facts)
{
    TaskCardData data;
    data.title = facts.title();
    data.recurring = facts.recurring;
    data.completed = facts.status == TaskStatus::completed;
    data.priorityColor = QColor::fromRgba(facts.priorityColor);
    data.dueText = facts.dueText();
    // The colour follows from the days alone, so a completed task past its end gets the same one.
    data.dueColor = dueColor(facts.daysUntilEnd);
    data.overdueLabel = facts.overdueLabel;
    data.personNames = facts.personNames();
    return data;
}

// Counted in whole days: -1 gives the error colour, 0 amber, and 1 nothing, as does a task without
// a count.
std::optional<QColor> TaskListModel::dueColor(std::optional<int> daysUntilEnd)
{
    if (!daysUntilEnd)
        return std::nullopt;
    if (*daysUntilEnd < 0)
        return palette::error.color();
    if (*daysUntilEnd == 0)
        return palette::amber.color();
    return std::nullopt;
}
