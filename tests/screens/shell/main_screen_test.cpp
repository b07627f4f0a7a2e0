/*
 * Runs the main shell against a fake server and checks its tabs, page building, store reloads,
 * guide walk and reminder bars. SetUp registers the answers and marks the guide finished; a test
 * then changes preferences, answers or the page factory before calling open(), since the shell
 * reads them as it starts. Most checks count requests: the log is cleared, a tab is clicked, and
 * after the expected reads the event loop settles so that a surplus read would show. The stores
 * and the reminder service outlive a shell, which is why loads and polling are ended between
 * shells and at the end.
 */
#include "models/onboarding_scenarios.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/guide/onboarding_center_screen.h"
#include "screens/me/profile_screen.h"
#include "screens/shell/main_screen.h"
#include "screens/shell/navigation_bar.h"
#include "screens/shell/navigation_item.h"
#include "screens/shell/navigation_rail.h"
#include "services/app_services.h"
#include "services/onboarding_service.h"
#include "services/person_service.h"
#include "services/preferences.h"
#include "services/reminder_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "widgets/navigator.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QRect>

#include <optional>

namespace {

class MainScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // No reminder is due by default, so bars appear only in tests that replace this answer.
        ctx.server.onJson("GET", "/tasks/reminders", 200, QJsonArray());
        ctx.server.onJson("POST", "/tasks/reminders/ack", 200, QJsonObject{{"ok", true}});
        ctx.server.onJson("GET", "/tasks/", 200, QJsonArray());
        ctx.server.onJson("GET", "/persons/", 200, QJsonArray());
        ctx.server.onJson("GET", "/transactions/", 200, QJsonArray());
        signIn();
        // A finished guide keeps its start page out of the tests about other things.
        ctx.preferences->setBool(OnboardingService::doneKey("u1"), true);
    }

    void TearDown() override
    {
        // Loads the shell started run on in the stores; let them end before the stores go.
        closeNavigator();
        // The shell goes before the polling is stopped and its callback cleared; after that no
        // poll result can be handed to a shell that is gone.
        shell.reset();
        ctx.services().reminders().stop();
        ctx.services().reminders().onReminders = nullptr;
    }

    // Builds and shows the shell, then waits until it has polled for reminders and come to rest.
    // `pages` has to be set before this call. A failed wait returns from here only, not from the
    // test.
    void open(int width = 1280)
    {
        shell = std::make_unique<MainScreen>(*stores, pages);
        shell->resize(width, 700);
        // Hooked up before show(), so a bar raised by the very first poll is recorded too.
        recordBars(shell.get());
        shell->show();
        // The first poll after the first frame.
        ASSERT_TRUE(test::spinUntil([this] { return ctx.server.count("GET", "/tasks/reminders") >= 1; }));
        ASSERT_TRUE(test::settle());
    }

    // Goes through the rail's item whatever the width, even where the bottom bar is shown in its
    // place, as at 600 pixels.
    void tap(int tab) { shell->rail()->item(tab)->click(); }

    // The pages the shell opens; none for the app's own.
    MainScreen::PageFactory pages;
    std::unique_ptr<MainScreen> shell;
};

}  // namespace

TEST_F(MainScreenTest, RailFromSevenHundredSixtyEightPixels)
{
    open();
    // The values sit on both sides of each limit: the rail is there at 768 and gone at 767, and
    // the bar's labels shrink from 13 to 12 pixels between 500 and 499. The label size is checked
    // at the wide widths too, where the bar is hidden.
    const struct {
        int width;
        bool rail;
        int barLabel;
    } cases[] = {{1280, true, 13}, {768, true, 13}, {767, false, 13}, {500, false, 13}, {499, false, 12}};
    for (const auto &c : cases) {
        shell->resize(c.width, 700);
        ASSERT_TRUE(test::settle());  // the layout requests have run
        EXPECT_EQ(shell->rail()->isVisible(), c.rail) << c.width;
        EXPECT_EQ(shell->bar()->isVisible(), !c.rail) << c.width;
        EXPECT_EQ(shell->bar()->item(0)->labelPixelSize(), c.barLabel) << c.width;
    }
}

TEST_F(MainScreenTest, EachTabReloadsItsStores)
{
    // Bare pages: only the shell's own reloads are counted (real pages load on their own).
    pages = [](int) { return new QWidget; };
    open(600);
    // Expected reads for each tab: the first reloads tasks and transactions, the second people,
    // the third transactions, the last nothing.
    const struct {
        int tab;
        int tasks, persons, transactions;
    } cases[] = {{0, 1, 0, 1}, {1, 0, 1, 0}, {2, 0, 0, 1}, {3, 0, 0, 0}};
    for (const auto &c : cases) {
        // Drops the reads of the start and of the previous tab, so that only this click's are
        // counted.
        ctx.server.clearRequests();
        shell->bar()->item(c.tab)->click();
        EXPECT_EQ(shell->currentIndex(), c.tab);
        // Waits for the sum of the expected reads, two for tab 0. For tab 3 the sum is 0 and the
        // wait ends at once; there the settling below is what gives an unwanted read time to
        // appear.
        test::spinUntil([&] {
            return ctx.server.count("GET", "/tasks/") + ctx.server.count("GET", "/persons/")
                + ctx.server.count("GET", "/transactions/")
                >= c.tasks + c.persons + c.transactions;
        });
        ASSERT_TRUE(test::settle());  // no further read on its way
        EXPECT_EQ(ctx.server.count("GET", "/tasks/"), c.tasks) << c.tab;
        EXPECT_EQ(ctx.server.count("GET", "/persons/"), c.persons) << c.tab;
        EXPECT_EQ(ctx.server.count("GET", "/transactions/"), c.transactions) << c.tab;
        // Whatever was requested after the click carries the token of the signed-in user.
        for (const auto &r : ctx.server.requests())
            EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok")) << r.path.toStdString();
    }
    // The people reload starts over at the first page.
    ctx.server.clearRequests();
    tap(1);
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/persons/") == 1; }));
    EXPECT_EQ(ctx.server.requestsTo("GET", "/persons/").first().queryValue("page"), QStringLiteral("1"));
}

TEST_F(MainScreenTest, OnlyTheSelectedPageExistsAndReselectionBuildsItAnew)
{
    open();
    EXPECT_EQ(shell->currentPage()->objectName(), QStringLiteral("TodayScreen"));
    tap(2);
    // A QPointer turns null when its widget is deleted, which lets the test watch the old page go.
    QPointer<QWidget> first = shell->currentPage();
    EXPECT_EQ(first->objectName(), QStringLiteral("TransactionScreen"));
    tap(2);
    QPointer<QWidget> second = shell->currentPage();
    // Holds whether or not the old page is already deleted: a null `first` differs from the live
    // `second` too.
    ASSERT_NE(second, first);
    // The old page may outlive the click for a moment, so its end is waited for.
    EXPECT_TRUE(test::spinUntil([&] { return first.isNull(); }));
    EXPECT_EQ(second->objectName(), QStringLiteral("TransactionScreen"));
    // Registered before the tap, because the Me page asks for both as soon as it is built.
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "u1"}, {"username", "tester"}});
    ctx.server.onJson("GET", "/auth/devices", 200, QJsonArray{QJsonObject{{"id", "d1"}}});
    tap(3);
    EXPECT_EQ(shell->currentPage()->objectName(), QStringLiteral("ProfileScreen"));
    EXPECT_TRUE(test::spinUntil([&] { return second.isNull(); }));
    // The Me page reloads the user and its devices: both end before the stores go.
    auto *me = qobject_cast<ProfileScreen *>(shell->currentPage());
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(test::spinUntil([me] { return me->user() && me->devices().size() == 1; }));
}

TEST_F(MainScreenTest, PagesComeFromTheFactory)
{
    QList<int> asked;
    // Returning null leaves the tab to the shell, which then builds its own page; only tab 1 is
    // replaced here.
    pages = [&](int tab) -> QWidget * {
        asked << tab;
        if (tab != 1)
            return nullptr;
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("PluggedPeople"));
        return page;
    };
    open();
    tap(1);
    EXPECT_EQ(shell->currentPage()->objectName(), QStringLiteral("PluggedPeople"));
    tap(2);
    EXPECT_EQ(shell->currentPage()->objectName(), QStringLiteral("TransactionScreen"));
    // One request to the factory for each page shown, the opening tab included. Nothing is built
    // ahead: tab 3 was never asked for.
    EXPECT_EQ(asked, (QList<int>{0, 1, 2}));
}

TEST_F(MainScreenTest, GuideStepLocksItsTab)
{
    // Bare pages: only the shell's own reloads are counted.
    pages = [](int) { return new QWidget; };
    open();
    ctx.server.clearRequests();
    stores->onboarding().start(genericScenario());  // step 0 is on the people tab
    EXPECT_EQ(shell->currentIndex(), 1);
    // Being moved to the tab by the guide reloads its store just as a click does.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/persons/") == 1; }));

    ctx.server.clearRequests();
    // The click on tab 2 is turned into a reselection of the step's tab: people are read once more
    // and transactions not at all.
    tap(2);
    EXPECT_EQ(shell->currentIndex(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/persons/") == 1; }));
    // Without this pause the zero below could be read before a wrong request had gone out.
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("GET", "/transactions/"), 0);

    // A notification without a new step index does nothing.
    ctx.server.clearRequests();
    QPointer<QWidget> page = shell->currentPage();
    // Emitted by hand with the step unchanged. The page must stay the same object and no request
    // may follow.
    Q_EMIT stores->onboarding().changed();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(shell->currentPage(), page.data());
    EXPECT_EQ(ctx.server.requests().size(), 0);
}

TEST_F(MainScreenTest, StoredIdentityResumesItsScenarioAtTheSavedStep)
{
    // SetUp marked the guide finished, which would keep the walk from starting.
    ctx.preferences->setBool(OnboardingService::doneKey("u1"), false);
    ctx.preferences->setString(OnboardingService::identityKey("u1"), "office");
    ctx.preferences->setInt(OnboardingService::stepKey("u1"), 1);
    open();
    ASSERT_TRUE(test::spinUntil([&] { return stores->onboarding().active(); }));
    // Scenarios are compared by address, so this has to be the very object officeScenario() refers
    // to.
    EXPECT_EQ(stores->onboarding().scenario(), &officeScenario());
    EXPECT_EQ(stores->onboarding().stepIndex(), 1);
    // Tab 0 belongs to the saved step 1. Step 0 of this walk is on tab 1, as the start page test
    // shows, so a walk begun from the start would fail here.
    EXPECT_EQ(shell->currentIndex(), 0);
}

TEST_F(MainScreenTest, FinishedGuideDoesNotStart)
{
    // With both an identity and the finished flag stored, the flag wins.
    ctx.preferences->setString(OnboardingService::identityKey("u1"), "office");
    ctx.preferences->setBool(OnboardingService::doneKey("u1"), true);
    open();
    // Gives a walk that starts late the time to show itself before the check that none is active.
    ASSERT_TRUE(test::settle());
    EXPECT_FALSE(stores->onboarding().active());
}

// A user without an identity meets the start page; closing it without a choice
// gives the generic walk, a choice on the page starts its own walk only.
TEST_F(MainScreenTest, StartPageForAUserWithoutIdentity)
{
    pages = [](int) { return new QWidget; };
    // What closing with "later" or choosing an identity must lead to: the identity stored, the
    // walk started and the tab of its first step.
    const struct {
        const char *button;
        const char *identity;
        const OnboardingScenario *scenario;
        int tab;
    } cases[] = {{"laterButton", "generic", &genericScenario(), 1},
                 {"identity.office", "office", &officeScenario(), 1}};
    for (const auto &c : cases) {
        // The previous round stored an identity, and with one the start page would not come up
        // again.
        ctx.preferences->setBool(OnboardingService::doneKey("u1"), false);
        ctx.preferences->remove(OnboardingService::identityKey("u1"));
        Navigator &navigator = showNavigator([](const QString &) { return new QWidget; }, 1280, 700);
        // This shell lives as a page of the navigator, not in `shell`, so that the start page can
        // open on top of it.
        auto *home = new MainScreen(*stores, pages);
        navigator.push(home, QStringLiteral("/home"));
        OnboardingCenterScreen *start = nullptr;
        // The start page opens some time after the home page, so the current page is looked up
        // again on each turn until it is of the right type.
        ASSERT_TRUE(test::spinUntil([&] {
            start = qobject_cast<OnboardingCenterScreen *>(navigator.currentPage());
            return start != nullptr;
        })) << c.button;
        EXPECT_TRUE(start->showLater());
        // No walk may run before the user has chosen.
        EXPECT_FALSE(stores->onboarding().active());
        auto *button = start->findChild<QAbstractButton *>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        ASSERT_TRUE(test::spinUntil([&] { return stores->onboarding().active(); })) << c.button;
        EXPECT_EQ(stores->onboarding().scenario(), c.scenario) << c.button;
        EXPECT_EQ(stores->onboarding().stepIndex(), 0);
        EXPECT_EQ(ctx.preferences->getString(OnboardingService::identityKey("u1")),
                  std::optional<QString>(QString::fromLatin1(c.identity)));
        ASSERT_TRUE(test::spinUntil([&] { return navigator.currentPage() == home; }));
        EXPECT_EQ(home->currentIndex(), c.tab);
        // The shell started nothing more after the page's own start.
        ASSERT_TRUE(test::settle());
        EXPECT_EQ(stores->onboarding().scenario(), c.scenario);
        // Ends the walk so that the next round again begins with none active.
        stores->onboarding().stop();
        // Lets the reads this shell started finish before the next round puts another one in its
        // place.
        test::spinUntil([this] {
            return !stores->tasks().isLoading() && !stores->transactions().isLoading()
                && !stores->persons().isLoading();
        });
    }
}

TEST_F(MainScreenTest, PolledReminderIsShownOnceAndAcknowledged)
{
    // The answer stands for later polls too, so the second poll further down gets the same
    // reminder again.
    ctx.server.onJson(
        "GET", "/tasks/reminders", 200,
        QJsonArray{QJsonObject{{"id", "t1"}, {"title", "周报"}, {"next_reminder_at", "2025-01-06T09:30:00"}}});
    open();
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/tasks/reminders/ack") == 1; }));
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    // The time is taken from next_reminder_at. It carries no zone and is shown as written, 09:30.
    EXPECT_EQ(bars, QStringList{QStringLiteral("⏰ 任务提醒：周报（09:30）")});

    // A later poll with the same reminder shows nothing new.
    test::await(ctx.services().reminders().refresh());
    ASSERT_TRUE(test::settle());
    // Checks the waiting bars as well: `bars` holds only those already shown, so a queued
    // duplicate would be missed by its size alone.
    EXPECT_EQ(ToastHost::of(shell.get())->queuedCount(), 0);
    EXPECT_EQ(bars.size(), 1);
    EXPECT_EQ(ctx.server.count("POST", "/tasks/reminders/ack"), 1);
    // Proves that the second poll did reach the server; without it the checks above would say
    // nothing.
    EXPECT_GE(ctx.server.count("GET", "/tasks/reminders"), 2);
}

TEST_F(MainScreenTest, AReminderStandsClearOfThePomodoroButton)
{
    // Beside the rail the button sits in the window's corner, above the bottom bar otherwise.
    for (const int width : {1280, 480}) {
        SCOPED_TRACE(width);
        // Drops the old shell first. The assignment below would otherwise build the new one while
        // the old one still exists.
        shell.reset();
        ctx.services().reminders().stop();
        // The id differs by width, t1280 and then t480, so the second round's reminder is a new
        // one and not a repeat of the first.
        ctx.server.onJson("GET", "/tasks/reminders", 200,
                          QJsonArray{QJsonObject{{"id", QStringLiteral("t%1").arg(width)},
                                                 {"title", "周报"},
                                                 {"next_reminder_at", "2025-01-06T09:30:00"}}});
        // open() is not used here because the connection below must exist before the shell is
        // shown and its first bar comes up.
        shell = std::make_unique<MainScreen>(*stores, pages);
        shell->resize(width, 700);
        recordBars(shell.get());
        // Filled in when the bar appears and checked afterwards; empty means that no bar has been
        // measured yet.
        std::optional<QRect> bar;
        std::optional<QRect> button;
        std::optional<QRect> tabs;
        ToastHost *host = ToastHost::of(shell.get());
        auto areaOf = [&](const QWidget *w) { return QRect(w->mapTo(shell.get(), QPoint(0, 0)), w->size()); };
        QObject::connect(host, &ToastHost::barShown, host, [&] {
            const auto *tomato = shell->findChild<QPushButton *>(QStringLiteral("today.pomodoroButton"));
            // On failure this leaves only the lambda. `bar` then stays empty, and the wait below
            // runs out and fails the test.
            ASSERT_TRUE(tomato && tomato->isVisible());
            bar = host->currentView()->geometry();
            button = areaOf(tomato);
            // With the bottom bar hidden this is a null rectangle, which intersects nothing, so
            // the check on the tabs holds trivially at 1280.
            tabs = shell->bar()->isVisible() ? areaOf(shell->bar()) : QRect();
        });
        shell->show();
        ASSERT_TRUE(test::spinUntil([&] { return bar.has_value(); }));
        EXPECT_FALSE(bar->intersects(*button))
            << bar->top() << "-" << bar->bottom() << " over " << button->top() << "-" << button->bottom();
        // Nor does it cover the bottom bar's tabs.
        EXPECT_FALSE(bar->intersects(*tabs)) << bar->bottom() << " over " << tabs->top();
        EXPECT_GE(bar->top(), 0);
        // A bar without a size would pass the intersection checks without being visible, so its
        // extent is checked too.
        EXPECT_TRUE(bar->height() > 0 && bar->width() > 0);
        ASSERT_TRUE(test::settle());
    }
}

TEST_F(MainScreenTest, PreferenceFlagsSuppressTheirKindOfReminder)
{
    // One reminder of each kind: t2 counts as an anniversary through its lunar calendar, t1 as a
    // plain task.
    const QJsonArray due{
        QJsonObject{{"id", "t1"}, {"title", "周报"}, {"next_reminder_at", "2025-01-06T09:30:00"}},
        QJsonObject{
            {"id", "t2"}, {"title", "生日"}, {"calendar_type", "lunar"}, {"next_reminder_at", "2025-01-06T08:00:00"}}};
    // `key` is the flag switched off and `shown` what is left: without task reminders only the
    // birthday appears, without anniversaries only the report.
    const struct {
        const char *key;
        QStringList shown;
    } cases[] = {{"notify_task", {QStringLiteral("⏰ 纪念日提醒：生日（08:00）")}},
                 {"notify_anniversary", {QStringLiteral("⏰ 任务提醒：周报（09:30）")}}};
    for (const auto &c : cases) {
        // Clears the flag of the previous round. The kind whose flag is not stored is still shown,
        // so a missing flag counts as on.
        ctx.preferences->remove("notify_task");
        ctx.preferences->remove("notify_anniversary");
        ctx.preferences->setBool(c.key, false);
        ctx.server.onJson("GET", "/tasks/reminders", 200, due);
        // Each round must see its own acknowledgement, so the one from the previous shell is
        // removed from the log. A single POST covers both reminders.
        ctx.server.clearRequests();
        bars.clear();
        open();
        // Both are acknowledged, shown or not.
        ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/tasks/reminders/ack") == 1; })) << c.key;
        ASSERT_TRUE(test::settle());
        EXPECT_EQ(ToastHost::of(shell.get())->queuedCount(), 0) << c.key;  // nor one waiting its turn
        EXPECT_EQ(bars, c.shown) << c.key;
        shell.reset();
    }
}

TEST(MainScreenReminderText, FormsTheMessage)
{
    const QDateTime utc(QDate(2025, 1, 6), QTime(1, 30), Qt::UTC);
    // The expected time follows the zone of the machine running the test: 01:30 UTC reads 09:30 at
    // UTC+8 and 01:30 at UTC.
    const QString localZ = utc.toLocalTime().toString(QStringLiteral("HH:mm"));
    const struct {
        // The kind depends on the JSON type, not only on the key: is_recurring counts when it is
        // the boolean true but not as the string "true", and a lunar_month of 3 makes an
        // anniversary while a null one does not. A null title is replaced by a default, an empty
        // one stays empty.
        QJsonObject reminder;
        // The time in brackets appears only when hours and minutes can be read. Both "T" and a
        // space are accepted before them; "2025-01-06T09" has no minutes, so the brackets are left
        // out, as they are when the key is missing.
        QString text;
    } cases[] = {
        {{{"title", "周报"}, {"next_reminder_at", "2025-01-06T09:30:00"}}, "⏰ 任务提醒：周报（09:30）"},
        {{{"title", QJsonValue::Null}, {"next_reminder_at", "2025-01-06 09:30"}}, "⏰ 任务提醒：任务提醒（09:30）"},
        {{{"title", ""}}, "⏰ 任务提醒："},
        {{{"title", "短"}, {"next_reminder_at", "2025-01-06T09"}}, "⏰ 任务提醒：短"},
        {{{"title", "婚"}, {"is_recurring", true}}, "⏰ 纪念日提醒：婚"},
        {{{"title", "非"}, {"is_recurring", "true"}}, "⏰ 任务提醒：非"},
        {{{"title", "农"}, {"lunar_month", 3}}, "⏰ 纪念日提醒：农"},
        {{{"title", "空"}, {"lunar_month", QJsonValue::Null}}, "⏰ 任务提醒：空"},
        {{{"title", "Z"}, {"next_reminder_at", "2025-01-06T01:30:00Z"}}, "⏰ 任务提醒：Z（" + localZ + "）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MainScreen::reminderText(Task(c.reminder)), c.text) << c.text.toStdString();
}
