/*
 * Checks that the store in memory and the one on the system keychain keep the same rules: a
 * missing key reads as nothing, a second write replaces the first, and removing twice succeeds.
 * One shared routine runs against both and awaits each result, as the calls answer asynchronously.
 * The keychain tests work on real entries, so they use fresh keys, remove what they wrote, and
 * skip without a session bus.
 */
#include "platform/keychain_secret_store.h"
#include "platform/memory_secret_store.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {

// What every secret store must do; keys are unique so runs never meet old entries.
void expectSecretStoreBasics(SecretStore &store)
{
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Quotes, dollar signs, Chinese text and a character beyond 16 bits would each come back
    // changed if a store quoted or encoded values wrongly.
    const QString value = QStringLiteral("密码 pa$$ \"quoted\" 🔑");

    EXPECT_EQ(test::await(store.read(key)), std::nullopt);
    EXPECT_TRUE(test::await(store.write(key, value)));
    EXPECT_EQ(test::await(store.read(key)), value);
    EXPECT_TRUE(test::await(store.write(key, QStringLiteral("第二个"))));
    EXPECT_EQ(test::await(store.read(key)), QStringLiteral("第二个"));
    EXPECT_TRUE(test::await(store.remove(key)));
    EXPECT_EQ(test::await(store.read(key)), std::nullopt);
    EXPECT_TRUE(test::await(store.remove(key)));  // already gone is fine
}

TEST(MemorySecretStore, RoundTripMissingAndRemove)
{
    MemorySecretStore store;
    EXPECT_TRUE(store.isAvailable());
    expectSecretStoreBasics(store);
    EXPECT_TRUE(test::await(store.probe()));
}

// Uses the real keychain: scripts/with-test-session.sh provides a private D-Bus
// session with an unlocked keyring. A plain run without a session bus skips.
class KeychainIntegration : public testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS unset); "
                            "run under scripts/with-test-session.sh to use a real Secret Service";
    }
};

TEST_F(KeychainIntegration, ProbeThenRoundTripMissingAndRemove)
{
    KeychainSecretStore store;
    EXPECT_EQ(store.service(), QStringLiteral("QuillMoss"));
    // Stops the test when the probe fails, so a keyring that does not work gives one clear message
    // instead of a row of failed expectations.
    ASSERT_TRUE(test::await(store.probe(), 30000)) << "the Secret Service of the test session does not work";
    EXPECT_TRUE(store.isAvailable());
    expectSecretStoreBasics(store);
}

TEST_F(KeychainIntegration, ServicesAreSeparate)
{
    KeychainSecretStore ours;
    KeychainSecretStore other(QStringLiteral("QuillMossOtherTest"));
    const QString key = QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // This must succeed, or the empty read from the other service would prove nothing.
    ASSERT_TRUE(test::await(ours.write(key, QStringLiteral("令牌"))));
    EXPECT_EQ(test::await(other.read(key)), std::nullopt);
    // Read again after the other store was asked, to show that the value was there all along and
    // only the service name kept it apart.
    EXPECT_EQ(test::await(ours.read(key)), QStringLiteral("令牌"));
    // Entries in a real keychain outlive the store object, so the test takes its own away.
    EXPECT_TRUE(test::await(ours.remove(key)));
}

}  // namespace
