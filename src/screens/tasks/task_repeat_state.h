#pragma once

#include "models/task.h"
#include "services/task_values.h"

#include <QString>
#include <QTime>

#include <optional>

// The repetition, anniversary and reminder values of the task form, as they
// are read from a stored task and turned into task fields on save.
struct TaskRepeatState {
    QString repeatType = QStringLiteral("none");  // none, daily, monthly, memorial
    int repeatInterval = 1;
    QString calendarType = QStringLiteral("solar");  // of an anniversary
    QString memorialSolarDate;  // yyyy-MM-dd or empty
    int lunarMonth = 8;
    int lunarDay = 15;
    QString lunarSolarPreview;  // shown only, never sent
    bool reminderEnabled = false;
    QString reminderTime = QStringLiteral("09:00");
    int memorialRemindDays = 3;
    QString memorialRemindTime = QStringLiteral("09:00");

    bool isMemorial() const { return repeatType == QLatin1String("memorial"); }
    bool isLunarMemorial() const { return isMemorial() && calendarType == QLatin1String("lunar"); }

    // Reads the repetition of a stored task; `endDate` is the form's due date
    // (a solar anniversary's date). True when the lunar preview should be fetched.
    bool loadRepeat(const Task &task, const QString &endDate);
    void loadReminder(const Task &task);

    // The reminder of a save: days before an anniversary; for an ordinary
    // task a time on `endDate` (the form's due date), or none with the switch off.
    std::optional<TaskReminderSetting> buildReminder(const QString &endDate) const;

    // The repetition fields of a save; none means no value.
    struct SaveValues {
        bool isRecurring = false;
        std::optional<QString> recurrencePattern;
        std::optional<int> recurrenceInterval;
        std::optional<QString> calendarType;
        std::optional<int> lunarMonth;
        std::optional<int> lunarDay;
        std::optional<QString> startDate;  // yyyy-MM-dd
        std::optional<QString> endDate;
    };
    SaveValues saveValues(const QString &startDate, const QString &endDate) const;

    // "每3日", "每2月", "纪念日（每年）", "不重复".
    QString repeatLabel() const;
    // "当天" or "提前 N 天".
    static QString remindDaysLabel(int days);

    // The interval typed into the form: a positive integer, else 1.
    static int parseInterval(const QString &text);
    // The picker's start time of a stored "HH:mm" text (09:00 when empty).
    static QTime parseTime(const QString &text);
    static QString formatTime(QTime time);
};
