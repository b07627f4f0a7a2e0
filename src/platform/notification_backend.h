#pragma once

#include <QString>

// How the application introduces itself to the system's notification service.
struct NotificationRegistration {
    QString appName;
    QString appUserModelId;
    // The toast activator's class id; only Windows uses it.
    QString activatorGuid;
};

// The system's desktop notifications. Shows a notification now; scheduling for a
// later time is the caller's job. Texts are plain: each back end escapes them for
// its own markup.
class NotificationBackend {
public:
    virtual ~NotificationBackend() = default;

    // False when there is no notification service to talk to.
    virtual bool initialize(const NotificationRegistration &registration) = 0;
    // Shows (or replaces) the notification with this id. `payload` is the value the
    // system hands back when the notification is activated.
    virtual void show(int id, const QString &title, const QString &body, const QString &payload) = 0;
    // Withdraws the notification with this id, if it is still shown.
    virtual void cancel(int id) = 0;
    virtual void cancelAll() = 0;
};
