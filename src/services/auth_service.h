#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Account requests outside the signed-in state: device registration and
// deactivation, and user feedback. Callers set `token` right before each call.
class AuthService {
public:
    static AuthService &instance();

    std::optional<QString> token;

    // The 200 reply as an object, none for any other status. Transport failures and a
    // 200 reply that is not an object throw.
    QCoro::Task<std::optional<QJsonObject>> registerDevice(QString deviceId, QString deviceName);
    // The user's sign-in registrations: GET /auth/devices with a cache-busting "_t"
    // (epoch milliseconds). The list of a 200 reply; none for any other status or a
    // body that is no list. A 401 is left alone (no sign-out). Transport failures and
    // a body that is not JSON throw.
    QCoro::Task<std::optional<QJsonArray>> listDevices();
    // True exactly for status 200.
    QCoro::Task<bool> deactivateDevice(QString registrationId);
    // The decoded reply of any status; {"error": "session_expired"} on 401 (and the
    // stored sign-in is dropped); {"error": <text>} for a body that is not JSON.
    QCoro::Task<QJsonObject> submitFeedback(QString category, QString contact, QString content);

private:
    AuthService() = default;
};
