#pragma once

#include "models/json_model.h"
#include "models/task_priority.h"
#include "models/task_status.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

// A task's reminder setting as stored.
struct TaskReminder {
    // "time", "before" or what the record says; "" when absent.
    QString type;
    // A text as is, another value as its text form; none when absent or null.
    std::optional<QString> time;
    // The days before, as a whole number; none when absent or unreadable.
    std::optional<int> value;
};

class Task : public JsonModel {
public:
    using JsonModel::JsonModel;
    explicit Task(JsonModel record) : JsonModel(std::move(record)) {}

    QString id() const;
    // The id's text form as a reply is matched by it: "null" for a missing id.
    QString idText() const;
    QString title() const;
    // None when the record has no title (absent or null); an empty one stays "".
    std::optional<QString> storedTitle() const;
    QString description() const;
    TaskStatus status() const;
    TaskPriority priority() const;
    bool isAllDay() const;
    bool isRecurring() const;
    std::optional<QString> endTime() const;
    std::optional<QDateTime> startDate() const;
    std::optional<QDateTime> endDate() const;
    // The dates as written, a value that is not text as its text form; none
    // when absent, null or empty.
    std::optional<QString> startDateText() const;
    std::optional<QString> endDateText() const;
    std::optional<QDateTime> createdAt() const;
    // When the next reminder is due, as written; "" when none.
    QString nextReminderAt() const;
    // The same read as a date-time; none when absent or unreadable.
    std::optional<QDateTime> nextReminder() const;

    // The stored choices lower-cased; "" when absent, null or empty.
    QString statusText() const;
    QString importance() const;
    QString urgency() const;
    QString recurrencePattern() const;
    QString calendarType() const;
    // Whole numbers; none when absent or unreadable.
    std::optional<int> recurrenceInterval() const;
    std::optional<int> lunarMonth() const;
    std::optional<int> lunarDay() const;
    // None when the record holds no reminder object.
    std::optional<TaskReminder> reminder() const;
    // True for a recurring, a lunar or a lunar-dated task, read as the
    // reminder service hands it over (exact values, no normalising).
    bool isAnniversary() const;

    // None when absent, unparsable or not finite.
    std::optional<double> budgetAmount() const;
    std::optional<QString> personId() const;
    // The "person_ids" list's text forms when the record holds a list (blanks
    // kept), else the single "person_id" when there is one.
    QStringList personIds() const;
    // Everyone the task links, as a list of people names them (models/linked_people.h).
    QStringList linkedPersonIds() const;
};
