/*
 * Gives typed reads over a task's JSON record. Nothing is cached, so each call reads the record as
 * it stands. Several keys have two readers, one for the parsed value and one for the stored text,
 * and the choice between them decides whether unreadable input is still visible to the caller. The
 * helpers above the class methods turn loosely typed values into optional numbers and texts.
 */
#include "models/task.h"

#include "models/linked_people.h"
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
    // Going through the text form accepts both 3 and "3". Text such as "2.5" or a number beyond
    // the int range fails to parse and gives none, not 0.
    const int n = jsonTextForm(value).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<QString> textOrNone(const QJsonValue &value)
{
    // An empty text is returned as it is; none is kept for null and absent values.
    if (value.isString())
        return value.toString();
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return jsonTextForm(value);
}

}  // namespace

QString Task::id() const
{
    return jStr(value("id"));
}
QString Task::idText() const
{
    // Uses the text form, so an id stored as a number also has a text.
    return jsonTextForm(value("id"));
}
QString Task::title() const
{
    return jStr(value("title"));
}
std::optional<QString> Task::storedTitle() const
{
    const QJsonValue title = value("title");
    // Lets a caller tell a null title from an empty one.
    return title.isNull() ? std::nullopt : std::optional<QString>(jStr(title));
}
QString Task::description() const
{
    return jStr(value("description"));
}
TaskStatus Task::status() const
{
    return TaskStatuses::fromValue(value("status"));
}
TaskPriority Task::priority() const
{
    return TaskPriorities::fromValue(value("priority"));
}
bool Task::isAllDay() const
{
    return jBool(value("is_all_day"));
}
bool Task::isRecurring() const
{
    return jBool(value("is_recurring"));
}
std::optional<QString> Task::endTime() const
{
    return jStrOrNull(value("end_time"));
}
std::optional<QDateTime> Task::startDate() const
{
    return jDate(value("start_date"));
}
std::optional<QDateTime> Task::endDate() const
{
    return jDate(value("end_date"));
}
std::optional<QString> Task::startDateText() const
{
    return jStrOrNull(value("start_date"));
}
std::optional<QString> Task::endDateText() const
{
    return jStrOrNull(value("end_date"));
}
std::optional<QDateTime> Task::createdAt() const
{
    return jDate(value("created_at"));
}
QString Task::nextReminderAt() const
{
    return jStr(value("next_reminder_at"));
}
std::optional<QDateTime> Task::nextReminder() const
{
    return jDate(value("next_reminder_at"));
}

QString Task::statusText() const
{
    // Keeps the stored word, lower-cased, even when it is not one of the known statuses; null and
    // empty both give "".
    return enumToValue(value("status"), QString());
}
QString Task::importance() const
{
    return enumToValue(value("importance"), QString());
}
QString Task::urgency() const
{
    return enumToValue(value("urgency"), QString());
}
QString Task::recurrencePattern() const
{
    return enumToValue(value("recurrence_pattern"), QString());
}
QString Task::calendarType() const
{
    return enumToValue(value("calendar_type"), QString());
}
std::optional<int> Task::recurrenceInterval() const
{
    // No range is checked here: 0 and negative numbers pass through.
    return intOf(value("recurrence_interval"));
}
std::optional<int> Task::lunarMonth() const
{
    return intOf(value("lunar_month"));
}
std::optional<int> Task::lunarDay() const
{
    return intOf(value("lunar_day"));
}

std::optional<TaskReminder> Task::reminder() const
{
    const QJsonValue stored = value("reminder");
    // Any object counts as a reminder, even an empty one, which then has no time and no value.
    if (!stored.isObject())
        return std::nullopt;
    const QJsonObject reminder = stored.toObject();
    // The members are filled by position, so the order type, time, value must match TaskReminder.
    // A "value" of "15" is read as the number 15.
    return TaskReminder{jStr(reminder.value(QLatin1String("type"))), textOrNone(reminder.value(QLatin1String("time"))),
                        intOf(reminder.value(QLatin1String("value")))};
}

bool Task::isAnniversary() const
{
    const QJsonValue recurring = value("is_recurring");
    // One sign is enough. The recurring flag must be a real JSON true, the calendar type is
    // compared as stored, and a lunar month counts when it is not null, whatever it holds.
    return (recurring.isBool() && recurring.toBool()) || value("calendar_type") == QJsonValue(QStringLiteral("lunar"))
        || !value("lunar_month").isNull();
}

std::optional<double> Task::budgetAmount() const
{
    const std::optional<double> amount = jDoubleOrNull(value("budget_amount"));
    // Infinity and NaN give none, so callers can calculate with the result. A budget of 0 is kept
    // and differs from having no budget.
    return amount && std::isfinite(*amount) ? amount : std::nullopt;
}
std::optional<QString> Task::personId() const
{
    return jStrOrNull(value("person_id"));
}
QStringList Task::personIds() const
{
    const QJsonValue ids = value("person_ids");
    QStringList out;
    // A list wins even when it is empty: with person_ids [] the single person_id is not consulted.
    // Order and duplicates are kept.
    if (ids.isArray()) {
        for (const QJsonValue &id : ids.toArray())
            out.append(jsonTextForm(id));
    } else if (const std::optional<QString> single = personId()) {
        out.append(*single);
    }
    return out;
}
QStringList Task::linkedPersonIds() const
{
    // The leading :: is needed: without it the name would find this member, which takes no
    // argument.
    return ::linkedPersonIds(*this);
}
