/*
 * Builds a picture's address from the avatar text and downloads it, with failures logged or passed
 * back as no picture. The text overload of fetch() goes through urlFor(); the QUrl overload checks
 * no origin, so its address should come from urlFor() as well.
 */
#include "services/avatar_image_service.h"

#include "config/server_config.h"
#include "services/http_client.h"

#include <QDebug>

std::optional<QUrl> AvatarImageService::urlFor(const QString &avatar)
{
    if (avatar.isEmpty())
        return std::nullopt;
    // After a base ending in a host name, "@other/a.png" would make "other" the host, so the
    // joined URL is checked, not the text.
    const QUrl url(ServerConfig::baseUrl() + avatar, QUrl::StrictMode);
    if (!url.isValid() || !ServerConfig::isServerOrigin(url) || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<std::optional<QByteArray>> AvatarImageService::fetch(QString avatar)
{
    const std::optional<QUrl> url = urlFor(avatar);
    if (!url)
        co_return std::nullopt;
    co_return co_await fetch(*url);
}

QCoro::Task<std::optional<QByteArray>> AvatarImageService::fetch(QUrl url)
{
    const int limitMs = timeoutMs;
    try {
        const HttpRequest request{.url = url, .timeoutMs = limitMs, .maxBodyBytes = ReplyLimit::image};
        const HttpResponse response = co_await HttpClient::send(request);
        if (response.status != 200)
            co_return std::nullopt;
        co_return response.body;
    } catch (const std::exception &e) {
        qWarning().noquote() << "AvatarImageService: fetch failed:" << e.what();
    }
    co_return std::nullopt;
}
