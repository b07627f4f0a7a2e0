#include "models/task.h"

#include "models/record_text.h"
#include "utils/json/json_value.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// The text form of a value read as a whole number.
std::optional<int> intOf(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    bool ok = false;
    const int n = jsonTextForm(value).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<QString> textOrNone(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return jsonTextForm(value);
}

}  // namespace

QString Task::id() const
{
    return jStr((*this)["id"]);
}
QString Task::idText() const
{
    return jsonTextForm((*this)["id"]);
}
QString Task::title() const
{
    return jStr((*this)["title"]);
}
std::optional<QString> Task::storedTitle() const
{
    const QJsonValue title = (*this)["title"];
    return title.isNull() ? std::nullopt : std::optional<QString>(jStr(title));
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
std::optional<QDateTime> Task::startDate() const
{
    return jDate((*this)["start_date"]);
}
std::optional<QDateTime> Task::endDate() const
{
    return jDate((*this)["end_date"]);
}
std::optional<QDateTime> Task::createdAt() const
{
    return jDate((*this)["created_at"]);
}
QString Task::nextReminderAt() const
{
    return jStr((*this)["next_reminder_at"]);
}
std::optional<QDateTime> Task::nextReminder() const
{
    return jDate((*this)["next_reminder_at"]);
}

QString Task::statusText() const
{
    return enumToValue((*this)["status"], QString());
}
QString Task::importance() const
{
    return enumToValue((*this)["importance"], QString());
}
QString Task::urgency() const
{
    return enumToValue((*this)["urgency"], QString());
}
QString Task::recurrencePattern() const
{
    return enumToValue((*this)["recurrence_pattern"], QString());
}
QString Task::calendarType() const
{
    return enumToValue((*this)["calendar_type"], QString());
}
std::optional<int> Task::recurrenceInterval() const
{
    return intOf((*this)["recurrence_interval"]);
}
std::optional<int> Task::lunarMonth() const
{
    return intOf((*this)["lunar_month"]);
}
std::optional<int> Task::lunarDay() const
{
    return intOf((*this)["lunar_day"]);
}

std::optional<TaskReminder> Task::reminder() const
{
    const QJsonValue value = (*this)["reminder"];
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject reminder = value.toObject();
    return TaskReminder{jStr(reminder.value(QLatin1String("type"))), textOrNone(reminder.value(QLatin1String("time"))),
                        intOf(reminder.value(QLatin1String("value")))};
}

bool Task::isAnniversary() const
{
    const QJsonValue recurring = (*this)["is_recurring"];
    return (recurring.isBool() && recurring.toBool()) || (*this)["calendar_type"] == QJsonValue(QStringLiteral("lunar"))
        || !(*this)["lunar_month"].isNull();
}

std::optional<double> Task::budgetAmount() const
{
    const std::optional<double> amount = jDoubleOrNull((*this)["budget_amount"]);
    return amount && std::isfinite(*amount) ? amount : std::nullopt;
}
std::optional<QString> Task::personId() const
{
    return jStrOrNull((*this)["person_id"]);
}
QStringList Task::personIds() const
{
    const QJsonValue ids = (*this)["person_ids"];
    QStringList out;
    if (ids.isArray()) {
        for (const QJsonValue &id : ids.toArray())
            out.append(jsonTextForm(id));
    } else if (const std::optional<QString> single = personId()) {
        out.append(*single);
    }
    return out;
}

QString solarDateOf(const QJsonObject &conversion)
{
    return jStr(conversion.value(QLatin1String("solar_date")));
}
