/*
 * Sends account requests with the session's token and turns each reply into a value, an error
 * object or an exception. The device calls treat any status but 200 as a plain negative result,
 * submitFeedback() puts rejections into the object it returns, and uploadAvatar() throws them.
 * Only submitFeedback() reports a 401 to the sign-in state.
 */
#include "services/auth_service.h"

#include "config/server_config.h"
#include "platform/platform.h"
#include "services/api_client.h"
#include "services/multipart_body.h"
#include "utils/app_error.h"
#include "utils/json/exceptions.h"

// An empty result covers every status but 200, so a 201 or a 401 looks the same to the caller.
QCoro::Task<std::optional<QJsonObject>> AuthService::registerDevice(QString deviceId, QString deviceName, int timeoutMs)
{
    const QJsonObject body{{"device_id", deviceId}, {"device_type", "windows"}, {"device_name", deviceName}};
    const HttpResponse response =
        co_await HttpClient::send("POST", ApiClient::url("/auth/devices/register"), ApiClient::headersFor(token()),
                                  ApiClient::jsonBody(body), timeoutMs);
    if (response.status != 200)
        co_return std::nullopt;
    const QJsonValue value = ApiClient::parseJson(response.body);
    if (!value.isObject())
        throw FormatError(QStringLiteral("device registration reply is not an object"));
    co_return value.toObject();
}

QCoro::Task<std::optional<QJsonArray>> AuthService::listDevices()
{
    const QString stamp = QString::number(Platform::clock().now().toMSecsSinceEpoch());
    const QUrl url = ApiClient::url("/auth/devices", {{QStringLiteral("_t"), stamp}});
    const HttpResponse response = co_await HttpClient::send("GET", url, ApiClient::headersFor(token()));
    if (response.status != 200)
        co_return std::nullopt;
    const QJsonValue value = ApiClient::parseJson(response.body);
    if (!value.isArray())
        co_return std::nullopt;
    co_return value.toArray();
}

QCoro::Task<bool> AuthService::deactivateDevice(QString registrationId)
{
    // segment() throws for an empty id before anything is sent, and turns "a/b" into "a%2Fb" so
    // that it stays one path segment.
    const QUrl url = ApiClient::url("/auth/devices/" + ApiClient::segment(registrationId) + "/deactivate");
    const HttpResponse response = co_await HttpClient::send("POST", url, ApiClient::headersFor(token()));
    co_return response.status == 200;
}

// Callers must look for "error" in the result and also expect exceptions: nothing here catches
// what the send throws, and a 2xx reply such as [] throws too.
QCoro::Task<QJsonObject> AuthService::submitFeedback(QString category, QString contact, QString content)
{
    const QJsonObject body{{"content", content}, {"category", category}, {"subject", ""}, {"contact", contact}};
    const HttpResponse response = co_await HttpClient::send("POST", ApiClient::url("/feedback"),
                                                            ApiClient::headersFor(token()), ApiClient::jsonBody(body));
    if (response.status == 401) {
        ApiClient::reportUnauthorized();
        co_return QJsonObject{{"error", "session_expired"}};
    }
    const bool accepted = response.status >= 200 && response.status <= 299;
    // Tested before parsing, so an accepted reply without a body counts as success and not as
    // unreadable JSON.
    if (accepted && response.body.trimmed().isEmpty())
        co_return QJsonObject{};
    QJsonValue value;
    try {
        value = ApiClient::parseJson(response.body);
    } catch (const FormatError &e) {
        // A 502 with an HTML page gives the text for status 502; a 200 with the same page gives
        // the text for the FormatError.
        co_return QJsonObject{{"error", accepted ? AppError::from(e) : AppError::httpStatus(response.status)}};
    }
    // Any rejection is a failure, told with the server's text when it gives one.
    if (!accepted)
        co_return QJsonObject{{"error", AppError::httpStatus(response.status, AppError::detail(value))}};
    if (!value.isObject())
        throw FormatError(QStringLiteral("feedback reply is not an object"));
    co_return value.toObject();
}

QCoro::Task<QString> AuthService::uploadAvatar(QByteArray imageBytes)
{
    MultipartBody form;
    form.addFile(QStringLiteral("file"), QStringLiteral("avatar.png"), "application/octet-stream", imageBytes);
    // headersFor() would declare application/json, so the headers are built here with the form's
    // own content type.
    HttpHeaders headers{{"Content-Type", form.contentType()}};
    if (token())
        headers.append({"Authorization", "Bearer " + token()->toUtf8()});
    const HttpResponse response =
        co_await HttpClient::send("POST", ApiClient::url(QStringLiteral("/auth/avatar")), headers, form.body());
    // Parsed before the status check because a rejection's detail is in the body too; a rejection
    // that is not JSON therefore leaves as FormatError, not ApiFailure.
    const QJsonValue reply = ApiClient::parseJson(response.body);
    if (response.status < 200 || response.status > 299)
        throw ApiFailure(response.status, AppError::detail(reply).value_or(QStringLiteral("上传失败")));
    // toObject() gives an empty object for a reply such as [], so that case also ends in the throw
    // below.
    const QJsonValue path = reply.toObject().value(QLatin1String("avatar_url"));
    // Readable JSON of the wrong shape: the generic failure text, not the one
    // for unreadable data.
    if (!path.isString())
        throw QuillMossError("AvatarReplyError", QStringLiteral("reply without a text avatar_url"));
    co_return path.toString();
}
