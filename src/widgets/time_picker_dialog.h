#pragma once

#include "widgets/app_dialog.h"
#include "widgets/time_picker_style.h"

#include <QCoro/QCoroTask>
#include <QSpinBox>
#include <QTime>

#include <optional>

class QPushButton;

// One two-digit field of the time picker (hours or minutes): wraps round, takes
// typed digits, arrow keys and the wheel. Its fill and border follow the state
// "focused" in the application sheet.
class TimeDigitField : public QSpinBox {
    Q_OBJECT
public:
    // No style record: the field is a sheet rule built from st::timePicker.
    explicit TimeDigitField(int maximum, QWidget *parent = nullptr);

protected:
    QString textFromValue(int value) const override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// A Material time input in a dialog: hours (0 to 23) and minutes in two large
// fields, "取消" and "确定". Only "确定" gives a time.
class TimePickerDialog : public AppDialog {
    Q_OBJECT
public:
    // An invalid initial time counts as 00:00. No style record, as for its fields.
    TimePickerDialog(QWidget *context, QTime initial);

    QTime selectedTime() const;
    void setSelectedTime(QTime time);
    TimeDigitField *hourField() const { return _hour; }
    TimeDigitField *minuteField() const { return _minute; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *confirmButton() const { return _confirm; }

private:
    TimeDigitField *_hour;
    TimeDigitField *_minute;
    QPushButton *_cancel;
    QPushButton *_confirm;
};

// The chosen time (24-hour clock), or none when cancelled or dismissed.
QCoro::Task<std::optional<QTime>> showTimePicker(QWidget *context, QTime initial);
