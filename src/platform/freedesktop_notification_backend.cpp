/*
 * Sends notifications as asynchronous D-Bus calls and tracks which service id belongs to which of
 * our ids. show() numbers each call and records it as the latest for its id; the reply arrives
 * later and stores the service's id only if its call is still the latest. cancel() withdraws that
 * claim and closes what is already known, so a late reply closes its own notification instead.
 */
#include "platform/freedesktop_notification_backend.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr int callTimeoutMs = 5000;

}  // namespace

FreedesktopNotificationBackend::FreedesktopNotificationBackend(QObject *parent)
    : FreedesktopNotificationBackend(QDBusConnection::sessionBus(), parent)
{}

FreedesktopNotificationBackend::FreedesktopNotificationBackend(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), _bus(bus)
{}

bool FreedesktopNotificationBackend::initialize(const NotificationRegistration &registration)
{
    _registration = registration;
    if (!_bus.isConnected())
        return false;
    // The service may be started on demand, so its absence now is no failure.
    // Until it answers, assume body markup: nearly every service supports it.
    const QDBusMessage query =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    // Parented to this object, so a watcher still waiting goes away with the backend and its
    // handler cannot run afterwards.
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(query, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QStringList> reply = *call;
        if (!reply.isError())
            _bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        call->deleteLater();
    });
    return true;
}

QString FreedesktopNotificationBackend::escapeMarkup(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the "&" of an entity just written is not escaped again: "a<b &
    // c" becomes "a&lt;b &amp; c".
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

QVariantList FreedesktopNotificationBackend::notifyArguments(const NotificationRegistration &registration,
                                                             uint replacesId, const QString &title, const QString &body,
                                                             bool bodyMarkup)
{
    // The trailing -1 in the returned list leaves the expiry time to the service.
    QVariantMap hints;
    if (!registration.appUserModelId.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), registration.appUserModelId);
    // No actions: activating the notification runs nothing of ours.
    return {registration.appName, replacesId, QString(), title, bodyMarkup ? escapeMarkup(body) : body,
            QStringList(),        hints,      -1};
}

void FreedesktopNotificationBackend::show(int id, const QString &title, const QString &body, const QString &payload)
{
    Q_UNUSED(payload);  // nothing to hand it to without an activation action
    if (!_bus.isConnected())
        return;
    const quint64 sequence = ++_sequence;
    _latest.insert(id, sequence);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // A stored service id makes this call replace that notification; 0 asks for a new one.
    call.setArguments(notifyArguments(_registration, _serverIds.value(id, 0), title, body, _bodyMarkup));
    auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, sequence](QDBusPendingCallWatcher *done) {
        const QDBusPendingReply<uint> reply = *done;
        done->deleteLater();
        if (reply.isError())
            return;
        const uint serverId = reply.value();
        // Two quick show() calls for one id both go out with 0. The first reply finds a newer
        // sequence and closes its notification, the second is stored. After cancel() the lookup
        // gives 0, which no call carries because sequences start at 1. A stale reply naming the
        // stored id is left alone, since that notification is still in use.
        if (_latest.value(id) == sequence)
            _serverIds.insert(id, serverId);
        else if (serverId != _serverIds.value(id))
            close(serverId);  // cancelled or shown again while this call was under way
    });
}

void FreedesktopNotificationBackend::cancel(int id)
{
    // Done even when no service id is known yet: this is what tells a pending reply that it was
    // cancelled.
    _latest.remove(id);
    const auto it = _serverIds.constFind(id);
    if (it == _serverIds.constEnd())
        return;
    close(it.value());
    _serverIds.erase(it);
}

void FreedesktopNotificationBackend::cancelAll()
{
    // close() does not touch _serverIds, so the loop may call it while iterating.
    for (const uint serverId : std::as_const(_serverIds))
        close(serverId);
    _serverIds.clear();
    _latest.clear();
}

void FreedesktopNotificationBackend::close(uint serverId)
{
    if (!_bus.isConnected() || serverId == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call.setArguments({serverId});
    _bus.asyncCall(call, callTimeoutMs);
}
