#pragma once

#include <QString>
#include <QUrl>

// The one server base URL every service talks to. Read from the settings file
// ("server_base_url" in settings.json in the per-user config folder); HTTPS is
// required except for a loopback host.
class ServerConfig {
public:
    ServerConfig() = delete;

    static inline const QString defaultBaseUrl = QStringLiteral("https://api.quillmoss.com");

    // The origin without a trailing slash.
    static QString baseUrl();
    // Returns false (and keeps the old value) for a URL that is not allowed.
    static bool setBaseUrl(const QString &url);
    static bool isAllowed(const QUrl &url);
    // The URL is on the configured server's origin: the same scheme, host and
    // port (a default port counts as written out).
    static bool isServerOrigin(const QUrl &url);
    static bool isLoopback(const QUrl &url);

    static QString settingsPath();
    // Re-reads the settings file (start-up does this once).
    static void load();
};
