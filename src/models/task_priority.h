#pragma once

#include <QJsonValue>
#include <QList>
#include <QRgb>
#include <QString>

enum class TaskPriority { high, medium, low };

struct TaskPriorityInfo {
    TaskPriority value;
    QString wire;
    QString label;
    QRgb color;
};

namespace TaskPriorities {
// Every value, in declaration order.
const QList<TaskPriorityInfo> &all();
// The value whose wire text equals the value's text form exactly; medium otherwise.
TaskPriority fromValue(const QJsonValue &value);
const TaskPriorityInfo &info(TaskPriority priority);
QString wire(TaskPriority priority);
QString label(TaskPriority priority);
QRgb color(TaskPriority priority);
}  // namespace TaskPriorities
