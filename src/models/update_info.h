#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The server's answer to the version check.
struct UpdateInfo {
    // The platform whose entries of `urls` and `sizes` this build uses.
    static inline const QString platformKey = QStringLiteral("windows");

    QString latest = QStringLiteral("0.0.0");
    QString min = QStringLiteral("0.0.0");
    bool force = false;
    QString notes;
    QMap<QString, QString> urls;
    QMap<QString, std::optional<qint64>> sizes;

    // Accepts any object: missing or oddly typed members read as their defaults.
    static UpdateInfo fromJson(const QJsonObject &json);

    // The installer URL for this platform; none when absent or empty.
    std::optional<QString> urlFor() const;
    // The installer size in bytes for this platform, when the server gave one.
    std::optional<qint64> sizeFor() const;
    // The latest version is newer than the running one.
    bool hasUpdate() const;
    // The server demands the update, or the running version is below its minimum.
    bool isForced() const;
};
