/*
 * Opens the guide's start page over a plain home page, and checks which choices close it, which
 * scenario then runs and what reaches the preferences. The fixture's open() keeps three views of
 * one opening: a guarded pointer to the page, a spy on its closed signal and the opener's
 * coroutine, which pageClosed() judges together. The stores are built on first use, so a test that
 * needs its own preferences or earlier guide state sets these up before open(). Tests that loop
 * drop the navigator after each case and go on with the same stores.
 */
#include "models/onboarding_scenarios.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "screens/guide/onboarding_card.h"
#include "screens/guide/onboarding_center_screen.h"
#include "screens/guide/onboarding_module_screen.h"
#include "services/app_services.h"
#include "services/onboarding_service.h"
#include "services/preferences.h"
#include "widgets/navigator.h"
#include "widgets/page_app_bar.h"

#include "support/async_test.h"
#include "support/log_capture.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/shown_text.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

class OnboardingCenterScreenTest : public ScreenFixture {
protected:
    ~OnboardingCenterScreenTest() override
    {
        // The stores may stand on `prefs`, which goes before the fixture's teardown.
        closeNavigator();
        // The navigator is closed first because its pages were handed these stores by reference.
        stores.reset();
    }

    // Signed in as "u1", or as no one; the guide's preferences are `prefs` when set.
    void startStores(bool signedIn = true)
    {
        std::unique_ptr<AuthProvider> auth = signedIn ? ctx.signedIn() : ctx.restored();
        // Only the hand-built stores can be given other preferences; they keep to ctx's services
        // and to the same sign-in.
        if (prefs)
            stores = std::make_unique<AppStores>(ctx.services(), *prefs, std::move(auth));
        else
            makeStores(std::move(auth));
    }

    // Opens the start page over a home page, as the shell and the Me page do.
    void open(bool showLater, bool signedIn = true)
    {
        // Stores a test has already made are kept, and signedIn then has no effect.
        if (!stores)
            startStores(signedIn);
        showNavigator(800, 700);
        // Taken before the start page is pushed, as this is the page that must be on top again
        // after closing.
        home = nav->currentPage();
        // A QCoro task runs at once up to its first suspension, so the start page is already
        // current on the next line. The task is kept to tell later whether the opener was resumed.
        opening = std::make_unique<QCoro::Task<void>>(OnboardingCenterScreen::open(home, *stores, showLater));
        page = qobject_cast<OnboardingCenterScreen *>(nav->currentPage());
        // A failed ASSERT leaves only this function; the calling test goes on with a null page,
        // which child() allows for.
        ASSERT_TRUE(page);
        EXPECT_TRUE(test::settle());
        spy = std::make_unique<QSignalSpy>(page.data(), &OnboardingCenterScreen::closed);
    }

    template <typename T = QWidget>
    T *child(QWidget *in, const QString &name) const
    {
        // A null parent gives null too, so a tap on a page that is gone ends in a readable ASSERT
        // and not in a crash.
        return in ? in->findChild<T *>(name) : nullptr;
    }
    void tap(QWidget *in, const QString &name)
    {
        auto *button = child<QAbstractButton>(in, name);
        ASSERT_TRUE(button) << name.toStdString();
        // click() does nothing on a disabled button, so a choice that is wrongly disabled shows up
        // in the checks after the tap.
        button->click();
        EXPECT_TRUE(test::settle());
    }
    void back(QWidget *in)
    {
        auto *bar = child<PageAppBar>(in, QStringLiteral("pageAppBar"));
        ASSERT_TRUE(bar);
        bar->backButton()->click();
        EXPECT_TRUE(test::settle());
    }
    // Null whenever some other page is on top, so it also answers whether the module page is open.
    OnboardingModuleScreen *modulePage() const { return qobject_cast<OnboardingModuleScreen *>(nav->currentPage()); }
    // The start page has left the stack and whoever opened it was told so, once.
    bool pageClosed() const { return nav->currentPage() == home && spy->count() == 1 && opening->isReady(); }
    std::optional<QString> storedIdentity() const
    {
        // Reads ctx's preferences even when the stores stand on `prefs`; no value means that no
        // identity was ever written for u1.
        return ctx.preferences->getString(OnboardingService::identityKey(QStringLiteral("u1")));
    }
    OnboardingProvider &guide() { return stores->onboarding(); }

    std::unique_ptr<Preferences> prefs;  // in place of ctx's when set
    QWidget *home = nullptr;
    // Turns null by itself when the page is deleted, so tests may still hold it after closing.
    QPointer<OnboardingCenterScreen> page;
    std::unique_ptr<QSignalSpy> spy;
    std::unique_ptr<QCoro::Task<void>> opening;
};

TEST_F(OnboardingCenterScreenTest, ShowsTheTextsAndCardsInOrder)
{
    open(true);
    EXPECT_EQ(child<PageAppBar>(page, QStringLiteral("pageAppBar"))->title(), QStringLiteral("操作引导"));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("welcomeTitle"))->text(), QStringLiteral("欢迎使用 QuillMoss"));
    EXPECT_EQ(test::shownText(child<QLabel>(page, QStringLiteral("welcomeIntro"))),
              QStringLiteral("先选一个最贴近你的场景，\n我们用一段真实操作带你快速上手。"));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("modulesLabel"))->text(), QStringLiteral("分模块了解"));

    // findChildren() follows the object tree and not the screen, so the y positions are collected
    // below to prove the visible order.
    const QList<OnboardingCard *> cards = page->findChildren<OnboardingCard *>();
    ASSERT_EQ(cards.size(), 4);
    const QStringList titles = {QStringLiteral("客户 / 接单"), QStringLiteral("工作 / 事务"),
                                QStringLiteral("亲友 / 人情"), QStringLiteral("人脉 · 记账 · 日程")};
    QList<int> tops;
    for (int i = 0; i < 4; ++i) {
        OnboardingCard *card = cards[i];
        EXPECT_EQ(card->title(), titles[i]);
        // The three identities are highlighted; the fourth card, which leads to the modules, is
        // plain.
        EXPECT_EQ(card->highlighted(), i < 3) << i;
        tops << card->mapTo(page, QPoint()).y();
    }
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(cards[3]->subtitle(), QStringLiteral("挑一个单独看，随时可重看"));
    auto *later = child<QPushButton>(page, QStringLiteral("laterButton"));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->text(), QStringLiteral("以后再说"));
    EXPECT_TRUE(page->showLater());
}

TEST_F(OnboardingCenterScreenTest, FromTheMePageBackClosesWithoutStoringOrStarting)
{
    open(false);
    EXPECT_FALSE(page->showLater());
    // findChild() finds hidden widgets as well, so null means the button was not made at all.
    EXPECT_EQ(child<QPushButton>(page, QStringLiteral("laterButton")), nullptr);

    back(page);
    EXPECT_TRUE(pageClosed());
    EXPECT_FALSE(guide().active());
    EXPECT_EQ(guide().scenario(), nullptr);
    // Looking for the bare prefix in the file catches a key of any kind and for any user.
    EXPECT_FALSE(ctx.preferenceFileText().contains("onboarding_"));
}

TEST_F(OnboardingCenterScreenTest, LaterClosesAndStartsNothing)
{
    open(true);
    tap(page, QStringLiteral("laterButton"));
    EXPECT_TRUE(pageClosed());
    EXPECT_FALSE(guide().active());
    EXPECT_FALSE(storedIdentity());
}

TEST_F(OnboardingCenterScreenTest, AnIdentityIsStoredAndItsScenarioStartsAtTheFirstStep)
{
    struct Case {
        QString id;
        // A reference, so that the check below compares addresses: the guide must run the very
        // object the scenario function returns, not an equal copy.
        const OnboardingScenario &scenario;
    };
    const Case cases[] = {{QStringLiteral("business"), businessScenario()},
                          {QStringLiteral("office"), officeScenario()},
                          {QStringLiteral("family"), familyScenario()}};
    // Made once before the loop, so the preferences set here and the guide's state carry over from
    // case to case.
    startStores();
    // The guide was finished earlier with the toggle on: done and step stay as they are.
    ctx.preferences->setBool(OnboardingService::doneKey(QStringLiteral("u1")), true);
    ctx.preferences->setInt(OnboardingService::stepKey(QStringLiteral("u1")), 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // The last case left the guide running. Starting another tour at step 2 and stopping it
        // makes sure that an active guide at step 0 comes from this case's tap.
        guide().start(taskModuleScenario(), 2);
        guide().stop();
        open(false);
        tap(page, QStringLiteral("identity.") + c.id);
        EXPECT_EQ(storedIdentity(), c.id);
        EXPECT_EQ(guide().scenario(), &c.scenario);
        EXPECT_EQ(guide().stepIndex(), 0);
        EXPECT_TRUE(guide().active());
        EXPECT_TRUE(pageClosed());
        EXPECT_EQ(ctx.preferences->getBool(OnboardingService::doneKey(QStringLiteral("u1"))), true);
        EXPECT_EQ(ctx.preferences->getInt(OnboardingService::stepKey(QStringLiteral("u1"))), 2);
        // Takes the pages away before the next open() shows a new navigator; the stores stay.
        nav.reset();
    }
    EXPECT_EQ(familyScenario().title, QStringLiteral("记好人情账"));
}

TEST_F(OnboardingCenterScreenTest, WithoutAUserIdAnIdentityStoresNothingButStarts)
{
    open(true, false);
    // Guards the setup: with a user id the missing identity key below would mean something else.
    ASSERT_FALSE(stores->auth().userId());
    tap(page, QStringLiteral("identity.office"));
    EXPECT_EQ(guide().scenario(), &officeScenario());
    EXPECT_TRUE(guide().active());
    EXPECT_TRUE(pageClosed());
    EXPECT_FALSE(ctx.preferenceFileText().contains("onboarding_identity_"));
}

TEST_F(OnboardingCenterScreenTest, AFailingPreferenceWriteKeepsThePageOpenAndStartsNothing)
{
    // A regular file where the preference folder should be.
    const QString blocker = ctx.path(QStringLiteral("blocker"));
    {
        // The inner block closes the file before the preferences are pointed at a path beneath it.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The parent of this path is a regular file, so no folder can be made there and the write must
    // fail.
    prefs = std::make_unique<Preferences>(blocker + QStringLiteral("/preferences.json"));
    LogCapture log;
    open(true);
    tap(page, QStringLiteral("identity.family"));
    // Storing comes before starting and closing, so its failure must leave both undone: no
    // scenario, no closed signal and the page still on top.
    EXPECT_FALSE(guide().active());
    EXPECT_EQ(guide().scenario(), nullptr);
    EXPECT_EQ(nav->currentPage(), page.data());
    EXPECT_EQ(spy->count(), 0);
    EXPECT_FALSE(log.linesStartingWith(QStringLiteral("OnboardingCenterScreen._startFull")).isEmpty());
}

TEST_F(OnboardingCenterScreenTest, AModuleStartsItsTourAndStoresNothing)
{
    struct Case {
        QString id;
        const OnboardingScenario &scenario;
    };
    const Case cases[] = {{QStringLiteral("person"), personModuleScenario()},
                          {QStringLiteral("transaction"), transactionModuleScenario()},
                          {QStringLiteral("task"), taskModuleScenario()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        open(true);
        tap(page, QStringLiteral("modulesEntry"));
        OnboardingModuleScreen *modules = modulePage();
        ASSERT_TRUE(modules);
        EXPECT_EQ(child<PageAppBar>(modules, QStringLiteral("pageAppBar"))->title(), QStringLiteral("分模块了解"));
        const QList<OnboardingCard *> cards = modules->findChildren<OnboardingCard *>();
        ASSERT_EQ(cards.size(), 3);
        EXPECT_EQ(cards[0]->title(), QStringLiteral("人脉"));
        EXPECT_EQ(cards[1]->title(), QStringLiteral("记账"));
        EXPECT_EQ(cards[2]->title(), QStringLiteral("日程"));
        EXPECT_FALSE(cards[0]->highlighted());

        tap(modules, QStringLiteral("module.") + c.id);
        EXPECT_TRUE(pageClosed());
        // One tap takes away both guide pages, the module page and the start page below it; depth
        // 1 is the home page alone.
        EXPECT_EQ(nav->depth(), 1);
        // Nothing here stops the guide between cases, so it is the scenario's address that shows
        // the new tour has replaced the last one.
        EXPECT_EQ(guide().scenario(), &c.scenario);
        EXPECT_EQ(guide().stepIndex(), 0);
        EXPECT_TRUE(guide().active());
        EXPECT_FALSE(ctx.preferenceFileText().contains("onboarding_"));
        nav.reset();
    }
}

TEST_F(OnboardingCenterScreenTest, BackFromTheModulePageKeepsTheStartPageOpen)
{
    open(true);
    tap(page, QStringLiteral("modulesEntry"));
    ASSERT_TRUE(modulePage());
    back(modulePage());
    EXPECT_EQ(nav->currentPage(), page.data());
    // Going back yields no module, which the start page must not take for a choice.
    EXPECT_EQ(spy->count(), 0);
    EXPECT_FALSE(guide().active());

    // It still takes a choice afterwards.
    tap(page, QStringLiteral("identity.business"));
    EXPECT_EQ(guide().scenario(), &businessScenario());
    EXPECT_TRUE(pageClosed());
}

TEST_F(OnboardingCenterScreenTest, AWaiterLearnsOfADestroyedPage)
{
    open(true);
    // Deleted directly, without a pop or a button. The signal is counted at once, while the opener
    // may need the event loop to resume, hence the spin below.
    delete page.data();
    EXPECT_EQ(spy->count(), 1);
    EXPECT_TRUE(test::spinUntil([this] { return opening->isReady(); }));
}

TEST_F(OnboardingCenterScreenTest, ClosedCanBeAwaitedOnThePage)
{
    open(false);
    bool resumed = false;
    // Nothing is captured: parameters live in the coroutine's frame, whereas captures would go
    // with the lambda object. `done` is a reference, so the flag must outlive the task.
    auto wait = [](QPointer<OnboardingCenterScreen> p, bool &done) -> QCoro::Task<void> {
        co_await qCoro(p.data(), &OnboardingCenterScreen::closed);
        done = true;
    };
    // Started before the back button is pressed, because a signal emitted before the co_await
    // would be missed.
    auto task = wait(page, resumed);
    back(page);
    EXPECT_TRUE(test::spinUntil([&] { return resumed; }));
}

TEST_F(OnboardingCenterScreenTest, ModulePageYieldsNothingWithoutANavigator)
{
    QWidget loose;
    bool done = false;
    // Filled beforehand, so that an empty value at the end proves the result was really assigned.
    std::optional<QString> result = QStringLiteral("x");
    auto run = [](QWidget *context, bool &finished, std::optional<QString> &out) -> QCoro::Task<void> {
        out = co_await OnboardingModuleScreen::open(context);
        finished = true;
    };
    auto task = run(&loose, done, result);
    // Checked without turning the event loop: with no navigator to push on, open() has to finish
    // without suspending.
    EXPECT_TRUE(done);
    EXPECT_FALSE(result);
}

}  // namespace
