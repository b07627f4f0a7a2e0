#pragma once

#include "models/task.h"
#include "models/task_list_index.h"
#include "screens/tasks/task_card_painter.h"
#include "widgets/keyed_list_model.h"

#include <QColor>

#include <optional>

// One shown task: the facts the index read of it, which hold its record. The
// facts are shared with the index, so a row costs one reference; the index
// reads them again only when the record, the day or the people's names
// change, so rows with the same facts look the same.
struct TaskListRow {
    TaskListIndex::FactsPtr facts;
    qsizetype place = 0;  // in the store's list
    // Read from the facts when the row is made: a layout asks it of every row,
    // and the rows lie side by side where the facts do not.
    TaskCardShape shape;

    // Its key in the list: the task's id, or its place for a task without one.
    // Worked out when asked, so that a list of thousands copies no key to be made.
    QString key() const { return facts && !facts->id.isEmpty() ? facts->id : QStringLiteral("#%1").arg(place); }
    Task task() const { return facts ? Task(facts->record) : Task(); }
    // As the keys compare, without them made: the same facts hold the same id,
    // and a task without one is keyed by its place.
    bool operator==(const TaskListRow &other) const
    {
        if (facts != other.facts)
            return false;
        return (facts && !facts->id.isEmpty()) || place == other.place;
    }
};
// Moved as bytes: a row that leaves or joins a long list shifts the others at once.
Q_DECLARE_TYPEINFO(TaskListRow, Q_RELOCATABLE_TYPE);

// The shown tasks, in order, for a list view painted by TaskCardDelegate.
class TaskListModel : public KeyedListModel<TaskListRow> {
public:
    enum Role { TaskIdRole = Qt::UserRole + 1 };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // What the card of a row shows; worked out when asked, it costs a few references.
    TaskCardData cardAt(int row) const;
    // What its height depends on, cheaper than the card: a layout asks it of every row.
    TaskCardShape shapeAt(int row) const;
    static TaskCardData cardOf(const TaskListIndex::Facts &facts);
    // As cardOf() and TaskCardData::shape() would give.
    static TaskCardShape shapeOf(const TaskListIndex::Facts &facts);
    // Red when overdue, amber when due today, none otherwise.
    static std::optional<QColor> dueColor(std::optional<int> daysUntilEnd);
};
