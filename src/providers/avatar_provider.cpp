/*
 * Forwards both calls to AvatarImageService: addresses through its static urlFor(), bytes through
 * the instance held.
 */
#include "providers/avatar_provider.h"

#include "services/avatar_image_service.h"

std::optional<QUrl> AvatarProvider::urlFor(const QString &avatar) const
{
    return AvatarImageService::urlFor(avatar);
}

QCoro::Task<std::optional<QByteArray>> AvatarProvider::fetch(QUrl url)
{
    return _images.fetch(std::move(url));
}
