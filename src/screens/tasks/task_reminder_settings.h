#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QAbstractButton;
class SelectField;
struct TaskRepeatState;

// The 提醒 section of the task form: a time with an on/off switch for an
// ordinary task; for an anniversary the days ahead and the time of day (an
// anniversary always carries a reminder).
class TaskReminderSettings : public QWidget {
    Q_OBJECT
public:
    explicit TaskReminderSettings(TaskRepeatState &state, QWidget *parent = nullptr);

    // Shows the state's values again, and the section of the state's repeat type.
    void refresh();

    SelectField *reminderField() const { return _reminder; }
    QAbstractButton *reminderSwitch() const { return _switch; }
    SelectField *remindDaysField() const { return _days; }
    SelectField *remindTimeField() const { return _time; }

private:
    QCoro::Task<void> _pickMemorialRemindDays();
    QCoro::Task<void> _pickReminderTime(bool memorial);

    TaskRepeatState &_state;
    QWidget *_ordinary;
    SelectField *_reminder;
    QAbstractButton *_switch;
    QWidget *_memorial;
    SelectField *_days;
    SelectField *_time;
};
