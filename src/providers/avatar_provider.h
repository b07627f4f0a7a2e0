#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

class AvatarImageService;

// Avatar pictures as the account pages show them: where a user's "avatar" text
// points, and the picture there. Holds no state; a new picture is uploaded
// through the signed-in state (AuthProvider::uploadAvatar).
class AvatarProvider {
public:
    // The service outlives the store.
    explicit AvatarProvider(AvatarImageService &images) : _images(images) {}

    // The picture's address; none for an empty text and for one that would lead
    // away from the server's own origin.
    std::optional<QUrl> urlFor(const QString &avatar) const;
    // The picture's bytes; none for every failure. Never throws.
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url);

private:
    AvatarImageService &_images;
};
