/*
 * Holds the process-wide server base URL and decides which URLs may replace it. The first
 * baseUrl() call reads the settings file unless load() or a successful setBaseUrl() came before
 * it. load() hands the configured text to setBaseUrl(), so the file and direct callers meet the
 * same rule.
 */
#include "config/server_config.h"

#include <QDebug>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

QString &current()
{
    static QString value;
    return value;
}

bool &loaded()
{
    static bool value = false;
    return value;
}

QString normalized(const QString &url)
{
    QString s = url.trimmed();
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

}  // namespace

bool ServerConfig::isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool ServerConfig::isAllowed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopback(url);
}

bool ServerConfig::isServerOrigin(const QUrl &url)
{
    const QUrl base(baseUrl());
    const auto port = [](const QUrl &u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return url.isValid() && !url.host().isEmpty() && url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && port(url) == port(base);
}

QString ServerConfig::settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/settings.json");
}

void ServerConfig::load()
{
    loaded() = true;
    // The default goes in first, so an unreadable file, an absent key or a refused URL all leave
    // it in place.
    current() = defaultBaseUrl;
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    const QString configured = settings.value(QLatin1String("server_base_url")).toString();
    if (configured.isEmpty())
        return;
    if (!setBaseUrl(configured))
        qWarning().noquote() << "ServerConfig: ignoring server_base_url (HTTPS required except on loopback):"
                             << configured;
}

QString ServerConfig::baseUrl()
{
    if (!loaded())
        load();
    return current();
}

bool ServerConfig::setBaseUrl(const QString &url)
{
    const QString value = normalized(url);
    if (!isAllowed(QUrl(value)))
        return false;
    // Keeps a later baseUrl() from running the first load, which would overwrite the value just
    // set.
    loaded() = true;
    current() = value;
    return true;
}
