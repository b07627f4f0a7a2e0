#pragma once

#include "models/json_model.h"
#include "models/task_priority.h"
#include "models/task_status.h"

#include <optional>

class Task : public JsonModel {
public:
    using JsonModel::JsonModel;

    QString id() const;
    QString title() const;
    QString description() const;
    TaskStatus status() const;
    TaskPriority priority() const;
    bool isAllDay() const;
    bool isRecurring() const;
    std::optional<QString> endTime() const;
};
