#include "models/task.h"

#include "utils/json/json_value.h"

QString Task::id() const
{
    return jStr((*this)["id"]);
}
QString Task::title() const
{
    return jStr((*this)["title"]);
}
QString Task::description() const
{
    return jStr((*this)["description"]);
}
TaskStatus Task::status() const
{
    return TaskStatuses::fromValue((*this)["status"]);
}
TaskPriority Task::priority() const
{
    return TaskPriorities::fromValue((*this)["priority"]);
}
bool Task::isAllDay() const
{
    return jBool((*this)["is_all_day"]);
}
bool Task::isRecurring() const
{
    return jBool((*this)["is_recurring"]);
}
std::optional<QString> Task::endTime() const
{
    return jStrOrNull((*this)["end_time"]);
}
