#include "providers/reminder_provider.h"

#include "services/reminder_service.h"

#include <QJsonObject>

namespace {

// The service's receiver, handing each reminder on as its task. No receiver
// stays none: the service asks whether anyone takes reminders.
ReminderService::RemindersCallback asTasks(ReminderProvider::RemindersCallback onReminders)
{
    if (!onReminders)
        return nullptr;
    return [onReminders = std::move(onReminders)](const QList<QJsonObject> &batch) {
        QList<Task> reminders;
        reminders.reserve(batch.size());
        for (const QJsonObject &reminder : batch)
            reminders.append(Task(reminder));
        onReminders(reminders);
    };
}

}  // namespace

void ReminderProvider::start(RemindersCallback onReminders)
{
    _service.onReminders = asTasks(std::move(onReminders));
    _service.start();
}

void ReminderProvider::stop()
{
    _service.stop();
}

QCoro::Task<void> ReminderProvider::refresh()
{
    co_await _service.refresh();
}
