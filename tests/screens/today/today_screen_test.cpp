/*
 * Runs the today page against a scripted server, a fake clock and real provider stores, and checks
 * what it shows, what it sends and when it starts loading. A test sets its replies first, then
 * builds the page, since showing it may start a load, and spins the event loop until the page and
 * its stores are idle. Results are read back from labels found by object name, from the page's own
 * quadrant and people-line accessors, and from the server's request counts. Replies can be swapped
 * in the middle of a test, so one open page is carried through failure, refresh, edits and
 * navigation.
 */
#include "screens/today/today_screen.h"

#include "screens/today/pomodoro_dialog.h"
#include "screens/today/today_page.h"

#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/tasks/task_screen.h"
#include "screens/today/today_styles.h"
#include "services/app_services.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "widgets/elided_label.h"
#include "widgets/onboarding_targets.h"
#include "widgets/pull_gesture.h"
#include "widgets/swipe_list_view.h"

#include "support/app_look.h"
#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_clock.h"
#include "support/fake_timer_source.h"
#include "support/person_records.h"
#include "support/pushed.h"
#include "support/screen_fixture.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <qtestspontaneevent.h>

#include <functional>
#include <optional>

namespace {

// A task as the server sends it. The status goes in unchecked, so a test can send an odd spelling
// such as "PENDING" and look at what the page makes of it.
QJsonObject task(const QString &id, const QString &status, const QString &title = QStringLiteral("任务"))
{
    return {{"id", id}, {"title", title}, {"status", status}, {"user_id", "u1"}};
}

// Opens the page at a fixed moment over stores that talk to the scripted server. The order is:
// SetUp's replies, the test's own replies, open(), then waitLoaded() or a wait on the stores.
// SetUp gives no reply for /tasks/quadrants, so a test whose page loads sets that one itself.
class TodayScreenTest : public ScreenFixture {
protected:
    // The tests' records are dated around this day: what carries 2024-03-05 belongs to today,
    // while 2024-03-04 and 2024-03-06 fall on either side of it.
    TodayScreenTest() : ScreenFixture(QDateTime(QDate(2024, 3, 5), QTime(9, 30))) {}

    void SetUp() override
    {
        // Empty lists as a base, so a test scripts just the reads it is about. Setting a path
        // again puts the new reply in place of this one.
        ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200, QJsonArray());
        ctx.server.onJson("GET", QStringLiteral("/transactions/*"), 200, QJsonArray());
        ctx.server.onJson("GET", QStringLiteral("/persons/"), 200, QJsonObject{{"items", QJsonArray()}});
    }
    // `wired`: the tab's page as the app builds it, with its pages and the pomodoro.
    void open(bool signedIn = true, bool wired = false)
    {
        // Either branch has to leave the stores made, because the page built below takes a
        // reference to them. The second one makes them around an AuthProvider nobody has signed in
        // to.
        if (signedIn)
            signIn();
        else
            makeStores(std::make_unique<AuthProvider>(*ctx.preferences));
        // The built page comes as a plain pointer and the unique_ptr takes it over. The cast gives
        // null if the builder returns another kind of widget, and the lines below use the pointer
        // at once.
        if (wired)
            screen.reset(qobject_cast<TodayScreen *>(buildTodayPage(*stores)));
        else
            screen = std::make_unique<TodayScreen>(*stores);
        screen->resize(1000, 700);
        screen->show();
    }
    void waitLoaded()
    {
        // The end of the load is not yet the end of the work: settling afterwards lets queued
        // updates reach the widgets before a test reads them.
        ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading(); }));
        ASSERT_TRUE(test::settle());
    }
    QWidget *gridState()
    {
        return screen->findChild<QWidget *>(QStringLiteral("today.gridHost"))
            ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)
            .last();
    }
    // Looks the card up on each call instead of keeping it, since a load replaces the grid's
    // widgets. Null when no card has that key, for example before the first load is done.
    QWidget *card(const QString &key) { return screen->findChild<QWidget *>(QStringLiteral("todayCard_") + key); }
    // The number as the card displays it, not as the data holds it. The card must exist, so call
    // it once the grid is loaded.
    QString countOf(const QString &key)
    {
        return card(key)->findChild<QLabel *>(QStringLiteral("today.count"))->text();
    }

    // Empty in the tests that build their page themselves, so card() and countOf() cannot be used
    // there. As a member of the derived fixture it is destroyed before the members of the base.
    std::unique_ptr<TodayScreen> screen;
};

}  // namespace

// The times stand on both sides of each change: 5:59 and 6:00, 11:59 and 12:00, 17:59 and 18:00.
// An hour boundary moved by a minute either way fails one of the pairs.
TEST_F(TodayScreenTest, GreetingByHour)
{
    const struct {
        int h, m;
        const char *text;
    } cases[] = {
        {5, 59, "夜深了"}, {6, 0, "早上好"},   {11, 59, "早上好"},
        {12, 0, "下午好"}, {17, 59, "下午好"}, {18, 0, "晚上好"},
    };
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    open();
    for (const auto &c : cases) {
        // One page serves all the cases, so greeting() has to read the clock when it is called and
        // not keep the hour at which the page was built.
        clock->setNow(QDateTime(QDate(2024, 5, 3), QTime(c.h, c.m)));
        EXPECT_EQ(screen->greeting(), QString::fromUtf8(c.text)) << c.h << ":" << c.m;
    }
}

// As in the app, the screen comes into a window already on screen (the shell
// over the restoring spinner): its first frame is painted before the stores
// start loading, so a cached list read at once never holds that frame back.
TEST_F(TodayScreenTest, StoresStartLoadingAfterTheFirstFrame)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    signIn();
    QWidget window;
    window.resize(1000, 700);
    auto *column = new QVBoxLayout(&window);
    window.show();
    // The window must be exposed and settled before the page joins it. Otherwise the window's own
    // first appearance would be mixed up with the page's first frame.
    ASSERT_TRUE(test::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    ASSERT_TRUE(test::settle());

    // Paints of the screen or of a widget in it.
    struct Paints : QObject {
        // Null until the page is made, so earlier paints do not count, and null again should the
        // page be destroyed while the filter is still installed.
        QPointer<QWidget> screen;
        bool painted = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Installed on the application, the filter sees events of objects throughout the
            // program. A paint of the surrounding window does not count: the window is the page's
            // ancestor, neither the page itself nor something inside it.
            if (event->type() == QEvent::Paint && screen && watched->isWidgetType()) {
                const auto *widget = static_cast<QWidget *>(watched);
                painted = painted || widget == screen || screen->isAncestorOf(widget);
            }
            // The filter only watches; returning true would swallow the paint it waits for.
            return false;
        }
    } paints;
    // Empty until the task store first reports a change, then whether a paint had come before it.
    // The optional keeps "no load yet" apart from "loaded without a frame".
    std::optional<bool> paintedAtLoad;
    // The first change is taken as the start of loading, and later ones must not overwrite the
    // answer: by then a paint would have happened in any case. With the window as context the
    // connection ends when the window does.
    QObject::connect(&stores->tasks(), &TaskProvider::changed, &window, [&] {
        if (!paintedAtLoad)
            paintedAtLoad = paints.painted;
    });
    auto *today = new TodayScreen(*stores);
    // The filter has to know the page and be installed before the page is added and shown, or its
    // first paint could pass unseen and the test would report a load without a frame.
    paints.screen = today;
    qApp->installEventFilter(&paints);
    column->addWidget(today);
    today->show();
    ASSERT_TRUE(test::spinUntil([&] { return paintedAtLoad.has_value(); }));
    qApp->removeEventFilter(&paints);
    EXPECT_TRUE(*paintedAtLoad);
    // The window and the page in it are destroyed at the end of the test, so the load is left to
    // finish first.
    ASSERT_TRUE(test::spinUntil([&] { return !today->isLoading(); }));
}

// A page on screen that no frame reaches still loads, a moment after it was shown.
TEST_F(TodayScreenTest, APageNoFrameReachesStillLoads)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    signIn();
    // Two ways of being shown without getting a paint event. In both the page counts as visible,
    // so waiting for the first frame alone would leave it without data for good.
    const struct {
        const char *what;
        std::function<void(QWidget &window, QWidget &page)> hide;
    } cases[] =
        {
            {"covered by an opaque page",
             [](QWidget &window, QWidget &) {
        // Made after the page was put into the window, the cover lies above it in the stacking
        // order. The filled background makes it opaque, which lets Qt skip painting what is
        // beneath. It is not in the layout, so it needs its geometry set by hand.
        auto *cover = new QWidget(&window);
        cover->setAutoFillBackground(true);
        cover->setGeometry(window.rect());
        cover->show();
             }},
            {"given no room", [](QWidget &, QWidget &page) { page.setFixedHeight(0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Installed before the page is built, so that the page's wait for a frame runs on fake
        // time and cannot end during the settling below. Each case gets a new source.
        FakeTimerSource &timers = FakeTimerSource::install();
        // The stores are shared by the two cases; without this the second one would count the
        // requests of the first and never see exactly one.
        ctx.server.clearRequests();
        QWidget window;
        window.resize(1000, 700);
        auto *column = new QVBoxLayout(&window);
        window.show();
        ASSERT_TRUE(test::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        bool started = false;
        QObject::connect(&stores->tasks(), &TaskProvider::changed, &window, [&] { started = true; });
        auto *today = new TodayScreen(*stores);
        column->addWidget(today);
        // The page must be in the window by now, for the cover to land on top of it, but not shown
        // yet, so that no frame slips in before it is hidden.
        c.hide(window, *today);
        today->show();
        ASSERT_TRUE(test::settle());
        // Still waiting for a frame.
        EXPECT_FALSE(started);

        // Moves fake time on until the page gives up waiting for a frame. The length of that wait
        // is not fixed here, just that it ends.
        EXPECT_TRUE(timers.advanceUntil([&] { return started; }));
        // Exactly one read of each path: giving up on the frame must start one load, not one on
        // top of another.
        EXPECT_TRUE(test::spinUntil([&] {
            return ctx.server.count("GET", QStringLiteral("/tasks/quadrants")) == 1
                && ctx.server.count("GET", QStringLiteral("/tasks/")) == 1;
        }));
        ASSERT_TRUE(test::spinUntil([&] { return !today->isLoading(); }));
        ASSERT_TRUE(test::settle());
    }
}

// A 200 reply whose object has no "quadrants" key is a finished load of nothing, not a failure, so
// the grid appears with a count of 0 and an empty note in each card.
TEST_F(TodayScreenTest, ReplyWithoutQuadrantsShowsFourEmptyCards)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    open();
    waitLoaded();
    // A value here means that a load has succeeded, even if it brought no tasks. Before that the
    // optional is empty.
    ASSERT_TRUE(screen->quadrants().has_value());
    for (const auto &q : TodayScreen::quadrantTable()) {
        ASSERT_NE(card(q.key), nullptr) << q.key.toStdString();
        EXPECT_EQ(countOf(q.key), QStringLiteral("0"));
        EXPECT_NE(card(q.key)->findChild<QLabel *>(QStringLiteral("today.empty")), nullptr);
    }
    // The guided tour finds its widgets by these names. "task.add" points at the first quadrant's
    // card itself, not at a separate button.
    EXPECT_EQ(OnboardingTargets::find(screen.get(), QStringLiteral("task.add")),
              card(QStringLiteral("important_urgent")));
    EXPECT_NE(OnboardingTargets::find(screen.get(), QStringLiteral("today.ai")), nullptr);
    EXPECT_EQ(OnboardingTargets::find(screen.get(), QStringLiteral("today.pomodoro")), screen->pomodoroButton());
}

// Completed tasks alone are left out: a2 and b1 disappear, while b2 in progress and d1 cancelled
// stay. The headings must follow the page's own quadrant order, whatever the order of the keys in
// the reply.
TEST_F(TodayScreenTest, ThePomodoroChooserOffersTheOpenTasksUnderTheirQuadrantsInOrder)
{
    // Every quadrant holds an open task, so every heading shows and their order is seen.
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200,
                      QJsonObject{{"quadrants",
                                   QJsonObject{
                                       {"unimportant_not_urgent", QJsonArray{task("d1", "cancelled", "整理照片")}},
                                       {"unimportant_urgent", QJsonArray{task("c1", "pending", "取快递")}},
                                       {"important_not_urgent",
                                        QJsonArray{task("b1", "completed", "健身"), task("b2", "in_progress", "读书")}},
                                       {"important_urgent",
                                        QJsonArray{task("a1", "pending", "回电话"), task("a2", "completed", "交报告")}},
                                   }}});
    // The chooser is connected by the app's page builder, so the page has to be the wired one.
    open(true, true);
    waitLoaded();
    screen->pomodoroButton()->click();
    PomodoroDialog *dialog = nullptr;
    // The predicate also stores the dialog it finds, so that the pointer is set as soon as the
    // wait succeeds.
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<PomodoroDialog>(screen.get())) != nullptr; }));
    QStringList shown;  // headings and rows, top to bottom
    // The walk follows the object tree and not positions on screen, so the order checked is the
    // one in which headings and rows were put among their parents' children.
    for (QWidget *w : dialog->content()->findChildren<QWidget *>()) {
        if (w->objectName() == QLatin1String("pomodoroGroupHeading"))
            shown << qobject_cast<QLabel *>(w)->text();
        else if (w->objectName() == QLatin1String("pomodoroTaskRow"))
            shown << QStringLiteral("  ") + qobject_cast<QAbstractButton *>(w)->text();
    }
    EXPECT_EQ(
        shown,
        (QStringList{QStringLiteral("🔴 重要且紧急"), QStringLiteral("  回电话"), QStringLiteral("🟢 重要不紧急"),
                     QStringLiteral("  读书"), QStringLiteral("🟠 紧急不重要"), QStringLiteral("  取快递"),
                     QStringLiteral("⚪ 不紧急不重要"), QStringLiteral("  整理照片")}))
        << shown.join(QLatin1Char('|')).toStdString();
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Closing may take a few turns of the event loop; the dialog should be gone before the page
    // under it is destroyed.
    EXPECT_TRUE(test::spinUntil([&] { return !test::openDialog<PomodoroDialog>(screen.get()); }));
}

TEST_F(TodayScreenTest, FailedFirstLoadShowsErrorAndRetryLoads)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 500, QJsonObject());
    open();
    waitLoaded();
    // The load is over and has nothing to show: loading has ended, the failure flag is set and the
    // retry button stands in the grid's place.
    EXPECT_TRUE(screen->loadFailed());
    auto *retry = screen->findChild<QPushButton *>(QStringLiteral("today.retry"));
    ASSERT_NE(retry, nullptr);

    // The good reply goes in before the click, because the click starts the next load.
    ctx.server.onJson(
        "GET", QStringLiteral("/tasks/quadrants"), 200,
        QJsonObject{{"quadrants",
                     QJsonObject{{"important_urgent",
                                  QJsonArray{task("a", "PENDING"), task("b", "completed"), task("c", "pending")}}}}});
    retry->click();
    // Read right after the click with no turn of the event loop in between, so the spinner has to
    // replace the error as part of handling the click.
    EXPECT_NE(screen->findChild<QWidget *>(QStringLiteral("today.spinner")), nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return screen->quadrants().has_value(); }));
    ASSERT_TRUE(test::settle());
    EXPECT_FALSE(screen->loadFailed());
    // The count covers completed tasks too: a, b and c make 3, although b is done.
    EXPECT_EQ(countOf(QStringLiteral("important_urgent")), QStringLiteral("3"));
    // Enum fields of list entries are normalised.
    EXPECT_EQ(TodayScreen::tasksOf(screen->quadrants(), QStringLiteral("important_urgent"))[0].toJson()["status"],
              "pending");

    // A failed refresh leaves the grid as it was.
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 500, QJsonObject());
    // With a grid already loaded, the failure is not turned into the error view: the flag stays
    // false and the card still counts 3. Only a first load that fails has nothing to fall back on.
    test::await(screen->refresh());
    EXPECT_FALSE(screen->loadFailed());
    ASSERT_NE(card(QStringLiteral("important_urgent")), nullptr);
    EXPECT_EQ(countOf(QStringLiteral("important_urgent")), QStringLiteral("3"));
}

TEST_F(TodayScreenTest, PullingThePageRefreshesIt)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200,
                      QJsonObject{{"quadrants", QJsonObject{{"important_urgent", QJsonArray{task("a", "pending")}}}}});
    open();
    waitLoaded();
    // The date label belongs to the header and outlives a load, so one pointer serves all the
    // pulls, unlike the list below.
    QLabel *date = screen->findChild<QLabel *>(QStringLiteral("today.date"));
    ASSERT_NE(date, nullptr);
    // Each load builds the grid anew.
    const auto list = [&] {
        return card(QStringLiteral("important_urgent"))->findChild<SwipeListView *>(QStringLiteral("today.list"));
    };
    ASSERT_NE(list(), nullptr);
    // As the window system delivers them: to the widget under the pointer,
    // then up to its parents while nobody takes them.
    const auto wheelAt = [](QWidget *target) {
        // A positive vertical delta turns the wheel towards the top of the page. It equals the
        // threshold, so reaching that value has to be enough, without going past it.
        const QPointF at(10, 5);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, PullGesture::wheelThreshold), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent would clear the spontaneous flag, so the event is marked as coming from the
        // window system and handed to notify directly.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(target, &wheel);
    };
    const auto dragDown = [](QWidget *target) {
        const QPoint from(10, 5);
        // One pixel past the threshold, so the drag is just long enough: from y 5 it ends at 5 +
        // dragThreshold + 1.
        const QPoint to = from + QPoint(0, PullGesture::dragThreshold + 1);
        QTest::mousePress(target, Qt::LeftButton, {}, from);
        QTest::mouseMove(target, to);
        QTest::mouseRelease(target, Qt::LeftButton, {}, to);
    };
    // The pulls are stored as closures so that list() is looked up when its turn comes; a list
    // found earlier would be gone after the first refresh.
    const struct {
        const char *name;
        std::function<void()> pull;
    } pulls[] = {
        {"the wheel over the header", [&] { wheelAt(date); }},
        {"the wheel over a quadrant's list at its top", [&] { wheelAt(list()->viewport()); }},
        {"a drag down from the header", [&] { dragDown(date); }},
    };
    for (const auto &p : pulls) {
        SCOPED_TRACE(p.name);
        // Counted anew before each pull, so the check is for one more request per path and an
        // extra refresh shows up as a mismatch.
        const int quadrants = ctx.server.count("GET", QStringLiteral("/tasks/quadrants"));
        const int tasks = ctx.server.count("GET", QStringLiteral("/tasks/"));
        const int people = ctx.server.count("GET", QStringLiteral("/persons/"));
        p.pull();
        EXPECT_TRUE(test::spinUntil([&] {
            return ctx.server.count("GET", QStringLiteral("/tasks/quadrants")) == quadrants + 1
                && ctx.server.count("GET", QStringLiteral("/tasks/")) == tasks + 1
                && ctx.server.count("GET", QStringLiteral("/persons/")) == people + 1;
        }));
        // The next pull should meet an idle page, so that what it sends belongs to it alone.
        ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading(); }));
        ASSERT_TRUE(test::settle());
        EXPECT_EQ(countOf(QStringLiteral("important_urgent")), QStringLiteral("1"));
    }
}

// Being signed out is neither loading nor a failure: the page stays quiet and no error appears.
TEST_F(TodayScreenTest, NotSignedInSendsNothing)
{
    open(false);
    // The first load would start from a zero timer after the show.
    ASSERT_TRUE(test::settle());
    EXPECT_FALSE(screen->isLoading());
    EXPECT_FALSE(screen->loadFailed());
    EXPECT_EQ(ctx.server.count("GET", QStringLiteral("/tasks/quadrants")), 0);
}

TEST_F(TodayScreenTest, TickSendsOnePutAndPatchesInPlace)
{
    // A quadrant can come as a bare array or as an object holding the array under "tasks". Task c
    // uses the second form, so ticking covers both.
    const QJsonObject reply{{"quadrants",
                             QJsonObject{
                                 {"important_urgent", QJsonArray{task("a", "pending"), task("b", "completed")}},
                                 {"important_not_urgent", QJsonObject{{"tasks", QJsonArray{task("c", "in_progress")}}}},
                             }}};
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, reply);
    // Answers with the body it was sent plus the id from the path: "/tasks/a" splits at the
    // slashes into "", "tasks" and "a", and section 2 is "a". The reply therefore carries no more
    // than the status that changed.
    ctx.server.onHandler("PUT", QStringLiteral("/tasks/*"), [](const RestRequest &request) {
        QJsonObject body = QJsonDocument::fromJson(request.body).object();
        body.insert("id", request.path.section('/', 2, 2));
        return RestReply::json(200, QJsonDocument(body).toJson());
    });
    open();
    waitLoaded();
    // Taken once the first load is over, so that any later read of the quadrants would be caused
    // by a tick.
    const int quadrantGets = ctx.server.count("GET", QStringLiteral("/tasks/quadrants"));

    // A completed task goes back to pending; one that is pending or in progress becomes completed.
    // The status in progress is not restored by a second tick.
    const struct {
        const char *id;
        const char *sent;
    } cases[] = {{"a", "completed"}, {"b", "pending"}, {"c", "completed"}};
    for (const auto &c : cases) {
        const int before = ctx.server.count("PUT", QStringLiteral("/tasks/") + QString::fromLatin1(c.id));
        test::await(screen->toggleQuadrantComplete(QString::fromLatin1(c.id)));
        const auto puts = ctx.server.requestsTo("PUT", QStringLiteral("/tasks/") + QString::fromLatin1(c.id));
        ASSERT_EQ(puts.size(), before + 1) << c.id;
        // The whole body is compared, so the request may carry the status and nothing else. A
        // title or date sent along could overwrite a newer one on the server.
        EXPECT_EQ(QJsonDocument::fromJson(puts.last().body).object(), (QJsonObject{{"status", c.sent}})) << c.id;
        // Tasks a and b lie in the first quadrant and c in the second, so both are searched.
        QList<Task> all = TodayScreen::tasksOf(screen->quadrants(), "important_urgent")
            + TodayScreen::tasksOf(screen->quadrants(), "important_not_urgent");
        for (const Task &t : all) {
            if (t.toJson()["id"] == c.id) {
                EXPECT_EQ(t.toJson()["status"], c.sent) << c.id;
            }
        }
    }
    // The quadrants were not read again: the new statuses seen above were put into the data
    // already held.
    EXPECT_EQ(ctx.server.count("GET", QStringLiteral("/tasks/quadrants")), quadrantGets);
}

TEST_F(TodayScreenTest, FailedTickLeavesTheRowAsItWas)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200,
                      QJsonObject{{"quadrants", QJsonObject{{"important_urgent", QJsonArray{task("zz", "pending")}}}}});
    // The server refuses and the task is in neither the store nor the cache.
    ctx.server.onJson("PUT", QStringLiteral("/tasks/*"), 500, QJsonObject());
    open();
    waitLoaded();
    // The wait ends for a refused change as well; the outcome is read from the row and from the
    // store's error.
    test::await(screen->toggleQuadrantComplete(QStringLiteral("zz")));
    EXPECT_EQ(TodayScreen::tasksOf(screen->quadrants(), "important_urgent")[0].toJson()["status"], "pending");
    EXPECT_TRUE(stores->tasks().error().has_value());
}

// The expected line follows from the records. t1 ends today and gives p2 then p1 in its own order,
// while "ghost" is no known person and drops out. t2 starts today but ends on the 6th, and the end
// date decides, so p3 is missing. t3 has just a start date, which then counts, and adds p4. The
// transaction names p1 again, which adds nothing. That leaves p2, p1, p4.
TEST_F(TodayScreenTest, PeopleLineNamesPeopleOfTodayOnce)
{
    clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    ctx.server.onJson(
        "GET", QStringLiteral("/tasks/"), 200,
        QJsonArray{
            QJsonObject{{"id", "t1"},
                        {"title", "x"},
                        {"end_date", "2024-03-05T10:00:00"},
                        {"person_ids", QJsonArray{"p2", "p1", "ghost"}}},
            QJsonObject{{"id", "t2"},
                        {"title", "y"},
                        {"start_date", "2024-03-05T08:00:00"},
                        {"end_date", "2024-03-06T08:00:00"},
                        {"person_id", "p3"}},
            QJsonObject{{"id", "t3"}, {"title", "z"}, {"start_date", "2024-03-05T23:30:00Z"}, {"person_id", "p4"}},
        });
    ctx.server.onJson(
        "GET", QStringLiteral("/transactions/*"), 200,
        QJsonArray{
            QJsonObject{{"id", "m1"}, {"date", "2024-03-05T12:00:00"}, {"person_id", "p1"}, {"amount", 1}},
        });
    ctx.server.onJson("GET", QStringLiteral("/persons/"), 200,
                      QJsonObject{{"items",
                                   QJsonArray{
                                       QJsonObject{{"id", "p1"}, {"name", "张三"}},
                                       QJsonObject{{"id", "p2"}, {"name", "李四"}},
                                       QJsonObject{{"id", "p3"}, {"name", "王五"}},
                                       QJsonObject{{"id", "p4"}, {"name", "赵六"}},
                                   }}});
    open();
    // The line joins people with dated records, so the test waits for both lists to arrive instead
    // of for the page's own loading flag.
    ASSERT_TRUE(test::spinUntil(
        [&] { return stores->persons().persons().size() == 4 && stores->tasks().tasks().size() == 3; }));
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(screen->todayPersonsText(), QStringLiteral("今天和这 3 个人有关：李四、张三、赵六"));
}

// The page as the app builds it reads the task list's index ahead while no
// list is open: the store then holds one that is current, read again after
// a change, and an index read of a list that changed since is not kept.
TEST_F(TodayScreenTest, TaskListIndexIsReadAheadWhileNoListIsOpen)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200,
                      QJsonArray{QJsonObject{{"id", "t1"}, {"title", "x"}, {"status", "pending"}},
                                 QJsonObject{{"id", "t2"}, {"title", "y"}, {"status", "completed"}}});
    ctx.server.onJson("PUT", QStringLiteral("/tasks/*"), 200, QJsonObject{{"id", "t1"}, {"status", "completed"}});
    ctx.server.onJson("DELETE", QStringLiteral("/tasks/*"), 200, QJsonObject());
    open(true, true);
    ASSERT_TRUE(test::spinUntil([&] { return stores->tasks().tasks().size() == 2; }));
    ASSERT_TRUE(test::settle());
    TaskProvider &tasks = stores->tasks();
    // Hides the fixture's countOf within this test; this one counts tasks in an index and not on a
    // card.
    const auto countOf = [](const TaskListIndex &index) { return index.visible(std::nullopt, QString()).size(); };
    // Taking the index also marks it as held. The flag that comes with it tells whether it still
    // matches the store's list.
    TaskProvider::KeptIndex kept = tasks.takeListIndex();
    EXPECT_TRUE(kept.current);
    EXPECT_EQ(countOf(kept.index), 2);
    EXPECT_EQ(kept.index.overview().completed, 1);
    // While a list holds the index none is read.
    EXPECT_FALSE(tasks.wantsListIndex());
    // Giving the index back ends the hold, and false says that it is not to be relied on. With no
    // holder left, the read-ahead can run again after the change below.
    tasks.keepListIndex(std::move(kept.index), false);

    ASSERT_TRUE(test::await(tasks.updateTask(QStringLiteral("t1"), QStringLiteral("completed"))));
    ASSERT_TRUE(test::settle());
    kept = tasks.takeListIndex();
    EXPECT_TRUE(kept.current);
    // t2 was completed from the start and t1 has just become so, which takes the number from 1 to
    // 2. An index read before the update would still say 1.
    EXPECT_EQ(kept.index.overview().completed, 2);

    // Read again after a removal; one read before it is not kept.
    tasks.keepListIndex({}, false);
    // The store numbers the changes of its list. An index read belongs to the number at which it
    // began, and this one is noted before the removal.
    const quint64 before = tasks.listChanges();
    ASSERT_TRUE(test::await(tasks.deleteTask(QStringLiteral("t2"))));
    ASSERT_TRUE(test::settle());
    TaskProvider::KeptIndex fresh = tasks.takeListIndex();
    EXPECT_TRUE(fresh.current);
    EXPECT_EQ(countOf(fresh.index), 1);
    // Hands back an empty index that is not current, so the store holds nothing usable when the
    // old one is offered. The event loop does not run until the take below, which leaves the
    // read-ahead no chance to fill the gap.
    tasks.keepListIndex({}, false);
    // This index still contains t2 and carries the number from before its removal. The store has
    // to compare the number with its own and turn the index down.
    tasks.offerListIndex(std::move(kept.index), before);
    EXPECT_FALSE(tasks.takeListIndex().current);
    // No change has come since this one was taken, so it goes back as current, which also ends the
    // hold begun by the take above.
    tasks.keepListIndex(std::move(fresh.index), true);
}

TEST_F(TodayScreenTest, PeopleLineFollowsTasksThatChangeTheirDay)
{
    clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    // Only t1's day varies. t2 stays on today, so 李四 is always named and a change in the line
    // comes from t1.
    auto tasksOn = [](const QString &firstDay) {
        return QJsonArray{
            QJsonObject{{"id", "t1"}, {"title", "x"}, {"end_date", firstDay}, {"person_id", "p1"}},
            QJsonObject{{"id", "t2"}, {"title", "y"}, {"end_date", "2024-03-05"}, {"person_ids", QJsonArray{"p2"}}},
        };
    };
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200, tasksOn(QStringLiteral("2024-03-04")));
    // A person without an id is not listed (the cache could not keep it, so
    // it would be gone offline and at the next start): the tasks name 李四.
    ctx.server.onJson(
        "GET", QStringLiteral("/persons/"), 200,
        QJsonObject{{"items",
                     QJsonArray{QJsonObject{{"id", "p1"}, {"name", "张三"}}, QJsonObject{{"name", "没有编号的人"}},
                                QJsonObject{{"id", "p2"}, {"name", "李四"}}}}});
    open();
    // Three people are sent and two are expected, since the entry without an id is left out.
    ASSERT_TRUE(test::spinUntil(
        [&] { return stores->persons().persons().size() == 2 && stores->tasks().tasks().size() == 2; }));
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(screen->todayPersonsText(), QStringLiteral("今天和这 1 个人有关：李四"));

    // t1 comes before t2 in the list, so its person is named first once it falls on today. A time
    // and an offset after the date do not keep it from counting.
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200, tasksOn(QStringLiteral("2024-03-05T18:00:00+09:00")));
    test::await(stores->tasks().loadTasks());
    EXPECT_EQ(screen->todayPersonsText(), QStringLiteral("今天和这 2 个人有关：张三、李四"));

    // A date that cannot be read puts the task on no day at all. It drops out of the line without
    // disturbing t2.
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200, tasksOn(QStringLiteral("not a day")));
    test::await(stores->tasks().loadTasks());
    EXPECT_EQ(screen->todayPersonsText(), QStringLiteral("今天和这 1 个人有关：李四"));

    // Hidden under another page (the task list pushed over it), the line
    // catches up with the changes it missed as it shows again.
    const ElidedLabel *line = screen->findChild<QWidget *>(QStringLiteral("today.persons"))->findChild<ElidedLabel *>();
    // The label may shorten what it paints to the room it has; fullText() is the text before that.
    EXPECT_EQ(line->fullText(), QStringLiteral("今天和这 1 个人有关：李四"));
    screen->hide();
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200, tasksOn(QStringLiteral("2024-03-05T18:00:00")));
    test::await(stores->tasks().loadTasks());
    ASSERT_TRUE(test::settle());
    screen->show();
    // Read straight after show() with no turn of the event loop, so the line has to be brought up
    // to date while the page is being shown and does not first appear with the old names.
    EXPECT_EQ(line->fullText(), QStringLiteral("今天和这 2 个人有关：张三、李四"));
}

// After each kind of change the page kept open names what a page built afresh
// over the same stores names.
TEST_F(TodayScreenTest, PeopleLineAfterEachChangeIsWhatAFreshPageShows)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    // An array of people goes in as "person_ids" and anything else as "person_id", so one helper
    // writes both forms.
    auto dated = [](const char *id, const char *day, const QJsonValue &people) {
        QJsonObject t{{"id", id}, {"title", id}, {"user_id", "u1"}, {"status", "pending"}, {"end_date", day}};
        t.insert(people.isArray() ? "person_ids" : "person_id", people);
        return t;
    };
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200,
                      QJsonArray{dated("t1", "2024-03-05", "p1"),
                                 dated("t2", "2024-03-05T10:00:00", QJsonArray{"p2", "p3"}),
                                 dated("t3", "2024-03-06", "p4"), dated("t4", "2024-03-05", QJsonArray{"p1", "p5"})});
    ctx.server.onJson(
        "GET", QStringLiteral("/transactions/*"), 200,
        QJsonArray{QJsonObject{{"id", "m1"}, {"date", "2024-03-05"}, {"person_id", "p6"}, {"amount", 1}}});
    // Six people, p1 to p6, whose names differ between calls in the third place alone: p3 is the
    // one renamed later.
    auto people = [](const QString &thirdName) {
        QJsonArray items;
        const QStringList names{"张三", "李四", thirdName, "赵六", "钱七", "孙八"};
        for (int i = 0; i < names.size(); ++i)
            items.append(QJsonObject{{"id", QStringLiteral("p%1").arg(i + 1)}, {"name", names[i]}});
        return QJsonObject{{"items", items}};
    };
    ctx.server.onJson("GET", QStringLiteral("/persons/"), 200, people(QStringLiteral("王五")));
    // Echoes the body with an id added. An empty argument takes the id from the path, as a change
    // of an existing task needs; a given one plays the server naming a new task, here t9.
    auto echo = [](const QString &id) {
        return [id](const RestRequest &request) {
            QJsonObject body = QJsonDocument::fromJson(request.body).object();
            body.insert("id", id.isEmpty() ? request.path.section('/', 2, 2) : id);
            return RestReply::json(200, QJsonDocument(body).toJson());
        };
    };
    ctx.server.onHandler("PUT", QStringLiteral("/tasks/*"), echo(QString()));
    ctx.server.onHandler("POST", QStringLiteral("/tasks/"), echo(QStringLiteral("t9")));
    ctx.server.onJson("DELETE", QStringLiteral("/tasks/*"), 200, QJsonObject());
    open();
    ASSERT_TRUE(test::spinUntil([&] {
        return stores->persons().persons().size() == 6 && stores->tasks().tasks().size() == 4
            && stores->transactions().transactions().size() == 1;
    }));
    ASSERT_TRUE(test::settle());

    // Gives the label as painted on a page, so that the page kept open and the fresh one are read
    // the same way.
    auto personsLabel = [](const TodayScreen &page) {
        return page.findChild<QWidget *>(QStringLiteral("today.persons"))->findChild<ElidedLabel *>();
    };
    TaskProvider &tasks = stores->tasks();
    // Returns a closure to be run later, when the case's turn comes. The changes are captured by
    // value because the parameter is gone by then; the store is captured by reference and outlives
    // the table.
    auto update = [&](const char *id, TaskChanges changes) {
        return [&tasks, id, changes] { EXPECT_TRUE(test::await(tasks.updateTask(id, std::nullopt, changes))); };
    };
    // p5 dropped out of the line when t4's people were changed, so this task visibly brings that
    // person back.
    auto add = [&] {
        const NewTask added{.title = "新任务", .personId = "p5", .endDate = QDateTime(QDate(2024, 3, 5), QTime(8, 0))};
        EXPECT_TRUE(test::await(tasks.addTask(added)));
    };
    auto reload = [&] {
        // Pushed by then: the tasks saved above no longer stand over the
        // server's list, which now holds only these two.
        test::markPushed(ctx.database(), QStringLiteral("tasks"));
        ctx.server.onJson(
            "GET", QStringLiteral("/tasks/"), 200,
            QJsonArray{dated("t5", "2024-03-05", QJsonArray{"p3", "p2"}), dated("t1", "2024-03-05", "p1")});
        test::await(tasks.loadTasks());
    };
    // Puts the new names straight into the store without asking the server, so the line has to
    // react to the change of people alone. The tasks are untouched.
    auto renamePerson = [&] {
        QList<QJsonObject> renamed;
        for (const QJsonValue &p : people(QStringLiteral("王五五"))["items"].toArray())
            renamed << p.toObject();
        stores->persons().setAll(test::people(renamed));
    };
    auto reloadTransactions = [&] {
        ctx.server.onJson("GET", QStringLiteral("/transactions/*"), 200,
                          QJsonArray{QJsonObject{{"id", "m2"}, {"date", "2024-03-05"}, {"person_id", "p4"}}});
        test::await(stores->transactions().loadTransactions());
    };
    // Past midnight, the next change of the store.
    auto nextDay = [&] {
        // The clock is moved before the signal, so that whatever the signal runs already sees the
        // 6th. No record changes: the line differs just because today is another day.
        clock->setNow(QDateTime(QDate(2024, 3, 6), QTime(0, 5)));
        Q_EMIT tasks.changed();
    };
    // The cases build on each other and their order matters. Moving t3 onto today adds p4, for
    // example, and the later reload drops t3 again, so that the new transaction can bring p4 back.
    // A case put in between has to change the line in a way no other does, or the count at the end
    // is off.
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"rename", update("t2", {.title = QStringLiteral("新的标题")})},
        {"tick", update("t2", {.status = QStringLiteral("completed")})},
        {"move quadrant",
         update("t1", {.priority = QStringLiteral("low"), .importance = QStringLiteral("unimportant")})},
        {"people of a task", update("t4", {.personIds = QStringList{"p6", "p1"}})},
        {"date off today", update("t1", {.endDate = QDate(2024, 3, 7).startOfDay()})},
        {"date onto today", update("t3", {.endDate = QDateTime(QDate(2024, 3, 5), QTime(20, 0))})},
        {"add", add},
        {"remove", [&] { EXPECT_TRUE(test::await(tasks.deleteTask("t2"))); }},
        {"reload", reload},
        {"person renamed", renamePerson},
        {"transactions reloaded", reloadTransactions},
        {"next day", nextDay},
    };
    QStringList seen;
    for (const auto &c : cases) {
        c.change();
        // The label may be refreshed a little after the store's signal, so queued work is let
        // through before the open page is read.
        ASSERT_TRUE(test::settle()) << c.name;
        const QString shown = personsLabel(*screen)->fullText();
        const QString text = screen->todayPersonsText();
        // Built from the stores as they are now and never shown, this page has no earlier state to
        // be wrong about. What the open page patched step by step must equal what this one works
        // out from nothing.
        const TodayScreen fresh(*stores);
        EXPECT_EQ(text.toStdString(), fresh.todayPersonsText().toStdString()) << c.name;
        EXPECT_EQ(shown.toStdString(), personsLabel(fresh)->fullText().toStdString()) << c.name;
        seen << text;
    }
    // The first three leave the line as it was; every other one moves it.
    seen.removeDuplicates();
    // Twelve cases: the first three share one text and the other nine each give a new one, which
    // makes 10, or 12 - 2.
    EXPECT_EQ(seen.size(), std::size(cases) - 2);
}

// A task and a transaction name their people by one rule: the list's ids in
// order, then the single id, each once.
TEST_F(TodayScreenTest, PeopleLineNamesTheListThenTheSingleIdOfEachRecord)
{
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, QJsonObject());
    ctx.server.onJson("GET", QStringLiteral("/persons/"), 200,
                      QJsonObject{{"items",
                                   QJsonArray{
                                       QJsonObject{{"id", "p1"}, {"name", "张三"}},
                                       QJsonObject{{"id", "p2"}, {"name", "李四"}},
                                       QJsonObject{{"id", 3}, {"name", "王五"}},
                                       QJsonObject{{"id", "p4"}, {"name", "赵六"}},
                                   }}});
    open();
    ASSERT_TRUE(test::spinUntil([&] { return stores->persons().persons().size() == 4; }));
    // In the first case the list gives p2, skips the empty id, gives 3, and the single id p1
    // follows. In the second, p2 is named three times and shown once. An empty list leaves the
    // single id, a null single id adds nothing, and with neither the line is empty. The number 3
    // matches the person whose id was sent as a number.
    const struct {
        QJsonObject people;
        const char *shown;
    } cases[] = {
        {QJsonObject{{"person_ids", QJsonArray{"p2", "", 3}}, {"person_id", "p1"}},
         "今天和这 3 个人有关：李四、王五、张三"},
        {QJsonObject{{"person_ids", QJsonArray{"p2", "p2"}}, {"person_id", "p2"}}, "今天和这 1 个人有关：李四"},
        {QJsonObject{{"person_ids", QJsonArray{}}, {"person_id", 3}}, "今天和这 1 个人有关：王五"},
        {QJsonObject{{"person_ids", QJsonArray{"p4"}}, {"person_id", QJsonValue()}}, "今天和这 1 个人有关：赵六"},
        {QJsonObject{{"person_ids", QJsonValue()}, {"person_id", ""}}, ""},
    };
    // Each case runs once as a task and once as a transaction, with the other list empty, so the
    // line can come from that one record alone.
    for (const bool asTask : {true, false}) {
        for (const auto &c : cases) {
            QJsonObject record = c.people;
            record.insert("id", asTask ? "t1" : "m1");
            record.insert("user_id", "u1");
            if (asTask) {
                record.insert("title", "x");
                record.insert("end_date", "2024-03-05");
            } else {
                record.insert("amount", 1);
                record.insert("date", "2024-03-05");
            }
            // Names the kind of record and its people in a failure message, since the loops run
            // ten combinations through the same checks.
            const std::string at = (asTask ? "task " : "transaction ")
                + QJsonDocument(c.people).toJson(QJsonDocument::Compact).toStdString();
            ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200, asTask ? QJsonArray{record} : QJsonArray());
            ctx.server.onJson("GET", QStringLiteral("/transactions/*"), 200,
                              asTask ? QJsonArray() : QJsonArray{record});
            test::await(stores->tasks().loadTasks());
            test::await(stores->transactions().loadTransactions());
            // One record in both stores together shows that the new one arrived and the one from
            // the round before is gone.
            ASSERT_EQ(stores->tasks().tasks().size() + stores->transactions().transactions().size(), 1) << at;
            EXPECT_EQ(screen->todayPersonsText().toStdString(), std::string(c.shown)) << at;
        }
    }
}

// The same markup is sent as a task's title and as a person's name. A label left to guess its
// format would treat such text as rich text, hide the tags and try to load the picture.
TEST_F(TodayScreenTest, ServerTextIsShownAsPlainText)
{
    const QString markup = QStringLiteral("<b>X</b><img src=\"file:///etc/x.png\">");
    clock->setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    const QJsonObject quadrants{
        {"quadrants",
         QJsonObject{
             {"important_urgent", QJsonObject{{"tasks", QJsonArray{task("q1", "pending", markup)}}, {"count", 1}}}}}};
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200, quadrants);
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200,
                      QJsonArray{
                          QJsonObject{{"id", "t1"},
                                      {"title", markup},
                                      {"user_id", "u1"},
                                      {"end_date", "2024-03-05T10:00:00"},
                                      {"person_id", "p1"}},
                      });
    ctx.server.onJson("GET", QStringLiteral("/persons/"), 200,
                      QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "p1"}, {"name", markup}}}}});
    open();
    ASSERT_TRUE(test::spinUntil([&] { return stores->persons().persons().size() == 1 && !screen->isLoading(); }));
    // The people line must hold the markup before the labels are gone through; until then there
    // might be no label to check.
    ASSERT_TRUE(test::spinUntil([&] { return screen->todayPersonsText().contains(markup); }));
    ASSERT_TRUE(test::settle());

    int shown = 0;
    // Goes over the labels by their content and not by name, so a label added to the page later is
    // covered as soon as it shows this text.
    for (QLabel *label : screen->findChildren<QLabel *>()) {
        if (!label->text().contains(QStringLiteral("<b>")))
            continue;
        ++shown;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    // Without this the loop would also pass when no label showed the markup at all.
    EXPECT_GE(shown, 1) << "the people line";
    // The quadrant's row is painted from the title as it came.
    auto *list = card(QStringLiteral("important_urgent"))->findChild<QAbstractItemView *>(QStringLiteral("today.list"));
    ASSERT_NE(list, nullptr);
    // The model hands the title on unchanged, neither escaped nor stripped of its tags.
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), markup);
}

TEST_F(TodayScreenTest, ARowsTickTogglesItsTitleOpensAndTheRoomBelowAdds)
{
    ctx.server.onJson(
        "GET", QStringLiteral("/tasks/quadrants"), 200,
        QJsonObject{{"quadrants",
                     QJsonObject{{"important_urgent",
                                  QJsonArray{task("a", "pending", "第一"), task("b", "completed", "第二")}}}}});
    ctx.server.onHandler("PUT", QStringLiteral("/tasks/*"), [](const RestRequest &request) {
        QJsonObject body = QJsonDocument::fromJson(request.body).object();
        body.insert("id", request.path.section('/', 2, 2));
        return RestReply::json(200, QJsonDocument(body).toJson());
    });
    open();
    QList<int> added;
    QStringList opened;
    // The factories note the call and return no page, so nothing covers the grid and the clicks
    // that follow still reach the list.
    screen->setEditorFactory([&](int quadrant) -> QWidget * {
        added << quadrant;
        return nullptr;
    });
    screen->setEditTaskFactory([&](const Task &t) -> QWidget * {
        opened << t.toJson()["id"].toString();
        return nullptr;
    });
    waitLoaded();
    // Found again for each use, because the grid's widgets may have been replaced since the last
    // one.
    auto listOf = [&] {
        return card(QStringLiteral("important_urgent"))->findChild<SwipeListView *>(QStringLiteral("today.list"));
    };
    ASSERT_NE(listOf(), nullptr);
    // The second row is the last one, so the room under it is free, and its task b is completed,
    // which makes its tick go back to pending.
    const QRect second = listOf()->rowRect(listOf()->model()->index(1, 0));
    ASSERT_FALSE(second.isEmpty());

    // The title opens the task.
    QTest::mouseClick(listOf()->viewport(), Qt::LeftButton, {}, QPoint(second.center().x(), second.center().y()));
    EXPECT_EQ(opened, QStringList{"b"});
    // Under the last row: a new task in this quadrant.
    QTest::mouseClick(listOf()->viewport(), Qt::LeftButton, {}, QPoint(second.center().x(), second.bottom() + 30));
    // The quadrant is passed by its position, and important_urgent is 0. The click 30 pixels under
    // the last row must not count as one on that row.
    EXPECT_EQ(added, QList<int>{0});
    // The tick box sends the other status.
    const QPoint tick(second.left() + st::todayScreen.tick / 2, second.center().y());
    QTest::mouseClick(listOf()->viewport(), Qt::LeftButton, {}, tick);
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("PUT", QStringLiteral("/tasks/b")) == 1; }));
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(QJsonDocument::fromJson(ctx.server.requestsTo("PUT", QStringLiteral("/tasks/b")).last().body).object(),
              (QJsonObject{{"status", "pending"}}));
    // Both lists are as before: a click on the tick box neither opens the task nor adds one.
    EXPECT_EQ(opened, QStringList{"b"});
    EXPECT_EQ(added, QList<int>{0});
}

// A picture of the grid in the app's theme: ticked and open rows, a long
// title, a quadrant that scrolls, an empty one. Skipped unless
// QUILLMOSS_SHOTS_DIR names a folder to write it to.
TEST_F(TodayScreenTest, Shots)
{
    const QString dir = qEnvironmentVariable("QUILLMOSS_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLMOSS_SHOTS_DIR is not set";
    QDir().mkpath(dir);
    // Kept in a local variable so that it lives until after the picture is taken.
    const test::AppLook look;
    QJsonArray many;
    // Every third task from the first is completed (0, 3, 6, 9 and 12), so ticked and open rows
    // alternate unevenly. The titles count from 1.
    for (int i = 0; i < 14; ++i)
        many.append(task(QStringLiteral("m%1").arg(i), i % 3 == 0 ? "completed" : "pending",
                         QStringLiteral("第 %1 件要做的事").arg(i + 1)));
    ctx.server.onJson(
        "GET", QStringLiteral("/tasks/quadrants"), 200,
        QJsonObject{{"quadrants",
                     QJsonObject{{"important_urgent",
                                  QJsonArray{task("a", "pending", "给客户回电话"), task("b", "completed", "交周报"),
                                             task("c", "pending",
                                                  "一个非常非常长的任务标题，长到一行放不下，应该在末尾显示省略号")}},
                                 {"important_not_urgent", many},
                                 {"urgent_not_important", QJsonArray{task("d", "pending", "<b>取快递</b>")}}}}});
    open();
    waitLoaded();
    // No pixels are compared; the test just writes the picture for someone to look at.
    screen->grab().save(dir + QStringLiteral("/today.png"));
}

// A task ticked in the task list opened from 全部任务 shows ticked here at
// once, and back on this page the quadrants are the server's again: a task
// the list's work added is counted.
TEST_F(TodayScreenTest, ThePageFollowsWhatTheTaskListChanged)
{
    const auto quadrantsOf = [](const QJsonArray &tasks) {
        return QJsonObject{{"quadrants", QJsonObject{{"important_urgent", QJsonArray(tasks)}}}};
    };
    ctx.server.onJson("GET", QStringLiteral("/tasks/quadrants"), 200,
                      quadrantsOf({task("a", "pending", "第一"), task("b", "pending", "第二")}));
    ctx.server.onJson("GET", QStringLiteral("/tasks/"), 200,
                      QJsonArray{task("a", "pending", "第一"), task("b", "pending", "第二")});
    ctx.server.onHandler("PUT", QStringLiteral("/tasks/*"), [](const RestRequest &request) {
        QJsonObject body = QJsonDocument::fromJson(request.body).object();
        body.insert("id", request.path.section('/', 2, 2));
        return RestReply::json(200, QJsonDocument(body).toJson());
    });
    // The page is pushed onto a navigator here, since the task list has to open over it and be
    // left again. The fixture's own page stays empty, so the test brings its own lookups below.
    signIn();
    showNavigator(1000, 700);
    auto *today = qobject_cast<TodayScreen *>(buildTodayPage(*stores));
    ASSERT_NE(today, nullptr);
    nav->push(today);
    ASSERT_TRUE(test::spinUntil([&] { return !today->isLoading() && today->quadrants().has_value(); }));
    // An id that is not found gives cancelled, a status none of the tasks here has, so a missing
    // task fails the checks instead of passing by chance.
    const auto statusOf = [&](const QString &id) {
        for (const Task &t : TodayScreen::tasksOf(today->quadrants(), QStringLiteral("important_urgent")))
            if (t.id() == id)
                return t.status();
        return TaskStatus::cancelled;
    };
    const auto countHere = [&] {
        return today->findChild<QWidget *>(QStringLiteral("todayCard_important_urgent"))
            ->findChild<QLabel *>(QStringLiteral("today.count"))
            ->text();
    };
    ASSERT_EQ(countHere(), "2");

    today->findChild<QToolButton *>(QStringLiteral("today.allTasks"))->click();
    TaskScreen *list = nullptr;
    // Waits for the list to be the current page, to show both tasks and for the store to be idle;
    // a row may still move while a load is under way. The predicate also keeps the page it found.
    ASSERT_TRUE(test::spinUntil([&] {
        list = qobject_cast<TaskScreen *>(nav->currentPage());
        return list && list->shownTasks().size() == 2 && !stores->tasks().isLoading();
    }));
    ASSERT_TRUE(test::settle());
    // An empty rectangle would mean that the row is not to be found, and the click would land on
    // something else.
    const QRect tick = list->tickRectFor(QStringLiteral("a"));
    ASSERT_FALSE(tick.isEmpty());
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, tick.center());
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("PUT", QStringLiteral("/tasks/a")) == 1; }));
    // The scripted quadrants still say that a is pending, so the completed status can only have
    // come over from the task list's change, while this page is covered.
    EXPECT_TRUE(test::spinUntil([&] { return statusOf(QStringLiteral("a")) == TaskStatus::completed; }));
    EXPECT_EQ(statusOf(QStringLiteral("b")), TaskStatus::pending);

    // Changed only after the tick was seen on the page, so the two steps stay apart: first the
    // local change, then the server's version with the new task c.
    ctx.server.onJson(
        "GET", QStringLiteral("/tasks/quadrants"), 200,
        quadrantsOf({task("a", "completed", "第一"), task("b", "pending", "第二"), task("c", "pending", "第三")}));
    // Counted before going back, so that the read awaited below is one caused by the return.
    const int reads = ctx.server.count("GET", QStringLiteral("/tasks/quadrants"));
    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", QStringLiteral("/tasks/quadrants")) > reads; }));
    // The three are a, now completed, b and c. The earlier count was 2, so a 3 shows that the new
    // reply reached the grid.
    EXPECT_TRUE(test::spinUntil([&] { return !today->isLoading() && countHere() == "3"; }))
        << countHere().toStdString();
}
