/*
 * Drives ReminderService against a scripted server and a clock that the tests move by hand. A poll
 * fetches the due reminders, hands the new ones to a receiver and acknowledges their ids in a
 * separate request that it does not wait for. Apart from that, the tasks given to
 * scheduleFromTasks aim a timer at the earliest future reminder, and when it fires the service
 * polls and aims again. Starting the service sets off a first poll by itself, so tests wait for
 * that one before they count requests. Before claiming that something did not happen, many tests
 * call settle so that outstanding traffic can finish.
 */
#include "services/reminder_service.h"

#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/settle.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTimeZone>

namespace {

// 09:30 UTC, whatever zone the machine is in.
const QDateTime kNow = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC).toLocalTime();

// The id is a QJsonValue because the server may send a number as well as a string.
QJsonObject reminder(const QJsonValue &id, const QString &at, const QString &title = QStringLiteral("周报"))
{
    return QJsonObject{{"id", id}, {"next_reminder_at", at}, {"title", title}};
}

// Undefined leaves the key out, while Null stores it with a null value, so a test can tell a
// missing time from a cleared one.
Task taskAt(const QString &id, const QJsonValue &at)
{
    QJsonObject data{{"id", id}, {"title", "t"}};
    if (!at.isUndefined())
        data.insert(QStringLiteral("next_reminder_at"), at);
    return Task(data);
}

// Milliseconds are kept so that half a second is not lost: kNow plus 500 ms becomes
// 2024-03-05T09:30:00.500Z.
QString iso(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

class ReminderServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto fake = std::make_unique<FakeClock>(kNow);
        // The raw pointer is taken before ownership moves to Platform; tests use it to move the
        // time.
        clock = fake.get();
        Platform::setClock(std::move(fake));
        service.onReminders = [this](const QList<QJsonObject> &batch) { delivered.append(batch); };
        test::session().setToken(QStringLiteral("tok"));
    }
    void TearDown() override
    {
        // An acknowledgement still on its way reaches this test's server, not the next test.
        EXPECT_TRUE(test::settle());
        // The handler is static, so one set by a test would otherwise still be in place for the
        // next.
        ApiClient::onUnauthorized = nullptr;
    }

    // The reply stays in force for later polls until it is scripted again.
    void reply(const QJsonArray &items) { ctx.server.onJson("GET", "/tasks/reminders", 200, items); }
    // Returns when the poll is over; its acknowledgement may still be under way, which is what
    // waitForAcks is for.
    void poll() { test::await(service.check()); }
    // One inner array for each request, in the order received, so a comparison covers both the
    // batching and the ids.
    QList<QJsonArray> ackedIds() const
    {
        QList<QJsonArray> out;
        for (const RestRequest &r : ctx.server.requestsTo("POST", "/tasks/reminders/ack"))
            out.append(FakeServer::jsonBody(r).value(QLatin1String("task_ids")).toArray());
        return out;
    }
    // Acknowledgements are not awaited by the poll.
    void waitForAcks(int n)
    {
        // Waits for at least n, so a surplus acknowledgement does not stall the test; comparing
        // ackedIds afterwards reveals it.
        ASSERT_TRUE(test::spinUntil([&] { return ackedIds().size() >= n; }));
    }

    TestContext ctx;
    FakeClock *clock = nullptr;
    // Declared after ctx and so destroyed before it: the server outlives the service that talks to
    // it.
    ReminderService service;
    QList<QJsonObject> delivered;
};

}  // namespace

TEST_F(ReminderServiceTest, HandsEachReminderOverOnceAndAcknowledgesIt)
{
    // Mixes a string id with a numeric one, and a time without a zone with one in UTC.
    const QJsonArray first{reminder("t1", "2024-03-05T09:30:00"), reminder(5, "2024-03-05T09:00:00Z")};
    reply(first);

    service.start();
    ASSERT_TRUE(test::spinUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered.at(0), first.at(0).toObject());  // the server's map, unchanged
    EXPECT_EQ(delivered.at(1), first.at(1).toObject());
    const RestRequest get = ctx.server.requestsTo("GET", "/tasks/reminders").first();
    EXPECT_EQ(get.header("Authorization"), QByteArray("Bearer tok"));
    EXPECT_EQ(get.header("Content-Type"), QByteArray("application/json"));
    waitForAcks(1);
    // Both ids go out in one request, and the number 5 is sent as the string "5".
    EXPECT_EQ(ackedIds().at(0), (QJsonArray{"t1", "5"}));
    EXPECT_EQ(ctx.server.requestsTo("POST", "/tasks/reminders/ack").first().header("Authorization"),
              QByteArray("Bearer tok"));

    // The server repeats itself until it has seen the acknowledgement.
    poll();
    poll();
    EXPECT_EQ(delivered.size(), 2);

    // A new reminder time of the same task is a new reminder.
    reply({reminder("t1", "2024-03-06T09:30:00")});
    poll();
    ASSERT_EQ(delivered.size(), 3);
    waitForAcks(2);
    ASSERT_TRUE(test::settle());  // no third ack on its way
    // Two requests in all: the repeated polls in between did not acknowledge t1 and 5 again.
    EXPECT_EQ(ackedIds(), (QList<QJsonArray>{{"t1", "5"}, {"t1"}}));
}

TEST_F(ReminderServiceTest, RepliesThatAreNotAListOfRemindersHandNothingOver)
{
    bool unauthorized = false;
    ApiClient::onUnauthorized = [&] { unauthorized = true; };
    // A list that would be handed over with status 200, so in the first two cases the status alone
    // is the reason for refusing it.
    const QByteArray list = toJsonBytes(QJsonArray{reminder("t1", "2024-03-05T09:30:00")});
    const struct {
        const char *what;
        RestReply reply;
    } cases[] = {
        {"status 201", RestReply::json(201, list)},
        {"status 401", RestReply::json(401, list)},
        {"a map", RestReply::json(200, toJsonBytes(QJsonObject{{"items", QJsonArray{reminder("t1", "x")}}}))},
        {"not JSON", RestReply::json(200, "<html>")},
        {"no connection", RestReply{.drop = true}},
    };
    service.start();
    // The poll set off by start() must end first, so that each round below runs a poll of its own
    // against its own reply.
    ASSERT_TRUE(test::spinUntil([&] { return !service.isChecking(); }));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ctx.server.on("GET", "/tasks/reminders", c.reply);
        poll();
        // A failed poll must clear the flag just as a good one does.
        EXPECT_FALSE(service.isChecking());
    }
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(ctx.server.count("POST", "/tasks/reminders/ack"), 0);
    EXPECT_FALSE(unauthorized);  // this request does not go through the unauthorized handler
}

TEST_F(ReminderServiceTest, IncompleteEntriesAreNeitherHandedOverNorAcknowledged)
{
    // Seven entries, six of them unusable: a number, a string, no time, no id, an empty id and a
    // null time. They are skipped one by one and do not spoil the good one at the end.
    reply({1, "text", QJsonObject{{"id", "a"}}, QJsonObject{{"next_reminder_at", "2024-03-05T09:30:00"}},
           reminder("", "2024-03-05T09:30:00"), QJsonObject{{"id", "c"}, {"next_reminder_at", QJsonValue::Null}},
           reminder("b", "2024-03-05T09:30:00")});
    service.start();
    waitForAcks(1);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered.first().value("id"), QJsonValue("b"));
    EXPECT_EQ(ackedIds(), (QList<QJsonArray>{{"b"}}));
}

TEST_F(ReminderServiceTest, WithoutAReceiverRemindersAreRememberedButNotAcknowledged)
{
    // Takes away the fixture's callback; with no signal connected either, nobody receives the
    // batch.
    service.onReminders = nullptr;
    reply({reminder("t1", "2024-03-05T09:30:00")});
    service.start();
    ASSERT_TRUE(
        test::spinUntil([&] { return ctx.server.count("GET", "/tasks/reminders") == 1 && !service.isChecking(); }));

    // A receiver connected later does not get what was dropped.
    QList<QJsonObject> signalled;
    QObject::connect(&service, &ReminderService::remindersDue,
                     [&](const QList<QJsonObject> &batch) { signalled.append(batch); });
    poll();
    // The server sent t1 again, but the first poll had already remembered it, so it counts as old.
    EXPECT_TRUE(signalled.isEmpty());

    reply({reminder("t2", "2024-03-05T09:30:00")});
    poll();
    ASSERT_EQ(signalled.size(), 1);  // the signal alone is a receiver
    EXPECT_EQ(signalled.first().value("id"), QJsonValue("t2"));
    waitForAcks(1);
    ASSERT_TRUE(test::settle());
    // t1 stays unacknowledged because nobody received it.
    EXPECT_EQ(ackedIds(), (QList<QJsonArray>{{"t2"}}));
}

TEST_F(ReminderServiceTest, RemembersAtMostFiveHundredAndForgetsTheOldestFirst)
{
    QJsonArray many;
    // One more than the limit: all 501 are handed over, but remembering t500 pushes out t0.
    for (int i = 0; i < 501; ++i)
        many.append(reminder(QStringLiteral("t%1").arg(i), "2024-03-05T09:30:00"));
    reply(many);
    service.start();
    ASSERT_TRUE(test::spinUntil([&] { return delivered.size() == 501; }));

    // t1 stands first so that it is looked up before remembering t0 again can push it out. It is
    // still known and skipped, while t0 counts as new, which makes 502.
    reply({reminder("t1", "2024-03-05T09:30:00"), reminder("t0", "2024-03-05T09:30:00")});
    poll();
    ASSERT_EQ(delivered.size(), 502);
    EXPECT_EQ(delivered.last().value("id"), QJsonValue("t0"));
}

TEST_F(ReminderServiceTest, StopForgetsTheTokenTheTasksAndWhatWasHandedOver)
{
    reply({reminder("t1", "2024-03-05T09:30:00")});
    service.start();
    ASSERT_TRUE(test::spinUntil([&] { return delivered.size() == 1; }));
    // Gives stop() a timer and a task list to clear; the checks below would otherwise pass on a
    // service that never had them.
    service.scheduleFromTasks({taskAt("t1", iso(kNow.addSecs(600)))});
    ASSERT_TRUE(service.timerTarget());

    service.stop();
    EXPECT_FALSE(service.isStarted());
    EXPECT_FALSE(service.timerTarget());
    EXPECT_FALSE(service.timerIntervalMs());
    EXPECT_TRUE(service.tasks().isEmpty());
    // Empties the log so that the counts and first() below see only requests made after the stop.
    ctx.server.clearRequests();
    poll();
    EXPECT_EQ(ctx.server.count("GET", "/tasks/reminders"), 0);  // stopped, no poll

    test::session().setToken(QStringLiteral("tok2"));
    service.start();
    // Same id and same time as before: it arrives again only because stop() cleared the memory.
    // The list is the fixture's own and still holds the first copy, hence 2.
    ASSERT_TRUE(test::spinUntil([&] { return delivered.size() == 2; }));  // handed over again
    EXPECT_EQ(ctx.server.requestsTo("GET", "/tasks/reminders").first().header("Authorization"),
              QByteArray("Bearer tok2"));
}

TEST_F(ReminderServiceTest, APollUnderWayWhenStoppedHandsNothingOver)
{
    RestReply slow = RestReply::json(200, toJsonBytes(QJsonArray{reminder("t1", "2024-03-05T09:30:00")}));
    // Leaves time to stop the service between the arrival of the request and its reply.
    slow.delayMs = 300;
    ctx.server.on("GET", "/tasks/reminders", slow);
    service.start();
    // Stopping before the server has seen the request would test a poll that never began.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/tasks/reminders") == 1; }));
    service.stop();  // sign-out
    ASSERT_TRUE(test::settle());  // the slow reply has come and gone
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_EQ(ctx.server.count("POST", "/tasks/reminders/ack"), 0);

    // The dropped poll does not hold up the next run's.
    reply({reminder("t2", "2024-03-05T09:30:00")});
    service.start();
    ASSERT_TRUE(test::spinUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(delivered.first().value("id"), QJsonValue("t2"));
}

TEST_F(ReminderServiceTest, TimerWaitsForTheEarliestFutureReminderAtLeastOneSecond)
{
    // 17:35 at eight hours ahead of UTC is 09:35 UTC, five minutes after kNow or 300,000 ms.
    const QString inFiveMinutesOffset =
        QDateTime(QDate(2024, 3, 5), QTime(17, 35), QTimeZone(8 * 3600)).toString(Qt::ISODate);
    const QDateTime localTen = kNow.addSecs(600);
    const struct {
        const char *what;
        QList<Task> tasks;
        // The expected wait from kNow; empty means that no timer may be set. A reminder at exactly
        // kNow no longer counts as future.
        std::optional<qint64> delayMs;
    } cases[] = {
        {"half a second ahead", {taskAt("a", iso(kNow.addMSecs(500)))}, 1000},
        {"exactly now", {taskAt("a", iso(kNow))}, std::nullopt},
        {"only past, missing and unreadable",
         {taskAt("a", iso(kNow.addSecs(-1))), taskAt("b", QJsonValue::Undefined), taskAt("c", "soon"),
          taskAt("d", QJsonValue::Null)},
         std::nullopt},
        {"earliest of several",
         {taskAt("a", iso(kNow.addSecs(3600))), taskAt("b", iso(kNow.addSecs(-60))),
          taskAt("c", iso(kNow.addSecs(300))), taskAt("d", iso(kNow.addSecs(900)))},
         300'000},
        {"an offset names an instant", {taskAt("a", inFiveMinutesOffset)}, 300'000},
        {"no designator is local time",
         {taskAt("a", localTen.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")))},
         600'000},
    };
    // One service runs through all rows, so a row without a timer also shows that the one set by
    // the row before is cleared.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        service.scheduleFromTasks(c.tasks);
        // Tasks are kept even when none of them sets the timer.
        EXPECT_EQ(service.tasks().size(), c.tasks.size());
        if (!c.delayMs) {
            EXPECT_FALSE(service.timerTarget());
            EXPECT_FALSE(service.timerIntervalMs());
            continue;
        }
        ASSERT_TRUE(service.timerTarget());
        // The one-second minimum shifts the target as well: a reminder 500 ms ahead gives a target
        // 1000 ms ahead.
        EXPECT_EQ(*service.timerTarget(), kNow.addMSecs(*c.delayMs));
        EXPECT_EQ(service.timerIntervalMs(), std::min<qint64>(*c.delayMs, ReminderService::maxTimerSliceMs));
    }
}

TEST_F(ReminderServiceTest, AWaitLongerThanATimerHoldsIsTakenInSlices)
{
    service.start();
    ASSERT_TRUE(
        test::spinUntil([&] { return !service.isChecking() && ctx.server.count("GET", "/tasks/reminders") == 1; }));
    ctx.server.clearRequests();
    // 40 days are 3,456,000,000 ms, while an int ends at 2,147,483,647, a little under 25 days.
    const QDateTime far = kNow.addDays(40);  // beyond INT_MAX ms
    service.scheduleFromTasks({taskAt("a", iso(far))});
    EXPECT_EQ(service.timerIntervalMs(), ReminderService::maxTimerSliceMs);

    // The cast is needed because the product, 3,369,600,000, overflows an int.
    clock->advance(qint64(39) * 24 * 3600 * 1000);
    test::await(service.timerFired());  // a slice ends early: no poll, wait on
    EXPECT_EQ(ctx.server.count("GET", "/tasks/reminders"), 0);
    EXPECT_EQ(service.timerTarget(), far);
    // One day is left and the wait is still a full slice, so a slice is no longer than a day.
    EXPECT_EQ(service.timerIntervalMs(), ReminderService::maxTimerSliceMs);

    // Exactly at the target the firing counts as due and polls.
    clock->setNow(far);
    test::await(service.timerFired());
    EXPECT_EQ(ctx.server.count("GET", "/tasks/reminders"), 1);
    EXPECT_FALSE(service.timerTarget());  // nothing lies ahead any more
}

TEST_F(ReminderServiceTest, WhenTheTimerFiresItPollsAndWaitsForTheNextReminder)
{
    reply({reminder("a", iso(kNow.addMSecs(500)))});
    service.start();
    ASSERT_TRUE(
        test::spinUntil([&] { return !service.isChecking() && ctx.server.count("GET", "/tasks/reminders") == 1; }));
    service.scheduleFromTasks({taskAt("a", iso(kNow.addMSecs(500))), taskAt("b", iso(kNow.addSecs(3600)))});
    ASSERT_EQ(service.timerIntervalMs(), 1000);

    // This moves only the fake clock. The timer still runs its real second, and when it fires the
    // service finds the time already past.
    clock->advance(1000);
    reply({reminder("a", iso(kNow.addMSecs(500))), reminder("b2", iso(kNow.addMSecs(500)))});
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/tasks/reminders") == 2; }));  // the real timer
    ASSERT_TRUE(test::spinUntil([&] { return service.timerTarget() == kNow.addSecs(3600); }));
    // The first poll delivered a, so its repetition is dropped and b2 is the second.
    EXPECT_EQ(delivered.size(), 2);
    EXPECT_EQ(delivered.last().value("id"), QJsonValue("b2"));
}

TEST_F(ReminderServiceTest, WithoutATokenTheTimerStillRearms)
{
    // start() is not called, so the firing polls nothing, yet the timer moves on. After 10 seconds
    // a is exactly due and no longer ahead, which leaves b.
    service.scheduleFromTasks({taskAt("a", iso(kNow.addSecs(10))), taskAt("b", iso(kNow.addSecs(20)))});
    clock->advance(10'000);
    test::await(service.timerFired());
    EXPECT_EQ(ctx.server.count("GET", "/tasks/reminders"), 0);
    EXPECT_EQ(service.timerTarget(), kNow.addSecs(20));
}

TEST_F(ReminderServiceTest, RefreshPollsThenRearmsFromTheKeptTasks)
{
    // Scheduled before start(), which must keep both the tasks and the timer.
    service.scheduleFromTasks({taskAt("a", iso(kNow.addSecs(60)))});
    service.start();
    ASSERT_TRUE(test::spinUntil([&] { return !service.isChecking(); }));
    ctx.server.clearRequests();
    clock->advance(30'000);
    reply({reminder("a", "2024-03-05T09:31:00Z")});

    test::await(service.refresh());
    EXPECT_EQ(ctx.server.count("GET", "/tasks/reminders"), 1);
    EXPECT_EQ(delivered.size(), 1);
    EXPECT_EQ(service.timerTarget(), kNow.addSecs(60));
    // The target is a fixed instant, so with 30 of the 60 seconds gone the rearmed timer waits for
    // the other 30.
    EXPECT_EQ(service.timerIntervalMs(), 30'000);
}

TEST_F(ReminderServiceTest, EveryRequestCarriesTheSessionsCurrentToken)
{
    auto auth = ctx.signedIn(QStringLiteral("u1"), QStringLiteral("first-token"));
    reply({reminder("t1", "2024-03-05T09:30:00")});
    service.start();
    waitForAcks(1);

    ctx.server.onJson("POST", "/auth/refresh", 200, QJsonObject{{"token", "second-token"}});
    // The token changes while the service is running; it is not restarted, so it has to read the
    // token anew for each request.
    test::await(auth->refreshToken());
    ASSERT_EQ(auth->token(), QStringLiteral("second-token"));
    reply({reminder("t2", "2024-03-05T09:30:00")});
    poll();
    waitForAcks(2);

    // Collects the headers in order of arrival, so that the sequence of tokens can be compared.
    const auto tokens = [&](const QByteArray &method, const QString &path) {
        QStringList out;
        for (const RestRequest &r : ctx.server.requestsTo(method, path))
            out << QString::fromLatin1(r.header("Authorization"));
        return out;
    };
    const QStringList polls = tokens("GET", QStringLiteral("/tasks/reminders"));
    const QStringList acks = tokens("POST", QStringLiteral("/tasks/reminders/ack"));
    const QStringList expected{QStringLiteral("Bearer first-token"), QStringLiteral("Bearer second-token")};
    EXPECT_EQ(polls, expected);
    EXPECT_EQ(acks, expected);

    // A session without a token polls nothing, even while the run goes on.
    test::await(auth->logout());
    ASSERT_FALSE(auth->token());
    service.start();
    poll();
    ASSERT_TRUE(test::settle());
    // Still the two polls from before the sign-out.
    EXPECT_EQ(ctx.server.count("GET", "/tasks/reminders"), 2);
}

TEST_F(ReminderServiceTest, AfterEachChangeTheTimerAimsWhereAFreshScheduleWould)
{
    const auto at = [](int minutes) { return iso(kNow.addSecs(minutes * 60)); };
    QList<Task> tasks{taskAt("a", at(10)), taskAt("b", at(20)), taskAt("c", at(30))};
    service.scheduleFromTasks(tasks);
    // The changes build on each other. From 10, 20 and 30 minutes the earliest becomes 20 when a
    // moves to 25, then 25 when b goes, then 5 with d. Six minutes later d is past and a at 25 is
    // next, 19 minutes away. Clearing c, by then at index 2, changes nothing.
    const struct {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"the earliest moved later", [&] { tasks[0] = taskAt("a", at(25)); }},
        {"the earliest removed", [&] { tasks.removeAt(1); }},
        {"an earlier one added", [&] { tasks.insert(0, taskAt("d", at(5))); }},
        {"the time passed the earliest", [&] { clock->advance(6 * 60 * 1000); }},
        {"a reminder cleared", [&] { tasks[2] = taskAt("c", QJsonValue::Null); }},
        {"nothing changed", [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        service.scheduleFromTasks(tasks);
        // A service with no earlier schedule is the yardstick: the long-lived one must show no
        // trace of its past timers.
        ReminderService fresh;
        fresh.scheduleFromTasks(tasks);
        EXPECT_EQ(service.timerTarget(), fresh.timerTarget());
        EXPECT_EQ(service.timerIntervalMs(), fresh.timerIntervalMs());
        EXPECT_EQ(service.tasks().size(), tasks.size());
    }
}
