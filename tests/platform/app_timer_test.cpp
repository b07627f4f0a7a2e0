/*
 * Checks AppTimer on both sources it can run on: a fake one whose time moves only when a test
 * advances it, and the system one on Qt's event loop. The cases cover the order of firing,
 * restarting, a timer destroyed by another one's callback, and single-shot calls bound to a
 * context object. A fake has to be installed before the timers that are to run on it are started.
 */
#include "platform/app_timer.h"

#include "platform/platform.h"
#include "platform/system_timer_source.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_timer_source.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Platform keeps its services for the whole process, so a fake left installed would also serve the
// next test.
class AppTimerTest : public testing::Test {
protected:
    void TearDown() override { Platform::reset(); }
};

TEST_F(AppTimerTest, FakeTimersFireInTimeOrderOnlyWhenTimeMovesOn)
{
    FakeClock clock;
    FakeTimerSource &timers = FakeTimerSource::install(&clock);
    QStringList fired;
    AppTimer repeating;
    repeating.setInterval(300);
    QObject::connect(&repeating, &AppTimer::timeout, [&] { fired << QStringLiteral("r%1").arg(timers.elapsed()); });
    AppTimer once;
    once.setSingleShot(true);
    QObject::connect(&once, &AppTimer::timeout, [&] { fired << QStringLiteral("o%1").arg(timers.elapsed()); });
    repeating.start();
    once.start(500);
    EXPECT_EQ(timers.activeCount(), 2);

    timers.advance(299);
    EXPECT_TRUE(fired.isEmpty());
    // 299 + 701 reaches 1000 in one step, yet each timer must fire at its own due time. During a
    // callback elapsed() therefore gives 300, 500, 600 or 900, not 1000.
    timers.advance(701);
    EXPECT_EQ(fired, (QStringList{"r300", "o500", "r600", "r900"}));
    EXPECT_FALSE(once.isActive());
    EXPECT_TRUE(repeating.isActive());
    EXPECT_EQ(clock.now(), QDateTime(QDate(2024, 3, 5), QTime(9, 30, 1)));

    // Restarting moves the due time; stopping drops it.
    fired.clear();
    timers.advance(200);  // now 1200: the repeating timer is due again at once
    EXPECT_EQ(fired, QStringList{"r1200"});
    // The restart at 1200 moves the due time to 2200. Advancing by 999 ends at 2199, one short of
    // it, so nothing new fires.
    repeating.start(1000);
    timers.advance(999);
    EXPECT_EQ(fired, QStringList{"r1200"});
    repeating.stop();
    timers.advance(5000);
    EXPECT_EQ(fired, QStringList{"r1200"});
    EXPECT_FALSE(timers.fireNext());
}

TEST_F(AppTimerTest, ATimerStoppedOrDestroyedByAnotherNeverFires)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    auto victim = std::make_unique<AppTimer>();
    AppTimer killer;
    int victimFired = 0;
    QObject::connect(victim.get(), &AppTimer::timeout, [&] { ++victimFired; });
    QObject::connect(&killer, &AppTimer::timeout, [&] { victim.reset(); });
    killer.setSingleShot(true);
    killer.start(10);
    // Both timers are due at 10, but the killer was started first and fires first. The victim is
    // destroyed while already due in the same step, and the source has to drop it without calling
    // it.
    victim->start(10);
    timers.advance(100);
    EXPECT_EQ(victimFired, 0);
    EXPECT_EQ(victim, nullptr);
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST_F(AppTimerTest, SingleShotCallsOnceAndNotForAGoneContext)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    int calls = 0;
    auto context = std::make_unique<QObject>();
    AppTimer::singleShot(500, context.get(), [&] { ++calls; });
    timers.advance(499);
    EXPECT_EQ(calls, 0);
    timers.advance(1000);
    EXPECT_EQ(calls, 1);

    AppTimer::singleShot(500, context.get(), [&] { ++calls; });
    // The context goes away while the call is still pending, so the count must stay at 1 after the
    // due time has passed.
    context.reset();
    timers.advance(1000);
    EXPECT_EQ(calls, 1);
}

TEST_F(AppTimerTest, TimersOutliveTheFakeTheyWereMadeWith)
{
    FakeTimerSource::install();
    AppTimer timer;
    timer.start(10);
    Platform::setTimerSource(nullptr);  // the fake is gone
    // Losing its source makes a running timer inactive. The two calls after this have no
    // expectation of their own; the point is that they run without touching the destroyed fake.
    EXPECT_FALSE(timer.isActive());
    timer.stop();
    timer.start(10);
}

TEST_F(AppTimerTest, TheSystemSourceRunsOnTheEventLoop)
{
    EXPECT_NE(dynamic_cast<SystemTimerSource *>(&Platform::timerSource()), nullptr);
    AppTimer timer;
    timer.setSingleShot(true);
    bool fired = false;
    QObject::connect(&timer, &AppTimer::timeout, [&] { fired = true; });
    // Even with a zero interval the timeout waits for the event loop, so the timer is still active
    // right after the start.
    timer.start(0);
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(test::spinUntil([&] { return fired; }));
    EXPECT_FALSE(timer.isActive());
}

}  // namespace
