/*
 * Checks that Platform serves the system time zone until a test installs a fake, and that it then
 * returns the installed object itself.
 */
#include "platform/platform.h"
#include "platform/system_time_zone_source.h"
#include "support/fake_notification_backend.h"
#include "support/fake_time_zone_source.h"

#include <gtest/gtest.h>

#include <QTimeZone>

TEST(TimeZoneSourceTest, TheDefaultNamesTheSystemZoneAndTestsCanReplaceIt)
{
    ASSERT_NE(dynamic_cast<SystemTimeZoneSource *>(&Platform::timeZoneSource()), nullptr);
    const QByteArray id = Platform::timeZoneSource().localZoneId();
    EXPECT_EQ(id, QTimeZone::systemTimeZoneId());
    EXPECT_TRUE(QTimeZone(id).isValid());

    Platform::setTimeZoneSource(std::make_unique<FakeTimeZoneSource>("Europe/Berlin"));
    EXPECT_EQ(Platform::timeZoneSource().localZoneId(), QByteArray("Europe/Berlin"));
    auto backend = std::make_unique<FakeNotificationBackend>();
    // Taken before the move, which leaves the unique_ptr empty; the address is needed for the
    // comparison.
    FakeNotificationBackend *fake = backend.get();
    Platform::setNotificationBackend(std::move(backend));
    EXPECT_EQ(&Platform::notificationBackend(), fake);
    Platform::reset();
}
