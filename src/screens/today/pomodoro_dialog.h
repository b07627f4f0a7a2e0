#pragma once

#include "models/task.h"
#include "screens/today/pomodoro_task_picker.h"
#include "widgets/app_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// A modal sheet over the window: the content stands on the bottom edge,
// centred and at most 640 px wide, over the scrim. A press on the scrim or
// Escape dismisses it.
class PomodoroDialog : public AppDialog {
    Q_OBJECT
public:
    PomodoroDialog(QWidget *context, QWidget *content, const QString &title);

    QWidget *content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_content;
};

// Opens the task chooser of the pomodoro; resumes with the chosen task, or none
// when the chooser was closed without a choice.
QCoro::Task<std::optional<Task>> showPomodoroTaskPicker(QWidget *context, QList<PomodoroTaskGroup> groups);

// Opens the pomodoro for one task; resumes once the sheet has closed. Nothing
// of the session is kept.
QCoro::Task<void> openPomodoro(QWidget *context, QString taskTitle);
