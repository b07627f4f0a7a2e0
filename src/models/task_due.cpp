/*
 * Turns a task's end date into a signed day count, and that count into a sort score and an overdue
 * label; the due line is built separately from the dates and end time. The overloads taking a Task
 * read its record and pass plain values on, so a caller that has already parsed the dates gets the
 * same results without parsing again.
 */
#include "models/task_due.h"

#include "utils/json/json_value.h"

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

}  // namespace

std::optional<int> taskDaysUntilEnd(const Task &task, const QDateTime &now)
{
    const std::optional<QDateTime> end = jDate(task.value("end_date"));
    if (!end)
        return std::nullopt;
    // The day is taken after the change to local time: 20:00 UTC is already tomorrow at UTC+8.
    return taskDaysUntilEnd(end, now.toLocalTime().date().startOfDay());
}

std::optional<int> taskDaysUntilEnd(const std::optional<QDateTime> &end, const QDateTime &todayStart)
{
    if (!end)
        return std::nullopt;
    // Integer division truncates toward zero, as the day count must.
    return int(todayStart.msecsTo(*end) / kMsPerDay);
}

std::optional<int> taskDaysUntilEnd(std::optional<qint64> endMs, qint64 todayStartMs)
{
    if (!endMs)
        return std::nullopt;
    // As QDateTime::msecsTo() counts between two valid times.
    return int((*endMs - todayStartMs) / kMsPerDay);
}

int taskSortScore(const Task &task, const QDateTime &now)
{
    // Checked before the end date is read, so a finished task costs no date parsing.
    const TaskStatus status = task.status();
    if (status == TaskStatus::completed || status == TaskStatus::cancelled)
        return -1000;
    return taskSortScore(status, task.priority(), taskDaysUntilEnd(task, now));
}

int taskSortScore(TaskStatus status, TaskPriority priority, std::optional<int> daysUntilEnd)
{
    if (status == TaskStatus::completed || status == TaskStatus::cancelled)
        return -1000;
    int base = 20;
    switch (priority) {
    case TaskPriority::high:
        base = 100;
        break;
    case TaskPriority::medium:
        base = 50;
        break;
    case TaskPriority::low:
        base = 20;
        break;
    }
    if (!daysUntilEnd)
        return base;
    const int d = *daysUntilEnd;
    // Nearness mostly outweighs priority: low and one day overdue gives 20 + 2000 - 1 = 2019, high
    // and due today 1600. Each further day overdue takes a point off.
    if (d < 0)
        return base + 2000 + d;
    if (d == 0)
        return base + 1500;
    // From base + 1006 for tomorrow down to base + 1000 at seven days.
    if (d <= 7)
        return base + 1007 - d;
    return base + 500;
}

QString taskDueText(const Task &task)
{
    return taskDueText(task, jDate(task.value("end_date")));
}

QString taskDueText(const Task &task, const std::optional<QDateTime> &end)
{
    std::optional<QDateTime> date = end;
    if (!date)
        date = jDate(task.value("start_date"));
    if (!date)
        return QString("");
    return taskDueText(task, taskDueDay(*date));
}

QString taskDueText(const Task &task, const QString &day)
{
    if (day.isEmpty())
        return QString("");
    QString text = day;
    if (task.isAllDay())
        return text;
    // Also added when the day came from the start date.
    const std::optional<QString> endTime = task.endTime();
    if (endTime && !endTime->isEmpty())
        text += QLatin1Char(' ') + *endTime;
    return text;
}

QString taskDueDay(const QDateTime &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString taskOverdueLabel(std::optional<int> daysUntilEnd)
{
    // Zero covers ends less than 24 hours before today's midnight, so they get no label.
    if (!daysUntilEnd || *daysUntilEnd >= 0)
        return QString("");
    return QStringLiteral("逾期 %1 天").arg(-*daysUntilEnd);
}
