#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

// A user's avatar picture, kept on the server at the base URL followed by the
// user's "avatar" text. One per run (AppServices owns it).
class AvatarImageService {
public:
    AvatarImageService() = default;
    AvatarImageService(const AvatarImageService &) = delete;
    AvatarImageService &operator=(const AvatarImageService &) = delete;

    int timeoutMs = 15000;

    // The picture's address; none for an empty text and for a text that would
    // lead the request away from the server's own origin ("@host/..." and the like).
    static std::optional<QUrl> urlFor(const QString &avatar);

    // The picture's bytes from a 200 reply; none for any other status and every
    // failure. Never throws.
    QCoro::Task<std::optional<QByteArray>> fetch(QString avatar);
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url);
};
