#include "services/update_service.h"

#include "services/api_client.h"
#include "services/http_client.h"

#include <QJsonObject>
#include <QJsonValue>

QCoro::Task<std::optional<UpdateInfo>> UpdateService::check()
{
    const int limitMs = timeoutMs;
    try {
        // No headers of our own: the check must not carry the bearer token.
        const HttpResponse response = co_await HttpClient::send("GET", ApiClient::url(QStringLiteral("/app/version")),
                                                                HttpHeaders{}, QByteArray(), limitMs);
        if (response.status != 200)
            co_return std::nullopt;
        // Read strictly, as every reply is: text the cache's reader refuses offers no update.
        const QJsonValue body = ApiClient::parseJson(response.body);
        if (!body.isObject())
            co_return std::nullopt;
        co_return UpdateInfo::fromJson(body.toObject());
    } catch (...) {
        co_return std::nullopt;
    }
}
