/*
 * Checks that a coroutine awaiting SignalOrDestroyed goes on after the signal, after the object's
 * destruction, or at once if there is no object.
 */
#include "utils/signal_or_destroyed.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

QCoro::Task<void> waitFor(QObject *object, bool &resumed)
{
    SignalOrDestroyed waiter(object, &QObject::objectNameChanged);
    co_await waiter;
    resumed = true;
}

TEST(SignalOrDestroyedTest, ResumesOnTheSignalFromTheEventLoop)
{
    QObject object;
    bool resumed = false;
    // The coroutine runs up to its co_await within this call, so it is already waiting when the
    // name changes. It refers to resumed, which must outlive it.
    auto task = waitFor(&object, resumed);
    object.setObjectName(QStringLiteral("renamed"));
    EXPECT_FALSE(resumed);  // never inside the emission
    EXPECT_TRUE(test::spinUntil([&] { return resumed; }));
}

TEST(SignalOrDestroyedTest, ResumesWhenTheObjectIsDestroyed)
{
    auto *object = new QObject;
    bool resumed = false;
    auto task = waitFor(object, resumed);
    delete object;
    EXPECT_TRUE(test::spinUntil([&] { return resumed; }));
}

TEST(SignalOrDestroyedTest, DoesNotWaitForAnObjectAlreadyGone)
{
    bool resumed = false;
    auto task = waitFor(nullptr, resumed);
    // No event loop has run here, so the coroutine cannot have been suspended.
    EXPECT_TRUE(resumed);
}

}  // namespace
