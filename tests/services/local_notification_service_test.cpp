/*
 * Drives LocalNotificationService against a fake clock, notification back end and time zone
 * source, and checks which toasts it holds, withdraws and shows. Tasks enter through
 * syncFromTasks() and single toasts through scheduleReminder(); deliverDue() or the timer then
 * shows what is due. Results are read from scheduled(), nextWakeUpMs() and the back end's records.
 * Zone and availability have to be set on the fakes before init(), because a second init() takes
 * up neither. The later tests start other operations inside a running rebuild, or compare a
 * service updated step by step with one built anew from the same tasks.
 */
#include "services/local_notification_service.h"

#include "config/notification_config.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "services/reminder_service.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/fake_notification_backend.h"
#include "support/fake_time_zone_source.h"
#include "support/fake_timer_source.h"
#include "support/qt_printers.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <algorithm>

namespace {

// A fixed instant on a whole second, so rounding shows up as an exact difference: 1500 ms after it
// is scheduled as 1 s after it. It is held in the machine's local time, which is why the tests
// call toUTC() before writing it into a task.
const QDateTime kNow = QDateTime(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC).toLocalTime();

Task task(const QJsonObject &fields)
{
    return Task(fields);
}

// GoogleTest builds a new fixture for each test and constructs its members before SetUp() runs.
// The service therefore exists before the fakes are installed, and it is init() that meets them.
// Installing new fakes each time keeps counters and hooks of one test out of the next.
class LocalNotificationServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto fakeClock = std::make_unique<FakeClock>(kNow);
        // The raw pointer is taken before the move empties the unique_ptr. Platform owns the fake
        // from then on; the fixture only borrows it, here and for the other two.
        clock = fakeClock.get();
        Platform::setClock(std::move(fakeClock));
        auto fakeBackend = std::make_unique<FakeNotificationBackend>();
        backend = fakeBackend.get();
        Platform::setNotificationBackend(std::move(fakeBackend));
        auto zones = std::make_unique<FakeTimeZoneSource>();
        zoneSource = zones.get();
        Platform::setTimeZoneSource(std::move(zones));
    }
    void init() { test::await(service.init()); }
    void sync(const QList<Task> &tasks) { test::await(service.syncFromTasks(tasks)); }
    // The payload is the task's id as text, so this list names the scheduled tasks in the order
    // the service keeps them.
    QStringList scheduledPayloads() const
    {
        QStringList out;
        for (const ScheduledNotification &n : service.scheduled())
            out.append(n.payload);
        return out;
    }

    TestContext ctx;
    FakeClock *clock = nullptr;
    FakeNotificationBackend *backend = nullptr;
    FakeTimeZoneSource *zoneSource = nullptr;
    LocalNotificationService service;
};

}  // namespace

TEST_F(LocalNotificationServiceTest, StableIdIsTheMaskedStringHash)
{
    // The hash starts at 0 and computes h * 31 + code unit for each character, in 32 bits: "abc"
    // gives (97 * 31 + 98) * 31 + 99 = 96354. "Hello World" overflows to 3432422020 as an unsigned
    // value, and clearing the top bit leaves 1284938372.
    const struct {
        QString text;
        int id;
    } cases[] = {
        {"", 0}, {"a", 97}, {"abc", 96354}, {"hello", 99162322}, {"Hello World", 1284938372},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalNotificationService::stableId(c.text), c.id) << c.text.toStdString();
    // A long id with characters outside ASCII wraps many times. Only the sign is checked, since
    // the mask has to keep the result non-negative whatever the hash was.
    const int longId = LocalNotificationService::stableId(QStringLiteral("3f2b8c1e-9d7a-4e6b-b5c4-1a2d3e4f5a6b任务"));
    EXPECT_GE(longId, 0);
}

TEST_F(LocalNotificationServiceTest, InitRegistersTheApplicationAndTakesTheSystemZone)
{
    init();
    EXPECT_TRUE(service.isReady());
    EXPECT_EQ(service.localZone().id(), QByteArray("Asia/Shanghai"));
    ASSERT_TRUE(backend->registration);
    EXPECT_EQ(backend->registration->appName, QStringLiteral("QuillMoss"));
    EXPECT_EQ(backend->registration->appUserModelId, QStringLiteral("com.quillmoss.app"));
    EXPECT_EQ(backend->registration->activatorGuid, NotificationConfig::defaultActivatorGuid);

    // Changing the source after the first init() shows that the zone is kept, not read again.
    zoneSource->zoneId = "Europe/Berlin";
    init();  // once per process
    EXPECT_EQ(service.localZone().id(), QByteArray("Asia/Shanghai"));
}

TEST_F(LocalNotificationServiceTest, AnyZoneOfTheDatabaseIsTaken)
{
    zoneSource->zoneId = "Etc/GMT-8";  // valid, though not listed in zone.tab
    init();
    EXPECT_EQ(service.localZone().id(), QByteArray("Etc/GMT-8"));
}

TEST_F(LocalNotificationServiceTest, AnUnknownZoneLeavesUtc)
{
    // A service keeps the outcome of its first init(), so each zone needs a service of its own.
    // Both an empty name and a well-formed but nonexistent one fall back to UTC, and the service
    // still becomes ready.
    for (const QByteArray &zone : {QByteArray(), QByteArray("Nowhere/Land")}) {
        LocalNotificationService fresh;
        zoneSource->zoneId = zone;
        test::await(fresh.init());
        EXPECT_TRUE(fresh.isReady());
        EXPECT_EQ(fresh.localZone(), QTimeZone::utc()) << zone.constData();
    }
}

TEST_F(LocalNotificationServiceTest, WithoutANotificationServiceItStaysInert)
{
    backend->available = false;
    init();
    EXPECT_FALSE(service.isReady());
    // Every entry point has to return normally without a back end, so callers need no check of
    // isReady(). Nothing is queued for later either, and cancelAll() does not reach the back end.
    sync({task({{"id", "t1"}, {"next_reminder_at", "2026-05-01T09:00:00Z"}})});
    test::await(service.scheduleReminder("t1", "x", kNow.addSecs(60)));
    test::await(service.cancelAll());
    EXPECT_TRUE(service.scheduled().isEmpty());
    EXPECT_EQ(backend->cancelAllCount, 0);
    backend->available = true;
    init();  // not retried
    EXPECT_FALSE(service.isReady());
}

TEST_F(LocalNotificationServiceTest, RebuildSchedulesOneToastPerTaskAhead)
{
    init();
    // Noon in the machine's own zone, written without a zone designator below, so the expected
    // instant holds wherever the test runs.
    const QDateTime localNoon(QDate(2026, 5, 2), QTime(12, 0));
    // The first three tasks and the last are kept. The others drop out: one second past, exactly
    // now (a reminder must be strictly ahead), an unparsable time, no time at all and no id. The
    // numeric id 7 becomes the payload "7".
    sync({
        task({{"id", "t1"}, {"title", "周报"}, {"next_reminder_at", "2026-05-01T09:00:00Z"}}),
        task({{"id", "t2"}, {"next_reminder_at", localNoon.toString(Qt::ISODate)}}),
        task({{"id", 7}, {"title", QJsonValue::Null}, {"next_reminder_at", "2026-05-03T01:02:03.750+08:00"}}),
        task({{"id", "past"}, {"title", "x"}, {"next_reminder_at", kNow.addSecs(-1).toUTC().toString(Qt::ISODate)}}),
        task({{"id", "now"}, {"title", "x"}, {"next_reminder_at", kNow.toUTC().toString(Qt::ISODateWithMs)}}),
        task({{"id", "bad"}, {"title", "x"}, {"next_reminder_at", "next tuesday"}}),
        task({{"id", "none"}, {"title", "x"}}),
        task({{"title", "no id"}, {"next_reminder_at", "2026-05-01T09:00:00Z"}}),
        task({{"id", "empty title"}, {"title", ""}, {"next_reminder_at", "2026-05-04T00:00:00Z"}}),
    });

    // A rebuild withdraws toasts one by one; clearing the whole back end is left to cancelAll().
    EXPECT_EQ(backend->cancelAllCount, 0);
    const QList<ScheduledNotification> all = service.scheduled();
    ASSERT_EQ(scheduledPayloads(), (QStringList{"t1", "t2", "7", "empty title"}));

    const ScheduledNotification &first = all.at(0);
    EXPECT_EQ(first.id, LocalNotificationService::stableId("t1"));
    EXPECT_EQ(first.title, QStringLiteral("周报"));
    EXPECT_EQ(first.body, QStringLiteral("任务提醒"));
    // The instant, expressed in the system's zone.
    EXPECT_EQ(first.at.timeZone().id(), QByteArray("Asia/Shanghai"));
    // Asia/Shanghai is eight hours ahead of UTC, so 09:00Z is shown as 17:00 on the same day.
    EXPECT_EQ(first.at.date(), QDate(2026, 5, 1));
    EXPECT_EQ(first.at.time(), QTime(17, 0));

    EXPECT_EQ(all.at(1).at, localNoon);  // no designator: local time
    EXPECT_EQ(all.at(1).title, QStringLiteral("任务提醒"));
    EXPECT_EQ(all.at(2).title, QStringLiteral("任务提醒"));
    EXPECT_EQ(all.at(2).at.time(), QTime(1, 2, 3));  // whole seconds
    // A missing or null title gets the default text, but an empty string counts as a title and
    // stays empty.
    EXPECT_EQ(all.at(3).title, QString(""));
    for (const ScheduledNotification &n : all)
        EXPECT_TRUE(backend->cancelled.contains(n.id));  // each toast withdrawn before it is scheduled
    EXPECT_TRUE(backend->shown.isEmpty());
}

TEST_F(LocalNotificationServiceTest, EachRebuildReplacesTheSchedule)
{
    init();
    sync({task({{"id", "a"}, {"next_reminder_at", "2026-05-01T09:00:00Z"}}),
          task({{"id", "b"}, {"next_reminder_at", "2026-05-02T09:00:00Z"}})});
    sync({task({{"id", "b"}, {"next_reminder_at", "2026-05-03T09:00:00Z"}})});
    ASSERT_EQ(scheduledPayloads(), (QStringList{"b"}));
    // QDateTime compares instants, so the UTC value matches although the service keeps the time in
    // its own zone.
    EXPECT_EQ(service.scheduled().first().at, QDateTime(QDate(2026, 5, 3), QTime(9, 0), Qt::UTC));
    const int a = LocalNotificationService::stableId("a");
    const int b = LocalNotificationService::stableId("b");
    // Sorted because only the number of withdrawals per id matters here, not their order. The
    // moved "b" is withdrawn once in the second rebuild, not once for the old time and again for
    // the new.
    QList<int> cancelled = backend->cancelled;
    std::sort(cancelled.begin(), cancelled.end());
    // Each withdrawn before it is scheduled; then "a", gone, and "b", moved.
    EXPECT_EQ(cancelled, (QList<int>{a, a, b, b}));
    EXPECT_EQ(backend->cancelAllCount, 0);
}

TEST_F(LocalNotificationServiceTest, DueToastsAreShownAndTheTimerWaitsForTheNext)
{
    init();
    sync(
        {task({{"id", "a"},
               {"title", "<b>A & B</b>"},
               {"next_reminder_at", kNow.addSecs(30).toUTC().toString(Qt::ISODate)}}),
         task(
             {{"id", "b"}, {"title", "later"}, {"next_reminder_at", kNow.addSecs(90).toUTC().toString(Qt::ISODate)}})});
    // The wait is measured to the earliest toast: "a" is 30 s ahead, "b" 90 s. Once "a" is shown,
    // 60 s remain for "b".
    EXPECT_EQ(service.nextWakeUpMs(), 30'000);

    service.deliverDue();  // early: nothing yet
    EXPECT_TRUE(backend->shown.isEmpty());

    clock->advance(30'000);
    service.deliverDue();
    ASSERT_EQ(backend->shown.size(), 1);
    const FakeNotificationBackend::Shown &shown = backend->shown.first();
    EXPECT_EQ(shown.id, LocalNotificationService::stableId("a"));
    EXPECT_EQ(shown.title, QStringLiteral("<b>A & B</b>"));  // plain text; the back end escapes for its markup
    EXPECT_EQ(shown.body, QStringLiteral("任务提醒"));
    EXPECT_EQ(shown.payload, QStringLiteral("a"));
    // A shown toast leaves the schedule, so a further deliverDue() cannot show it twice.
    EXPECT_EQ(scheduledPayloads(), (QStringList{"b"}));
    EXPECT_EQ(service.nextWakeUpMs(), 60'000);
}

TEST_F(LocalNotificationServiceTest, TheRealTimerShowsAToastWhenItsTimeComes)
{
    init();
    test::await(service.scheduleReminder("a", "soon", kNow.addMSecs(1500)));
    ASSERT_EQ(service.scheduled().size(), 1);
    EXPECT_EQ(service.scheduled().first().at, kNow.addSecs(1));  // whole seconds
    // Delivery compares toasts with the fake clock, not with the real time that passes. Without
    // this step the timer would fire and find nothing due.
    clock->advance(1500);
    ASSERT_TRUE(test::spinUntil([&] { return backend->shown.size() == 1; }));
    // With an empty schedule there is no wake-up at all, which is an empty optional and not zero.
    EXPECT_FALSE(service.nextWakeUpMs());
}

TEST_F(LocalNotificationServiceTest, AFarToastIsWaitedForInSlices)
{
    init();
    // 40 days are 3,456,000,000 ms, while a 32-bit int ends at 2,147,483,647. A timer interval of
    // that type cannot hold the wait, so it is cut into slices.
    const QDateTime far = kNow.addDays(40);  // beyond INT_MAX ms
    test::await(service.scheduleReminder("a", "far", far));
    EXPECT_EQ(service.nextWakeUpMs(), LocalNotificationService::maxTimerSliceMs);
    // The qint64 is needed here too: 39 days in milliseconds would overflow int arithmetic.
    clock->advance(qint64(39) * 24 * 3600 * 1000);
    service.deliverDue();
    EXPECT_TRUE(backend->shown.isEmpty());
    // One day, 86,400,000 ms, is still left, and the wait is still a full slice. Waking at the end
    // of a slice shows nothing and only starts the next wait.
    EXPECT_EQ(service.nextWakeUpMs(), LocalNotificationService::maxTimerSliceMs);
    clock->setNow(far);
    service.deliverDue();
    EXPECT_EQ(backend->shown.size(), 1);
}

TEST_F(LocalNotificationServiceTest, SchedulingATimeNotAheadDoesNothing)
{
    init();
    test::await(service.scheduleReminder("a", "x", kNow));
    test::await(service.scheduleReminder("b", "x", kNow.addSecs(-5)));
    // An invalid QDateTime is treated like a time that is not ahead.
    test::await(service.scheduleReminder("c", "x", QDateTime()));
    EXPECT_TRUE(service.scheduled().isEmpty());
    // The time is checked before the old toast is withdrawn, so a rejected call leaves the back
    // end untouched.
    EXPECT_TRUE(backend->cancelled.isEmpty());
}

TEST_F(LocalNotificationServiceTest, ARebuildOvertakenBySignOutOrANewerRebuildSchedulesNothingMore)
{
    init();
    const QList<Task> old{task({{"id", "a"}, {"next_reminder_at", "2026-05-01T09:00:00Z"}}),
                          task({{"id", "b"}, {"next_reminder_at", "2026-05-02T09:00:00Z"}})};

    // Sign-out while the rebuild is withdrawing the old toast of its first task.
    backend->cancelAllCount = 0;
    bool cancelAllSeen = false;
    // The outer hook only installs the inner one, so the sign-out comes in a later withdrawal than
    // the first. test::await() finishes cancelAll() while the rebuild is still suspended; when it
    // resumes, it has to notice that it was overtaken, or it would put toasts back after the
    // sign-out.
    backend->duringCancel = [&] {
        backend->duringCancel = [&] {
            cancelAllSeen = true;
            test::await(service.cancelAll());
        };
    };
    sync(old);
    EXPECT_TRUE(cancelAllSeen);
    EXPECT_TRUE(service.scheduled().isEmpty());

    // A newer rebuild starting inside an older one wins.
    backend->duringCancel = [&] {
        backend->duringCancel = [&] { sync({task({{"id", "c"}, {"next_reminder_at", "2026-06-01T09:00:00Z"}})}); };
    };
    // The inner rebuild completes first. If the older one carried on afterwards, "a" or "b" would
    // appear beside "c".
    sync(old);
    EXPECT_EQ(scheduledPayloads(), (QStringList{"c"}));
}

TEST_F(LocalNotificationServiceTest, SignOutStopsThePollAndLeavesNoToast)
{
    init();
    // The user's own sign-out, and the one a token the server refuses causes.
    const struct {
        const char *way;
        std::function<QCoro::Task<void>(AuthProvider &)> signOut;
    } cases[] =
        {
            {"logout", [](AuthProvider &auth) { return auth.logout(); }},
            {"401 from the user reload",
             [this](AuthProvider &auth) {
        // Set up when the sign-out is run, after ctx.signedIn() has finished, so the refusal meets
        // a user who is already signed in.
        ctx.server.onJson("GET", "/auth/me", 401, QJsonObject());
        return auth.fetchUser();
             }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        // Declared before auth and so destroyed after it, because the hook registered on auth
        // holds a reference to it.
        ReminderService reminders;
        auto auth = ctx.signedIn();
        auth->addSignOutHook([&reminders]() -> QCoro::Task<void> {
            reminders.stop();
            co_return;
        });
        // Both services hang on the sign-out through hooks, so either way of signing out has to
        // run them before the awaited call ends.
        auth->addSignOutHook([this]() { return service.cancelAll(); });

        ctx.server.onJson("GET", "/tasks/reminders", 200, QJsonArray());
        reminders.start();
        const QList<Task> tasks{task({{"id", "a"}, {"next_reminder_at", "2026-05-01T09:00:00Z"}})};
        reminders.scheduleFromTasks(tasks);
        sync(tasks);
        // The toast and the reminder timer must exist before the sign-out, or the checks for their
        // absence would prove nothing.
        ASSERT_EQ(service.scheduled().size(), 1);
        ASSERT_TRUE(reminders.timerTarget());
        // The back end is shared by both passes of the loop, so the count is compared with its
        // value just before the sign-out.
        const int cancelAllBefore = backend->cancelAllCount;

        test::await(c.signOut(*auth));

        EXPECT_FALSE(auth->isSignedIn());
        EXPECT_FALSE(reminders.isStarted());
        EXPECT_FALSE(reminders.timerTarget());
        EXPECT_TRUE(service.scheduled().isEmpty());
        EXPECT_FALSE(service.nextWakeUpMs());
        EXPECT_EQ(backend->cancelAllCount, cancelAllBefore + 1);
    }
}

TEST_F(LocalNotificationServiceTest, AfterEachChangeTheScheduleIsARebuildsAndOnlyWhatChangedIsWithdrawn)
{
    init();
    // Counted from kNow, not from the moving clock, so a task rebuilt in a later case keeps its
    // instant.
    const auto at = [](int minutes) { return kNow.addSecs(minutes * 60).toUTC().toString(Qt::ISODate); };
    const auto make = [](const QString &id, const QString &title, const QString &when) {
        return task({{"id", id}, {"title", title}, {"next_reminder_at", when}});
    };
    QList<Task> tasks{make("a", "A", at(10)), make("b", "B", at(20)), make("c", "C", at(30)), make("d", "D", at(40))};
    sync(tasks);

    // The cases build on each other, and indexes refer to the list as the earlier ones left it:
    // after "c" is removed and "e" inserted at 1, the list is a, e, b, d, so removeAt(3) takes
    // "d". A new task counts as withdrawn too, since its id is cleared before it is scheduled.
    const struct {
        const char *what;
        std::function<void()> change;
        QStringList withdrawn;
    } cases[] = {
        {"a reminder moved", [&] { tasks[1] = make("b", "B", at(25)); }, {"b"}},
        {"a task removed", [&] { tasks.removeAt(2); }, {"c"}},
        {"a task added", [&] { tasks.insert(1, make("e", "E", at(5))); }, {"e"}},
        {"a title changed", [&] { tasks[0] = make("a", "A2", at(10)); }, {"a"}},
        {"a task completed", [&] { tasks.removeAt(3); }, {"d"}},
        {"the time passed a reminder", [&] { clock->advance(6 * 60 * 1000); }, {"e"}},
        {"nothing changed", [] {}, {}},
        {"signed out and in again", [&] { test::await(service.cancelAll()); }, {"a", "b"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Read after the change has run, so that only withdrawals made by the rebuild are counted.
        const qsizetype before = backend->cancelled.size();
        sync(tasks);
        QStringList withdrawn;
        for (qsizetype i = before; i < backend->cancelled.size(); ++i) {
            // The back end records hashed ids, so each is matched back to its letter. Repeats stay
            // in the list, which makes a double withdrawal fail the comparison.
            for (const QString id : {"a", "b", "c", "d", "e"}) {
                if (LocalNotificationService::stableId(id) == backend->cancelled[i])
                    withdrawn.append(id);
            }
        }
        withdrawn.sort();
        EXPECT_EQ(withdrawn, c.withdrawn);

        // The reference starts with no schedule and sees only the current tasks. It shares the
        // back end, so its withdrawals are recorded as well, but only after this pass has read its
        // own.
        LocalNotificationService rebuilt;
        test::await(rebuilt.init());
        test::await(rebuilt.syncFromTasks(tasks));
        const auto fields = [](const QList<ScheduledNotification> &list) {
            QStringList out;
            for (const ScheduledNotification &n : list)
                out << QStringLiteral("%1 %2 %3 %4").arg(n.id).arg(n.title, n.payload, n.at.toString(Qt::ISODate));
            return out;
        };
        EXPECT_EQ(fields(service.scheduled()), fields(rebuilt.scheduled()));
        EXPECT_EQ(service.nextWakeUpMs(), rebuilt.nextWakeUpMs());
    }
    EXPECT_EQ(backend->cancelAllCount, 1);  // the sign-out's
    EXPECT_TRUE(backend->shown.isEmpty());
}

TEST_F(LocalNotificationServiceTest, EachChangeLeavesTheScheduleAFullRebuildGives)
{
    // Installed before kept is constructed. The fixture's own service was constructed earlier, so
    // this test leaves it alone and works with kept.
    FakeTimerSource &timers = FakeTimerSource::install(clock);
    LocalNotificationService kept;
    test::await(kept.init());
    // Relative to the clock at the moment of the call, so a change made after the clock has moved
    // counts from the new time.
    const auto at = [&](qint64 ms) { return clock->now().addMSecs(ms).toUTC().toString(Qt::ISODateWithMs); };
    const auto make = [](const QString &id, const QString &title, const QString &when) {
        QJsonObject fields{{"id", id}, {"title", title}};
        if (!when.isEmpty())
            fields.insert("next_reminder_at", when);
        return task(fields);
    };
    const qint64 minute = 60 * 1000;
    QList<Task> tasks;
    // Multiplying by 97 and wrapping at 2800 gives distinct times that do not follow list order:
    // t28 lies 2721 minutes ahead, t29 only 18. Code that relied on sorted tasks would fail here.
    for (int i = 0; i < 40; ++i)  // spread over two days
        tasks.append(
            make(QStringLiteral("t%1").arg(i), QStringLiteral("T%1").arg(i), at((i * 97 % 2800 + 5) * minute)));
    // The first record of t3 lies 3 * 97 + 5 = 296 minutes ahead, so the later record wins by its
    // place in the list, not by being later in time.
    tasks.append(make("t3", "a second record of t3", at(50 * minute)));  // of one id the later wins
    tasks.append(make("soon", "S", at(1500)));  // its whole second comes before its instant
    test::await(kept.syncFromTasks(tasks));

    // The order matters, as each change starts from the state before it. timers.advance() lets
    // timers fire, whereas clock->advance() moves time alone and leaves passed toasts in the
    // schedule for the next rebuild to drop. Setting the clock back two days puts it before kNow,
    // so reminders already shown or dropped are ahead again and must return.
    const struct {
        const char *what;
        std::function<void()> change;
    } cases[] =
        {
            {"a task added", [&] { tasks.prepend(make("new", "N", at(15 * minute))); }},
            {"a reminder moved", [&] { tasks[5] = make("t4", "T4", at(33 * minute)); }},
            {"a title changed", [&] { tasks[9] = make("t8", "T8 renamed", at(8 * 97 * minute)); }},
            {"a task completed", [&] { tasks.removeAt(7); }},
            {"a reminder cleared", [&] { tasks[2] = make("t1", "T1", QString()); }},
            {"the earlier of two records edited", [&] { tasks[4] = make("t3", "T3 edited", at(70 * minute)); }},
            {"the later of two records deleted", [&] { tasks.removeAt(tasks.size() - 2); }},
            {"shown at its whole second, its instant still ahead", [&] { timers.advance(1200); }},
            {"a toast scheduled by hand",
             [&] { test::await(kept.scheduleReminder("t12", "手动", clock->now().addSecs(60))); }},
            {"the morning's toasts shown", [&] { timers.advance(3 * 60 * minute); }},
            {"the day rolled over while the timer slept", [&] { clock->advance(24 * 60 * minute); }},
            {"the clock set back", [&] { clock->advance(-2 * 24 * 60 * minute); }},
            {"nothing changed", [] {}},
            {"signed out", [&] { test::await(kept.cancelAll()); }},
            {"signed in to another list",
             [&] {
        tasks = {make("u1", "U1", at(minute)), make("u2", "U2", at(2 * minute))};
             }},
    };
    const auto fields = [](const LocalNotificationService &service) {
        QStringList out;
        for (const ScheduledNotification &n : service.scheduled())
            out << QStringLiteral("%1 %2 %3 %4").arg(n.id).arg(n.title, n.payload, n.at.toString(Qt::ISODateWithMs));
        return out;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Also run when the tasks themselves did not change, because the clock, a hand-made toast
        // or a sign-out can leave the schedule out of step with them.
        test::await(kept.syncFromTasks(tasks));

        LocalNotificationService rebuilt;
        test::await(rebuilt.init());
        test::await(rebuilt.syncFromTasks(tasks));
        EXPECT_EQ(fields(kept), fields(rebuilt));
        // The wake-up is compared separately: the list could be right while the timer still waited
        // for a toast that is gone.
        EXPECT_EQ(kept.nextWakeUpMs(), rebuilt.nextWakeUpMs());
    }
}

TEST_F(LocalNotificationServiceTest, AToastScheduledByHandWhileARebuildRunsIsHeldAgainstTheTasksByThatRebuild)
{
    init();
    QList<Task> tasks;
    QStringList ids;
    for (int i = 0; i < 40; ++i) {
        ids.append(QStringLiteral("t%1").arg(i));
        tasks.append(task({{"id", ids.last()},
                           {"title", QStringLiteral("T%1").arg(i)},
                           {"next_reminder_at", kNow.addSecs(60 * (i + 1)).toUTC().toString(Qt::ISODate)}}));
    }
    // No task asks for it: the rebuild under way withdraws it again.
    backend->duringCancel = [&] { test::await(service.scheduleReminder("by hand", "手动", kNow.addSecs(30))); };
    // The hook runs inside the first withdrawal, so the extra toast enters a schedule the rebuild
    // is still working on. Unlike cancelAll() or a newer rebuild, scheduleReminder() does not
    // overtake it: all 40 tasks must still be scheduled.
    sync(tasks);

    QStringList scheduled = scheduledPayloads();
    // Both lists are sorted as text, which puts t10 before t2, so only membership is compared.
    scheduled.sort();
    ids.sort();
    EXPECT_EQ(scheduled, ids);
    // Withdrawn before it was scheduled, as every toast is, and once more.
    EXPECT_EQ(backend->cancelled.count(LocalNotificationService::stableId("by hand")), 2);
    // The first task is 60 s ahead. A wait of 30 s would mean the timer was still set for the
    // withdrawn toast.
    EXPECT_EQ(service.nextWakeUpMs(), std::optional<int>(60 * 1000));
}
