#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include "services/session.h"

#include <optional>

// Account requests outside the signed-in state: device registration and
// deactivation, user feedback and the avatar, sent with the signed-in session's token.
// Holds no state: whoever sends these requests keeps one.
class AuthService {
public:
    // The 200 reply as an object, none for any other status. Transport failures, a
    // time-out (timeoutMs > 0) and a 200 reply that is not an object throw.
    QCoro::Task<std::optional<QJsonObject>> registerDevice(QString deviceId, QString deviceName, int timeoutMs = 0);
    // The user's sign-in registrations: GET /auth/devices with a cache-busting "_t"
    // (epoch milliseconds). The list of a 200 reply; none for any other status or a
    // body that is no list. A 401 is left alone (no sign-out). Transport failures and
    // a body that is not JSON throw.
    QCoro::Task<std::optional<QJsonArray>> listDevices();
    // True exactly for status 200.
    QCoro::Task<bool> deactivateDevice(QString registrationId);
    // The decoded 2xx reply ({} for an empty body); {"error": "session_expired"} on 401
    // (and the stored sign-in is dropped); {"error": <the server's text, or the
    // status's>} for any other status; {"error": <text>} for a 2xx body that is not JSON.
    QCoro::Task<QJsonObject> submitFeedback(QString category, QString contact, QString content);

    // Sends the image bytes unchanged as the multipart file part "file" named
    // "avatar.png" and gives the reply's "avatar_url" (the server's path of the new
    // avatar). A rejection throws ApiFailure with the server's detail, or
    // "上传失败" without one; a reply that is not JSON throws FormatError, a 2xx
    // reply without a text "avatar_url" a plain QuillMossError; transport failures
    // throw NetworkError.
    // No time limit applies.
    QCoro::Task<QString> uploadAvatar(QByteArray imageBytes);

private:
    // The signed-in session's token.
    static const std::optional<QString> &token() { return Session::current().token(); }
};
