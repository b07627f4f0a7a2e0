#pragma once

#include <QJsonValue>
#include <QList>
#include <QRgb>
#include <QString>

enum class TaskStatus { pending, inProgress, completed, cancelled };

struct TaskStatusInfo {
    TaskStatus value;
    QString wire;
    QString label;
    QRgb color;
};

namespace TaskStatuses {
// Every value, in declaration order.
const QList<TaskStatusInfo> &all();
// The value whose wire text equals the value's text form exactly; pending otherwise.
TaskStatus fromValue(const QJsonValue &value);
const TaskStatusInfo &info(TaskStatus status);
QString wire(TaskStatus status);
QString label(TaskStatus status);
QRgb color(TaskStatus status);
}  // namespace TaskStatuses
