#include "services/update_service.h"

#include "services/api_client.h"
#include "services/http_client.h"

#include <QJsonDocument>
#include <QJsonParseError>

QCoro::Task<std::optional<UpdateInfo>> UpdateService::check()
{
    const int limitMs = timeoutMs;
    try {
        // No headers of our own: the check must not carry the bearer token.
        const HttpResponse response = co_await HttpClient::send("GET", ApiClient::url(QStringLiteral("/app/version")),
                                                                HttpHeaders{}, QByteArray(), limitMs);
        if (response.status != 200)
            co_return std::nullopt;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(response.body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            co_return std::nullopt;
        co_return UpdateInfo::fromJson(doc.object());
    } catch (...) {
        co_return std::nullopt;
    }
}
