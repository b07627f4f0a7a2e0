/*
 * Turns the status and priority tables into plain values for display: two constants filled at
 * program start, and lookups that first read a JSON value as an enum and then take its label or
 * colour.
 */
#include "models/task_meta.h"

#include "models/task_priority.h"
#include "models/task_status.h"

namespace {

QStringList statusOrder()
{
    QStringList order;
    for (const TaskStatusInfo &info : TaskStatuses::all())
        order.append(info.wire);
    return order;
}

QList<QPair<QString, QString>> statusLabels()
{
    QList<QPair<QString, QString>> labels;
    for (const TaskStatusInfo &info : TaskStatuses::all())
        labels.append({info.wire, info.label});
    return labels;
}

}  // namespace

// The table behind all() is built on its first call, so it exists when these initialisers run.
// Another file's static initialiser must not read these constants, as order between files is not
// fixed.
const QStringList kTaskStatusOrder = statusOrder();
const QList<QPair<QString, QString>> kTaskStatusLabels = statusLabels();

QString taskStatusLabel(const QJsonValue &status)
{
    return TaskStatuses::label(TaskStatuses::fromValue(status));
}

QRgb taskStatusColor(const QJsonValue &status)
{
    return TaskStatuses::color(TaskStatuses::fromValue(status));
}

QRgb taskPriorityColor(const QJsonValue &priority)
{
    return TaskPriorities::color(TaskPriorities::fromValue(priority));
}
