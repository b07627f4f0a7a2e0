#include "support/fake_notification_backend.h"

#include <utility>

bool FakeNotificationBackend::initialize(const NotificationRegistration &reg)
{
    registration = reg;
    return available;
}

void FakeNotificationBackend::show(int id, const QString &title, const QString &body, const QString &payload)
{
    shown.append(Shown{id, title, body, payload});
}

void FakeNotificationBackend::cancel(int id)
{
    cancelled.append(id);
    if (duringCancel)
        std::exchange(duringCancel, nullptr)();
}

void FakeNotificationBackend::cancelAll()
{
    ++cancelAllCount;
    if (duringCancel)
        std::exchange(duringCancel, nullptr)();
}
