#pragma once

#include "platform/notification_backend.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A notification back end that records what it is asked to do.
class FakeNotificationBackend : public NotificationBackend {
public:
    struct Shown {
        int id = 0;
        QString title;
        QString body;
        QString payload;
    };

    bool initialize(const NotificationRegistration &registration) override;
    void show(int id, const QString &title, const QString &body, const QString &payload) override;
    void cancel(int id) override;
    void cancelAll() override;

    // Run once, inside the next cancel() or cancelAll(): lets a test act while
    // the service is in the middle of a call.
    std::function<void()> duringCancel;

    // initialize() answers this.
    bool available = true;

    std::optional<NotificationRegistration> registration;
    QList<Shown> shown;
    QList<int> cancelled;
    int cancelAllCount = 0;
};
