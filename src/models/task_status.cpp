/*
 * Holds one table of the task statuses with their wire text, label and colour, and answers lookups
 * from it. A JSON value is matched by its text form, and an enum value finds its row through
 * info(). The row order is visible outside, as all() hands out the table itself.
 */
#include "models/task_status.h"

#include "models/enum_lookup.h"
#include "utils/colors/palette.h"
#include "utils/json/json_value.h"

namespace TaskStatuses {

const QList<TaskStatusInfo> &all()
{
    // Built on the first call, so static initialisers in other files may already use it.
    static const QList<TaskStatusInfo> table{
        {TaskStatus::pending, QStringLiteral("pending"), QStringLiteral("待办"), palette::taskPending.argb},
        {TaskStatus::inProgress, QStringLiteral("in_progress"), QStringLiteral("进行中"), palette::taskInProgress.argb},
        {TaskStatus::completed, QStringLiteral("completed"), QStringLiteral("已完成"), palette::taskCompleted.argb},
        {TaskStatus::cancelled, QStringLiteral("cancelled"), QStringLiteral("已取消"), palette::taskCancelled.argb},
    };
    return table;
}

TaskStatus fromValue(const QJsonValue &value)
{
    const TaskStatusInfo *found = enum_lookup::byWire(all(), jsonTextForm(value));
    // Without a matching row the status is pending, so "Completed" with a capital reads as pending
    // and not as completed.
    return found ? found->value : TaskStatus::pending;
}

const TaskStatusInfo &info(TaskStatus status)
{
    return enum_lookup::byValue(all(), status);
}
QString wire(TaskStatus status)
{
    return info(status).wire;
}
QString label(TaskStatus status)
{
    return info(status).label;
}
QRgb color(TaskStatus status)
{
    return info(status).color;
}

}  // namespace TaskStatuses
