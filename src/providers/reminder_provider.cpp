#include "providers/reminder_provider.h"

#include "services/reminder_service.h"

void ReminderProvider::start(RemindersCallback onReminders)
{
    _service.onReminders = std::move(onReminders);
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
