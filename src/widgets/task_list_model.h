#pragma once

#include "models/task.h"
#include "widgets/keyed_list_model.h"
#include "widgets/task_card_painter.h"

// One shown task: its key in the list, the record, and what its card shows.
struct TaskListRow {
    QString key;
    Task task;
    TaskCardData card;

    bool operator==(const TaskListRow &other) const
    {
        return key == other.key && card == other.card && task.toJson() == other.task.toJson();
    }
};

// The shown tasks, in order, for a list view painted by TaskCardDelegate.
class TaskListModel : public KeyedListModel<TaskListRow> {
public:
    enum Role { TaskIdRole = Qt::UserRole + 1 };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
