/*
 * Derives the days a task has left, its rank in a list and its due texts from its dates, status
 * and priority. taskSortScore builds on taskDaysUntilEnd, and taskOverdueLabel takes the same kind
 * of day count, where a negative number means overdue.
 */
#include "utils/task_due.h"

#include "utils/json_value.h"

namespace {

constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

}  // namespace

std::optional<int> taskDaysUntilEnd(const Task &task, const QDateTime &now)
{
    const std::optional<QDateTime> end = jDate(task["end_date"]);
    if (!end)
        return std::nullopt;
    // Counting from local midnight keeps the result the same all day: an end at 18:00 today gives
    // 0, one at 00:00 tomorrow gives 1.
    const QDateTime today = now.toLocalTime().date().startOfDay();
    // Integer division truncates toward zero, as the day count must.
    return int(today.msecsTo(*end) / kMsPerDay);
}

int taskSortScore(const Task &task, const QDateTime &now)
{
    const TaskStatus status = task.status();
    // Puts closed tasks below open ones without an end date, which score at least 20.
    if (status == TaskStatus::completed || status == TaskStatus::cancelled)
        return -1000;
    int base = 20;
    switch (task.priority()) {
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
    const std::optional<int> days = taskDaysUntilEnd(task, now);
    if (!days)
        return base;
    const int d = *days;
    // d is negative here, so each further day overdue takes one point off: high priority and 3
    // days late is 100 + 2000 - 3 = 2097.
    if (d < 0)
        return base + 2000 + d;
    if (d == 0)
        return base + 1500;
    // Tomorrow adds 1006 and day 7 adds 1000. Even at low priority that is 1020, above the 600 a
    // high priority task due later gets.
    if (d <= 7)
        return base + 1007 - d;
    return base + 500;
}

QString taskDueText(const Task &task)
{
    std::optional<QDateTime> date = jDate(task["end_date"]);
    if (!date)
        date = jDate(task["start_date"]);
    if (!date)
        return QString("");
    QString text = date->toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<QString> endTime = task.endTime();
    if (!task.isAllDay() && endTime && !endTime->isEmpty())
        text += QLatin1Char(' ') + *endTime;
    return text;
}

QString taskOverdueLabel(std::optional<int> daysUntilEnd)
{
    if (!daysUntilEnd || *daysUntilEnd >= 0)
        return QString("");
    return QStringLiteral("逾期 %1 天").arg(-*daysUntilEnd);
}
