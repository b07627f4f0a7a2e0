#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class TaskProvider;
class QLabel;
class QLineEdit;
class SelectField;
class TaskMemorialDateInputs;
struct TaskRepeatState;

// The 重复 section of the task form: the repeat type, the interval of a daily
// or monthly repetition, and the date inputs of an anniversary. It keeps the
// lunar preview current; only the reply to the latest choice is shown.
class TaskRepeatSettings : public QWidget {
    Q_OBJECT
public:
    TaskRepeatSettings(TaskRepeatState &state, TaskProvider &tasks, QWidget *parent = nullptr);

    // Shows the state's values again.
    void refresh();
    // Takes the typed interval into the state (a positive integer, else 1).
    void saveInterval();
    // Asks the server for this year's solar date of the lunar month and day.
    void fetchLunarPreview();

    SelectField *repeatField() const { return _repeat; }
    QLineEdit *intervalEdit() const { return _interval; }
    TaskMemorialDateInputs *memorialInputs() const { return _memorial; }

Q_SIGNALS:
    // The repeat type or an anniversary value changed (the form shows or hides
    // its dates and switches its reminder section).
    void changed();

private:
    QCoro::Task<void> _pickRepeatType();
    QCoro::Task<void> _fetchLunarPreview(quint64 sequence);

    TaskRepeatState &_state;
    TaskProvider &_tasks;
    SelectField *_repeat;
    QWidget *_intervalRow;
    QLabel *_intervalCaption;
    QLineEdit *_interval;
    QLabel *_intervalUnit;
    QWidget *_memorialBox;
    TaskMemorialDateInputs *_memorial;
    quint64 _previewSequence = 0;
};
