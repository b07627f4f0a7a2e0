/*
 * Checks which server addresses are accepted, how the settings file supplies one, and which URLs
 * count as belonging to the server. The base URL is static state: load() and setBaseUrl() replace
 * it, and isServerOrigin() compares against it.
 */
#include "config/server_config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(ServerConfig, HttpsRequiredExceptOnLoopback)
{
    // The host must match as a whole: 127.0.0.1.example.com starts like a loopback address but is
    // an ordinary name. Loopback excuses plain http, not other schemes such as ftp.
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        {"https://api.example.com", true},
        {"http://127.0.0.1:8080", true},
        {"http://localhost:1", true},
        {"http://[::1]:9000", true},
        {"http://api.example.com", false},
        {"ftp://127.0.0.1", false},
        {"http://127.0.0.1.example.com", false},
        {"not a url", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerConfig::isAllowed(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
}

TEST(ServerConfig, ReadsTheSettingsFileAndDropsTrailingSlash)
{
    const QString path = ServerConfig::settingsPath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"server_base_url": "http://127.0.0.1:8765/"})");
    // Closing flushes the text to disk, so that load() reads all of it.
    file.close();
    ServerConfig::load();
    EXPECT_EQ(ServerConfig::baseUrl(), QStringLiteral("http://127.0.0.1:8765"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"server_base_url": "http://evil.example.com"})");
    file.close();
    ServerConfig::load();
    // The refused address leads to the default, not to the loopback address loaded just before.
    EXPECT_EQ(ServerConfig::baseUrl(), ServerConfig::defaultBaseUrl);
    QFile::remove(path);
}

TEST(ServerConfig, TheServersOriginIsItsSchemeHostAndPort)
{
    // A port left out stands for the scheme's default, so https with :443 is the same origin as
    // https without a port, while http without one means 80 and differs from 8080. Host names
    // compare without regard to case, and a relative URL has no origin to match.
    const struct {
        const char *base;
        const char *url;
        bool same;
    } cases[] = {
        {"https://api.example.com", "https://api.example.com/auth/me", true},
        {"https://api.example.com", "https://API.example.com:443/x", true},
        {"https://api.example.com", "http://api.example.com/x", false},
        {"https://api.example.com", "https://api.example.com:8443/x", false},
        {"https://api.example.com", "https://example.com/x", false},
        {"https://api.example.com", "https://api.example.com.evil.test/x", false},
        {"https://api.example.com", "/auth/me", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/x", true},
        {"http://127.0.0.1:8080", "http://127.0.0.1/x", false},
        {"http://127.0.0.1:8080", "http://127.0.0.2:8080/x", false},
        // Only the scheme differs; the port is the same, given or by default.
        {"https://api.example.com:8443", "http://api.example.com:8443/x", false},
        {"https://api.example.com:80", "http://api.example.com/x", false},
        {"http://127.0.0.1:8080", "https://127.0.0.1:8080/x", false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(ServerConfig::setBaseUrl(QString::fromUtf8(c.base))) << c.base;
        EXPECT_EQ(ServerConfig::isServerOrigin(QUrl(QString::fromUtf8(c.url))), c.same) << c.base << " " << c.url;
    }
}
