/*
 * Checks that the notification registration takes its name, model id and activator GUID from the
 * settings file, and that each field falls back to its default by itself when the file or a usable
 * value is missing.
 */
#include "config/notification_config.h"

#include "config/server_config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class NotificationConfigTest : public testing::Test {
protected:
    // The settings path is shared with other tests in the process, so a file left behind would
    // change their results.
    void TearDown() override { QFile::remove(ServerConfig::settingsPath()); }
    void writeSettings(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(ServerConfig::settingsPath()).path());
        QFile file(ServerConfig::settingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

}  // namespace

TEST_F(NotificationConfigTest, DefaultsWithoutSettings)
{
    QFile::remove(ServerConfig::settingsPath());
    const NotificationRegistration r = NotificationConfig::registration();
    EXPECT_EQ(r.appName, QStringLiteral("QuillMoss"));
    EXPECT_EQ(r.appUserModelId, QStringLiteral("com.quillmoss.app"));
    EXPECT_EQ(r.activatorGuid, NotificationConfig::defaultActivatorGuid);
}

TEST_F(NotificationConfigTest, SettingsOverrideAndBadValuesKeepDefaults)
{
    // One good value beside two bad ones: the number 5 is not a string and the GUID is blank, so
    // those two keep their defaults while the name is still taken.
    writeSettings(R"({"notification_app_name": "QuillMoss Dev", "notification_app_user_model_id": 5,
                      "notification_activator_guid": "  "})");
    const NotificationRegistration r = NotificationConfig::registration();
    EXPECT_EQ(r.appName, QStringLiteral("QuillMoss Dev"));
    EXPECT_EQ(r.appUserModelId, QStringLiteral("com.quillmoss.app"));
    EXPECT_EQ(r.activatorGuid, NotificationConfig::defaultActivatorGuid);
}
