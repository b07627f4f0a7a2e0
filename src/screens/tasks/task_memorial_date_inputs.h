#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class QAbstractButton;
class QLabel;
class SegmentedChoice;
class TypeField;
struct TaskRepeatState;

// The date of an anniversary: solar (a day that recurs every year) or lunar
// (a month and day of the Chinese calendar, with this year's solar date as
// the server gives it shown under them). Works on the form's state.
class TaskMemorialDateInputs : public QWidget {
    Q_OBJECT
public:
    explicit TaskMemorialDateInputs(TaskRepeatState &state, QWidget *parent = nullptr);

    // Shows the state's values again.
    void refresh();

    SegmentedChoice *calendarChoice() const { return _calendar; }
    QAbstractButton *solarTile() const { return _solarTile; }
    TypeField *lunarMonthField() const { return _month; }
    TypeField *lunarDayField() const { return _day; }
    QLabel *previewLabel() const { return _preview; }

Q_SIGNALS:
    // The calendar became lunar, or the lunar month or day changed.
    void lunarChoiceChanged();
    void changed();

private:
    void _makeLunarInputs();
    void _connectInputs();
    void _lunarChosen();
    QCoro::Task<void> _pickMemorialSolarDate();

    TaskRepeatState &_state;
    SegmentedChoice *_calendar;
    QAbstractButton *_solarTile;
    QWidget *_lunar;
    TypeField *_month;
    TypeField *_day;
    QLabel *_preview;
};
