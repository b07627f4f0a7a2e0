/*
 * Runs the single-copy rule against real local sockets: the first instance to claim a data folder
 * becomes primary, and a later claim on the same folder fails and makes the primary emit
 * raiseRequested. The signal arrives through the event loop, so the tests spin until the spy has
 * counted it.
 */
#include "platform/single_instance.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString folder(const QString &name = QStringLiteral("QuillMoss")) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, ASecondStartRaisesTheFirstInsteadOfRunning)
{
    SingleInstance first(folder());
    ASSERT_TRUE(first.claim());
    EXPECT_TRUE(first.isPrimary());
    // The spy is connected before the second claim, so a request delivered during that claim is
    // counted too.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    SingleInstance second(folder());
    EXPECT_FALSE(second.claim());
    EXPECT_FALSE(second.isPrimary());
    EXPECT_TRUE(test::spinUntil([&] { return raised.count() == 1; }));

    // Each later start knocks once more.
    SingleInstance third(folder());
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(test::spinUntil([&] { return raised.count() == 2; }));
}

TEST_F(SingleInstanceTest, OnePerDataFolder)
{
    SingleInstance mine(folder(QStringLiteral("a")));
    SingleInstance other(folder(QStringLiteral("b")));
    EXPECT_TRUE(mine.claim());
    EXPECT_TRUE(other.claim());
    // The name depends on the folder alone, and a trailing slash does not make it a different one.
    EXPECT_NE(SingleInstance::socketNameFor(folder(QStringLiteral("a"))),
              SingleInstance::socketNameFor(folder(QStringLiteral("b"))));
    EXPECT_EQ(SingleInstance::socketNameFor(folder(QStringLiteral("a"))),
              SingleInstance::socketNameFor(folder(QStringLiteral("a")) + "/"));
}

TEST_F(SingleInstanceTest, TheNextStartRunsOnceTheFirstHasEnded)
{
    auto first = std::make_unique<SingleInstance>(folder());
    ASSERT_TRUE(first->claim());
    // The name has to be free as soon as the first instance is destroyed, because the next claim
    // follows without a turn of the event loop.
    first.reset();
    SingleInstance next(folder());
    EXPECT_TRUE(next.claim());
    QSignalSpy raised(&next, &SingleInstance::raiseRequested);
    SingleInstance later(folder());
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(test::spinUntil([&] { return raised.count() == 1; }));
}

TEST_F(SingleInstanceTest, OtherTalkOnTheSocketRaisesNothing)
{
    SingleInstance first(folder());
    ASSERT_TRUE(first.claim());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::socketNameFor(folder()));
    ASSERT_TRUE(socket.waitForConnected(1000));
    // A line that is no raise request is read and dropped. Waiting for the hang-up below makes the
    // zero count meaningful, since the server has dealt with the bytes by then.
    socket.write("open /etc/passwd\n");
    ASSERT_TRUE(socket.waitForBytesWritten(1000));
    // The server answers a request by hanging up.
    EXPECT_TRUE(test::spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(raised.count(), 0);
}

}  // namespace
