/*
 * Checks Platform, the process-wide holder of the services the program uses. It gives out the
 * Linux services by default, hands out whatever was installed in their place, and swaps a secret
 * store that does not work for one in memory. The tests install fakes, act on them, and look at
 * the result through Platform's own accessors.
 */
#include "platform/platform.h"

#include "platform/keychain_secret_store.h"
#include "platform/linux_device_info.h"
#include "platform/memory_secret_store.h"
#include "platform/network_information_connectivity.h"
#include "platform/system_clock.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_device_info.h"
#include "support/fake_secret_store.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

// Installed services stay for the rest of the process, so each test ends by dropping them;
// otherwise the test of the defaults could meet a fake.
class PlatformTest : public testing::Test {
protected:
    void TearDown() override { Platform::reset(); }
};

TEST_F(PlatformTest, DefaultsAreTheLinuxServices)
{
    EXPECT_NE(dynamic_cast<KeychainSecretStore *>(&Platform::secretStore()), nullptr);
    EXPECT_NE(dynamic_cast<LinuxDeviceInfo *>(&Platform::deviceInfo()), nullptr);
    EXPECT_NE(dynamic_cast<NetworkInformationConnectivity *>(&Platform::connectivity()), nullptr);
    EXPECT_NE(dynamic_cast<SystemClock *>(&Platform::clock()), nullptr);
    // Two calls must give the same object, since callers may keep a reference or connect to its
    // signals.
    EXPECT_EQ(&Platform::clock(), &Platform::clock());
}

TEST_F(PlatformTest, InstalledServicesAreHandedOut)
{
    auto clock = std::make_unique<FakeClock>();
    // The pointer is taken before the move, which leaves the unique_ptr empty. Platform then owns
    // the clock, so the pointer holds only until the clock is replaced or reset.
    FakeClock *fakeClock = clock.get();
    Platform::setClock(std::move(clock));
    fakeClock->advance(1500);
    EXPECT_EQ(Platform::clock().now(), QDateTime(QDate(2024, 3, 5), QTime(9, 30, 1, 500)));

    auto connectivity = std::make_unique<FakeConnectivity>();
    FakeConnectivity *fakeConnectivity = connectivity.get();
    Platform::setConnectivity(std::move(connectivity));
    // The spy listens on the object Platform hands out, while the change below goes through the
    // fake's own pointer, so the signal also shows that the two are the same object.
    QSignalSpy spy(&Platform::connectivity(), &Connectivity::onlineChanged);
    fakeConnectivity->setOnline(false);
    EXPECT_FALSE(Platform::connectivity().isOnline());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), false);

    auto device = std::make_unique<FakeDeviceInfo>();
    device->machine = QStringLiteral("abc");
    Platform::setDeviceInfo(std::move(device));
    EXPECT_EQ(Platform::deviceInfo().machineId(), QStringLiteral("abc"));
}

TEST_F(PlatformTest, WorkingSecretStoreIsKept)
{
    auto store = std::make_unique<FakeSecretStore>();
    SecretStore *fake = store.get();
    Platform::setSecretStore(std::move(store));
    EXPECT_TRUE(test::await(Platform::ensureWorkingSecretStore()));
    // The address is compared, because a store that works must stay in place and not be swapped
    // for another one of its kind.
    EXPECT_EQ(&Platform::secretStore(), fake);
}

TEST_F(PlatformTest, BrokenSecretStoreIsReplacedBySessionMemory)
{
    auto store = std::make_unique<FakeSecretStore>();
    store->setFailing(true);
    Platform::setSecretStore(std::move(store));
    // False reports that the installed store did not work and that secrets now last only as long
    // as the process.
    EXPECT_FALSE(test::await(Platform::ensureWorkingSecretStore()));
    // Fetched after the check, because a reference taken earlier would belong to the store that
    // was replaced.
    SecretStore &now = Platform::secretStore();
    EXPECT_NE(dynamic_cast<MemorySecretStore *>(&now), nullptr);
    EXPECT_TRUE(test::await(now.write(QStringLiteral("auth_token"), QStringLiteral("t"))));
    EXPECT_EQ(test::await(now.read(QStringLiteral("auth_token"))), QStringLiteral("t"));
}

}  // namespace
