#include "config/server_config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

TEST(ServerConfig, HttpsRequiredExceptOnLoopback)
{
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
    file.close();
    ServerConfig::load();
    EXPECT_EQ(ServerConfig::baseUrl(), QStringLiteral("http://127.0.0.1:8765"));

    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"server_base_url": "http://evil.example.com"})");
    file.close();
    ServerConfig::load();
    EXPECT_EQ(ServerConfig::baseUrl(), ServerConfig::defaultBaseUrl);
    QFile::remove(path);
}
