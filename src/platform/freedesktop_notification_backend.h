#pragma once

#include "platform/notification_backend.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QVariantList>

// Notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). The service assigns its own
// ids; this keeps the mapping from ours so that cancel() and a repeated show()
// reach the right notification. Calls are asynchronous and never block the UI.
class FreedesktopNotificationBackend : public QObject, public NotificationBackend {
    Q_OBJECT
public:
    explicit FreedesktopNotificationBackend(QObject *parent = nullptr);
    FreedesktopNotificationBackend(const QDBusConnection &bus, QObject *parent = nullptr);

    bool initialize(const NotificationRegistration &registration) override;
    void show(int id, const QString &title, const QString &body, const QString &payload) override;
    void cancel(int id) override;
    void cancelAll() override;

    // Escapes &, < and > for the service's body markup.
    static QString escapeMarkup(const QString &text);
    // The arguments of one Notify call. The summary is plain text in the protocol;
    // the body is markup when the service supports it.
    static QVariantList notifyArguments(const NotificationRegistration &registration, uint replacesId,
                                        const QString &title, const QString &body, bool bodyMarkup);

    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interface = QStringLiteral("org.freedesktop.Notifications");

private:
    void close(uint serverId);

    QDBusConnection _bus;
    NotificationRegistration _registration;
    bool _bodyMarkup = true;
    quint64 _sequence = 0;
    // Our id -> the show() call whose reply may still claim it.
    QHash<int, quint64> _latest;
    // Our id -> the service's id of what is shown.
    QHash<int, uint> _serverIds;
};
