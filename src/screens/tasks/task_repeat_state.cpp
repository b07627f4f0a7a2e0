/*
 * Translates between a stored task's fields and the simpler values the form edits. loadRepeat()
 * and loadReminder() fill the state from a task; saveValues() and buildReminder() turn it back
 * into what a save sends. The repeat type decides which of the other values count: an anniversary
 * uses its own dates and reminder values, the other types use the dates passed in and the reminder
 * switch. The static helpers parse and format the form's texts and fall back to a default on bad
 * input.
 */
#include "screens/tasks/task_repeat_state.h"

bool TaskRepeatState::loadRepeat(const Task &task, const QString &endDate)
{
    const QString pattern = task.recurrencePattern();
    const int interval = task.recurrenceInterval().value_or(1);
    const QString calendar = task.calendarType();

    // A yearly task is what the form calls an anniversary. A calendar other than "lunar", or an
    // empty one, counts as solar; only the lunar case returns true, since a solar date needs no
    // conversion.
    if (pattern == QLatin1String("yearly")) {
        repeatType = QStringLiteral("memorial");
        calendarType = calendar == QLatin1String("lunar") ? QStringLiteral("lunar") : QStringLiteral("solar");
        lunarMonth = task.lunarMonth().value_or(8);
        lunarDay = task.lunarDay().value_or(15);
        repeatInterval = 1;
        if (calendarType == QLatin1String("solar")) {
            memorialSolarDate = endDate;
            return false;
        }
        return true;
    }
    if (pattern == QLatin1String("monthly") || pattern == QLatin1String("daily")) {
        repeatType = pattern;
        repeatInterval = interval;
    } else if (pattern == QLatin1String("weekly")) {
        // The form has no weekly type, so a weekly task is shown as 每7日, and a save writes it as
        // daily with interval 7.
        repeatType = QStringLiteral("daily");
        repeatInterval = 7;
    } else {
        repeatType = QStringLiteral("none");
        repeatInterval = 1;
    }
    return false;
}

void TaskRepeatState::loadReminder(const Task &task)
{
    // A task without a reminder leaves the fields as they were, so a fresh state keeps its
    // defaults; nothing is reset here.
    const std::optional<TaskReminder> reminder = task.reminder();
    if (!reminder)
        return;
    if (reminder->type == QLatin1String("time")) {
        reminderEnabled = true;
        reminderTime = reminder->time.value_or(QStringLiteral("09:00"));
    } else if (reminder->type == QLatin1String("before")) {
        memorialRemindDays = reminder->value.value_or(3);
        memorialRemindTime = reminder->time.value_or(QStringLiteral("09:00"));
    }
}

std::optional<TaskReminderSetting> TaskRepeatState::buildReminder(const QString &endDate) const
{
    // Tested before the switch, because an anniversary has a reminder even while reminderEnabled
    // is false.
    if (isMemorial())
        return TaskReminderSetting::before(memorialRemindDays, memorialRemindTime);
    if (!reminderEnabled)
        return std::nullopt;
    return TaskReminderSetting::onDueDay(reminderTime, endDate);
}

TaskRepeatState::SaveValues TaskRepeatState::saveValues(const QString &startDate, const QString &endDate) const
{
    // Fields not set below stay without a value. A lunar anniversary gets month and day but no
    // dates; a solar one gets memorialSolarDate as both start and end, and the two arguments are
    // ignored.
    SaveValues v;
    if (isMemorial()) {
        v.isRecurring = true;
        v.recurrencePattern = QStringLiteral("yearly");
        v.recurrenceInterval = 1;
        if (calendarType == QLatin1String("lunar")) {
            v.calendarType = QStringLiteral("lunar");
            v.lunarMonth = lunarMonth;
            v.lunarDay = lunarDay;
        } else {
            v.calendarType = QStringLiteral("solar");
            v.startDate = memorialSolarDate;
            v.endDate = memorialSolarDate;
        }
        return v;
    }
    v.startDate = startDate;
    v.endDate = endDate;
    if (repeatType == QLatin1String("daily") || repeatType == QLatin1String("monthly")) {
        v.isRecurring = true;
        v.recurrencePattern = repeatType;
        v.recurrenceInterval = repeatInterval;
    } else {
        // Any type the form does not know saves as no repetition, but still
        // counts as recurring, as every type but "none" does.
        v.isRecurring = repeatType != QLatin1String("none");
    }
    return v;
}

QString TaskRepeatState::repeatLabel() const
{
    if (repeatType == QLatin1String("daily"))
        return QStringLiteral("每%1日").arg(repeatInterval);
    if (repeatType == QLatin1String("monthly"))
        return QStringLiteral("每%1月").arg(repeatInterval);
    if (repeatType == QLatin1String("memorial"))
        return QStringLiteral("纪念日（每年）");
    return QStringLiteral("不重复");
}

QString TaskRepeatState::remindDaysLabel(int days)
{
    return days == 0 ? QStringLiteral("当天") : QStringLiteral("提前 %1 天").arg(days);
}

int TaskRepeatState::parseInterval(const QString &text)
{
    bool ok = false;
    // toInt() also fails on overflow, so " 5 " gives 5, while "", "0", "-2" and "99999999999" all
    // give 1.
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= 1 ? n : 1;
}

QTime TaskRepeatState::parseTime(const QString &text)
{
    if (text.isEmpty())
        return QTime(9, 0);
    // Hour and minute fall back separately: "7" gives 07:00, "x:30" gives 09:30 and "14:xx" gives
    // 14:00. Numbers that form no valid time, as in "25:10", give 09:00 as a whole.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool ok = false;
    int hour = (colon < 0 ? text : text.left(colon)).toInt(&ok);
    if (!ok)
        hour = 9;
    int minute = 0;
    if (colon >= 0) {
        minute = text.mid(colon + 1).toInt(&ok);
        if (!ok)
            minute = 0;
    }
    const QTime time(hour, minute);
    return time.isValid() ? time : QTime(9, 0);
}

QString TaskRepeatState::formatTime(QTime time)
{
    return time.toString(QStringLiteral("HH:mm"));
}
