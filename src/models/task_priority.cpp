/*
 * Holds one table of the priorities with their wire text, label and colour, and answers lookups
 * from it. Reading goes from a JSON value to its text form to a matching row; the other lookups go
 * from the enum to its row through info().
 */
#include "models/task_priority.h"

#include "models/enum_lookup.h"
#include "utils/colors/palette.h"
#include "utils/json/json_value.h"

namespace TaskPriorities {

const QList<TaskPriorityInfo> &all()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const QList<TaskPriorityInfo> table{
        {TaskPriority::high, QStringLiteral("high"), QStringLiteral("高优先级"), palette::priorityHigh.argb},
        {TaskPriority::medium, QStringLiteral("medium"), QStringLiteral("中优先级"), palette::priorityMedium.argb},
        {TaskPriority::low, QStringLiteral("low"), QStringLiteral("低优先级"), palette::priorityLow.argb},
    };
    return table;
}

TaskPriority fromValue(const QJsonValue &value)
{
    const TaskPriorityInfo *found = enum_lookup::byWire(all(), jsonTextForm(value));
    // No matching row gives a null pointer, which becomes medium; "HIGH" does so too, as case
    // counts.
    return found ? found->value : TaskPriority::medium;
}

const TaskPriorityInfo &info(TaskPriority priority)
{
    return enum_lookup::byValue(all(), priority);
}
QString wire(TaskPriority priority)
{
    return info(priority).wire;
}
QString label(TaskPriority priority)
{
    return info(priority).label;
}
QRgb color(TaskPriority priority)
{
    return info(priority).color;
}

}  // namespace TaskPriorities
