#pragma once

#include "models/task.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>

class ReminderService;

// The in-app reminder poll as the shell runs it: started with the receiver of
// the due reminders once someone is signed in, polled again when the window
// comes back, stopped with the shell.
class ReminderProvider {
public:
    // Each reminder is the task it reminds of.
    using RemindersCallback = std::function<void(const QList<Task> &reminders)>;

    explicit ReminderProvider(ReminderService &service) : _service(service) {}

    // Each batch of new reminders goes to `onReminders`; polls at once.
    void start(RemindersCallback onReminders);
    void stop();
    QCoro::Task<void> refresh();

private:
    ReminderService &_service;
};
