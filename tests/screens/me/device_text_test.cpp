/*
 * Checks the small text functions behind the device list and the phone line: titles, the test for
 * the current device, time texts and masking. They are called directly with tables of input and
 * expected result, with no window or server.
 */
#include "screens/me/device_text.h"
#include "utils/phone_mask.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QDateTime>

TEST(DeviceText, TitleFallsBackToTheTypeLabel)
{
    // A non-empty name wins over the type. Known types match in either case, an unknown one such
    // as "tv" is shown as it stands, and a missing or null type gives "Unknown".
    const struct {
        QJsonObject device;
        const char *title;
    } cases[] = {
        {QJsonObject{{"device_type", "windows"}, {"device_name", ""}}, "Windows"},
        {QJsonObject{{"device_type", "Windows"}}, "Windows"},
        {QJsonObject{{"device_type", "macos"}}, "macOS"},
        {QJsonObject{{"device_type", "ios"}}, "iOS"},
        {QJsonObject{{"device_type", "linux"}}, "Linux"},
        {QJsonObject{{"device_type", "web"}}, "Web"},
        {QJsonObject{{"device_type", "android"}}, "Android"},
        {QJsonObject{{"device_type", "tv"}}, "tv"},
        {QJsonObject{}, "Unknown"},
        {QJsonObject{{"device_type", QJsonValue::Null}}, "Unknown"},
        {QJsonObject{{"device_type", "linux"}, {"device_name", "书房"}}, "书房"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deviceTitle(Device(c.device)), QString::fromUtf8(c.title)) << c.title;
}

TEST(DeviceText, CurrentDeviceComparesIdTexts)
{
    // Ids are compared as text, so the number 7 equals "7". A device whose id is missing or null
    // is the current one only when no current id is known either.
    const struct {
        QJsonObject device;
        std::optional<QString> current;
        bool isCurrent;
    } cases[] = {
        {QJsonObject{{"id", 7}}, QStringLiteral("7"), true},
        {QJsonObject{{"id", "7"}}, QStringLiteral("7"), true},
        {QJsonObject{{"id", "8"}}, QStringLiteral("7"), false},
        {QJsonObject{}, std::nullopt, true},
        {QJsonObject{{"id", QJsonValue::Null}}, std::nullopt, true},
        {QJsonObject{}, QStringLiteral("7"), false},
        {QJsonObject{{"id", "7"}}, std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isCurrentDevice(Device(c.device), c.current), c.isCurrent)
            << testing::PrintToString(c.device) << " " << c.current.value_or("none").toStdString();
    // A missing id reads as an empty string, and a number as its digits.
    EXPECT_EQ(Device(QJsonObject{}).id(), QString(""));
    EXPECT_EQ(Device(QJsonObject{{"id", 7}}).id(), QStringLiteral("7"));
}

TEST(DeviceText, TimeTextsAndLocalTime)
{
    // The expected texts go through the local zone of the machine, so the test holds in any zone.
    // With the +08:00 offset, 01:05 is 17:05 UTC on the day before.
    const QString utcLocal =
        QDateTime(QDate(2025, 3, 4), QTime(1, 5), Qt::UTC).toLocalTime().toString("yyyy-MM-dd HH:mm");
    const QString offsetLocal = QDateTime(QDate(2025, 3, 4), QTime(1, 5), Qt::OffsetFromUTC, 8 * 3600)
                                    .toLocalTime()
                                    .toString("yyyy-MM-dd HH:mm");
    // Times with a zone are converted, and those without one keep their clock time. A date alone
    // gets 00:00. Text that cannot be read as a time is not rejected: "yesterday" comes back
    // whole, and the form with slashes only loses its T and its seconds.
    const struct {
        const char *text;
        QString shown;
    } cases[] = {
        {"2025-03-04T01:05:00Z", utcLocal},
        {"2025-03-04T01:05:00.123456+08:00", offsetLocal},
        {"2025-03-04 01:05", QStringLiteral("2025-03-04 01:05")},
        {"2025-03-04", QStringLiteral("2025-03-04 00:00")},
        {"2025-03-04T9:05", QStringLiteral("2025-03-04T9:05")},
        {"yesterday", QStringLiteral("yesterday")},
        {"2025/03/04T01:05:00", QStringLiteral("2025/03/04 01:05")},
        {"", QString("")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fmtLocalTime(QString::fromLatin1(c.text)), c.shown) << c.text;

    // The last login takes precedence even when it is unreadable. The creation time is used only
    // when the login is empty, and with both empty a fixed text stands in.
    EXPECT_EQ(formatDeviceTime("yesterday", "2025-03-04"), QStringLiteral("最后登录 yesterday"));
    EXPECT_EQ(formatDeviceTime("", "2025-03-04"), QStringLiteral("创建于 2025-03-04 00:00"));
    EXPECT_EQ(formatDeviceTime("", ""), QStringLiteral("尚未登录"));
}

TEST(PhoneMask, HidesTheMiddleOfElevenCharacters)
{
    // The length decides: eleven characters are masked, while eight, twelve or none come back
    // unchanged.
    const struct {
        const char *phone;
        const char *masked;
    } cases[] = {
        {"13812345678", "138****5678"},
        {"12345678", "12345678"},
        {"138123456789", "138123456789"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskPhone(QString::fromLatin1(c.phone)), QString::fromLatin1(c.masked));
}
