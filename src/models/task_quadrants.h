#pragma once

#include "models/json_model.h"
#include "models/task.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The server's quadrant view as the Today page holds it: under each quadrant
// key its tasks, as a list or as an object whose "tasks" is the list. The
// page patches it in place when a task is ticked.
class TaskQuadrants : public JsonModel {
public:
    using JsonModel::JsonModel;

    // The reply's "quadrants" (absent or null: no quadrants), the records of
    // a list entry with their enum fields lower-cased. None for a reply that
    // is not an object or whose "quadrants" is there and is not an object.
    static std::optional<TaskQuadrants> fromReply(const QJsonValue &reply);

    // Fresh copies of the tasks under `key`, in the reply's order; an element
    // that is not a map gives an empty task. A missing key, or an entry of
    // another form, gives none.
    QList<Task> tasksOf(const QString &key) const;
    // Whether the first task with this id text, in key order, is completed;
    // false when no task has it.
    bool isCompleted(const QString &id) const;
    // Writes `status` into every task with this id text, in either entry form.
    void setStatus(const QString &id, const QString &status);
    // Takes the status of `task`, as changed elsewhere, into every task with
    // its id; true when a shown status changed.
    bool follow(const Task &task);
};
