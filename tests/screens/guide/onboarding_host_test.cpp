/*
 * Runs the guide's host over real stores and a navigator, and checks what it shows, when a step
 * counts as completed and what it stores. Control starts at the provider: a start there makes the
 * host put up an overlay, the tests press the buttons in its bubble, and the outcome is read back
 * from the provider and the preferences. Checks for completion and the search for a target run on
 * fake timers, so they happen only when a test advances them, while stored values are waited for
 * in the event loop. The last test uses the whole app instead of the hand-built stack.
 */
#include "screens/guide/onboarding_host.h"

#include "app/quillmoss_app.h"
#include "models/onboarding_scenarios.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "screens/guide/onboarding_overlay.h"
#include "services/app_services.h"
#include "services/onboarding_service.h"
#include "services/person_service.h"
#include "services/preferences.h"
#include "widgets/layer_stack.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_targets.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/shown_text.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The host stands in a layer stack of the test's own, above a navigator, as
// in the window; the fixture gives the clock, the stores and the fakes.
class OnboardingHostTest : public ScreenFixture {
protected:
    // The pages and the host go before the stores.
    void TearDown() override { window.reset(); }

    void open(bool signedIn = true)
    {
        // The sign-in comes first because the host below is built on *stores.
        if (signedIn)
            signIn();
        else
            signedOut();
        window = std::make_unique<LayerStack>();
        window->resize(800, 600);
        // Each route name gives a blank widget; the tests push the pages they need themselves.
        navigator = new Navigator([](const QString &) { return new QWidget; });
        window->addLayer(navigator);
        page = new QWidget;
        personAdd = new QPushButton(QStringLiteral("+"), page);
        // Placed by hand, without a layout, so that tests can compare the overlay's hole with this
        // exact box.
        personAdd->setGeometry(700, 500, 56, 56);
        // The tag is what links a widget to a step: it equals the step's targetId.
        OnboardingTargets::tag(personAdd, QStringLiteral("person.add"));
        taskAdd = new QPushButton(QStringLiteral("重要且紧急"), page);
        taskAdd->setGeometry(20, 80, 300, 160);
        OnboardingTargets::tag(taskAdd, QStringLiteral("task.add"));
        navigator->push(page, QStringLiteral("/home"));
        host = new OnboardingHost(*stores, navigator, window.get());
        // Added after the navigator, which puts the host above the pages.
        window->addLayer(host);
        window->show();
        // Several tests ask whether parts of the guide are visible, which needs a window that is
        // really on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    OnboardingProvider &guide() { return stores->onboarding(); }

    void addPerson()
    {
        // Without a token the person is kept on this device; the store counts it.
        NewPerson person;
        person.name = QStringLiteral("张三");
        // Waits until the person is added, so the next timer check can already count it.
        test::await(stores->persons().addPerson(person));
    }

    template <typename T>
    T *inBubble(const char *name) const
    {
        // Null without an overlay or bubble, so callers get a failed lookup when the guide is not
        // shown.
        if (!host->overlay() || !host->overlay()->bubble())
            return nullptr;
        return host->overlay()->bubble()->findChild<T *>(QString::fromLatin1(name));
    }

    void press(const char *name)
    {
        auto *button = inBubble<QAbstractButton>(name);
        ASSERT_TRUE(button) << name;
        // click() has no effect on a disabled button, so pressing Next on an uncompleted step
        // would change nothing.
        button->click();
        EXPECT_TRUE(test::settle());
    }

    QString shownTitle() const
    {
        auto *title = inBubble<QLabel>("onboardingTitle");
        return title ? test::shownText(title) : QString();
    }

    // No value means never written, which keeps a missing entry apart from a stored 0 or false.
    std::optional<qint64> savedStep() const { return ctx.preferences->getInt(OnboardingService::stepKey("u1")); }
    std::optional<bool> savedDone() const { return ctx.preferences->getBool(OnboardingService::doneKey("u1")); }

    // The guide's checks and polls run when a test moves time on.
    FakeTimerSource *timers = &FakeTimerSource::install();
    std::unique_ptr<LayerStack> window;
    // The pointers below lead into the window's widget tree and dangle once TearDown() has reset
    // it.
    Navigator *navigator = nullptr;
    QWidget *page = nullptr;
    QPushButton *personAdd = nullptr;
    QPushButton *taskAdd = nullptr;
    OnboardingHost *host = nullptr;
};

// Empty: it gives the whole-app test the fixture without the hand-built stack.
class OnboardingHostWindow : public ScreenFixture {};

}  // namespace

TEST_F(OnboardingHostTest, IdleHostShowsNothingAndTakesNoInput)
{
    open();
    EXPECT_EQ(host->overlay(), nullptr);
    // -1 stands for no step entered; index 0 is a real step.
    EXPECT_EQ(host->lastIndex(), -1);
    // (400, 300) lies clear of both buttons, so the page itself must answer, and not the host
    // lying above it.
    EXPECT_EQ(window->childAt(QPoint(400, 300)), page);
    EXPECT_EQ(window->childAt(personAdd->geometry().center()), personAdd);
}

TEST_F(OnboardingHostTest, PersonEntryStepIsShownAsAddingAContact)
{
    open();
    guide().start(genericScenario());
    ASSERT_NE(host->overlay(), nullptr);
    const OnboardingOverlayFields &f = host->overlay()->fields();
    EXPECT_EQ(f.step.targetId, QStringLiteral("person.add"));
    EXPECT_EQ(f.step.title, QStringLiteral("新增一个联系人"));
    EXPECT_EQ(f.step.body, QStringLiteral("点右下角「+」，填姓名与联系方式。"));
    EXPECT_EQ(f.step.check, OnboardingCheck::person);
    EXPECT_EQ(f.step.tab, 1);
    EXPECT_EQ(f.scenarioTitle, QStringLiteral("搭好你的地基"));
    EXPECT_EQ(f.count, 4);
    EXPECT_FALSE(f.isLast);
    EXPECT_TRUE(f.showDontShowAgain);
    // The target is looked for on a timer, so the hole is missing right after the start and time
    // has to be moved on.
    ASSERT_TRUE(timers->advanceUntil([&] { return host->overlay()->hole().has_value(); }));
    // The hole is the target's plain box, without the 8 that scrimPath() leaves undimmed around
    // it.
    EXPECT_EQ(host->overlay()->hole()->toRect(), personAdd->geometry());
    EXPECT_EQ(inBubble<QPushButton>("onboardingNext")->text(), QStringLiteral("完成本步后继续"));
    EXPECT_FALSE(inBubble<QPushButton>("onboardingNext")->isEnabled());
}

TEST_F(OnboardingHostTest, StepWithoutCheckIsCompleteAtOnce)
{
    open();
    guide().start(taskModuleScenario(), 1);
    // No time is advanced before this: a step with nothing to check does not wait for a timer.
    EXPECT_TRUE(host->stepCompleted());
    auto *next = inBubble<QPushButton>("onboardingNext");
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->text(), QStringLiteral("下一步"));
    EXPECT_FALSE(host->overlay()->fields().showDontShowAgain) << "a module tour";
}

TEST_F(OnboardingHostTest, OnlyAPersonAddedWhileTheStepIsShownCompletesIt)
{
    open();
    addPerson();
    guide().start(genericScenario());
    // Two intervals make sure a check has run; without one, the false below would prove nothing.
    timers->advance(OnboardingHost::kCompletionCheckMs * 2);
    EXPECT_FALSE(host->stepCompleted()) << "added before the step was entered";

    // Added while the add form covers the guide: still counted.
    navigator->push(new QWidget, QStringLiteral("/person/new"));
    // The pushed page hides the guide but must not stop its checks, since the contact is added on
    // just such a page.
    EXPECT_FALSE(host->overlay()->isGuideVisible());
    addPerson();
    timers->advance(OnboardingHost::kCompletionCheckMs);
    ASSERT_TRUE(host->stepCompleted());
    navigator->pop();
    // Coming back after the pop takes turns of the real event loop, not of the fake clock.
    ASSERT_TRUE(test::spinUntil([&] { return host->overlay()->isGuideVisible(); }));
    EXPECT_TRUE(inBubble<QPushButton>("onboardingNext")->isEnabled());
    EXPECT_EQ(inBubble<QPushButton>("onboardingNext")->text(), QStringLiteral("下一步"));
}

TEST_F(OnboardingHostTest, SkippingTheFirstStepStoresOneAndShowsTheSecond)
{
    open();
    guide().start(genericScenario());
    press("onboardingSkip");
    EXPECT_EQ(guide().stepIndex(), 1);
    EXPECT_EQ(host->lastIndex(), 1);
    // The step is stored asynchronously; until then savedStep() is empty or old and does not equal
    // 1.
    ASSERT_TRUE(test::spinUntil([&] { return savedStep() == 1; }));
    EXPECT_TRUE(shownTitle().contains(QStringLiteral("添加一个任务")));
    EXPECT_FALSE(host->stepCompleted()) << "new baselines for the task step";
    ASSERT_TRUE(timers->advanceUntil([&] { return host->overlay()->hole().has_value(); }));
    EXPECT_EQ(host->overlay()->hole()->toRect(), taskAdd->geometry());
    // Only finishing the scenario writes the done flag; skipping one step does not.
    EXPECT_FALSE(savedDone().has_value());
}

TEST_F(OnboardingHostTest, FinishingAFullScenarioStoresTheToggleThenStepZero)
{
    const struct {
        bool untick;
        const char *button;
        bool done;
    } cases[] = {
        {false, "onboardingSkip", true},  // "跳过引导" with the toggle on
        {false, "onboardingNext", true},  // "完成"
        {true, "onboardingNext", false},  // unticked first
    };
    open();
    for (const auto &c : cases) {
        // Resets what the last round stored, so that the flag and the 0 waited for below can only
        // come from this round.
        ctx.preferences->setInt(OnboardingService::stepKey("u1"), 3);
        ctx.preferences->remove(OnboardingService::doneKey("u1"));
        // Index 3 is the last of the scenario's four steps, so either button ends the guide.
        guide().start(genericScenario(), 3);
        ASSERT_NE(host->overlay(), nullptr);
        EXPECT_TRUE(host->overlay()->fields().isLast);
        EXPECT_EQ(inBubble<QPushButton>("onboardingSkip")->text(), QStringLiteral("跳过引导"));
        EXPECT_EQ(inBubble<QPushButton>("onboardingNext")->text(), QStringLiteral("完成"));
        auto *toggle = inBubble<QAbstractButton>("onboardingDontShowAgain");
        ASSERT_TRUE(toggle);
        EXPECT_TRUE(toggle->isVisible());
        if (c.untick) {
            toggle->click();
            EXPECT_FALSE(guide().dontShowAgain());
            EXPECT_FALSE(host->overlay()->fields().dontShowAgain);
        }
        press(c.button);
        EXPECT_FALSE(guide().active());
        EXPECT_EQ(host->overlay(), nullptr);
        EXPECT_EQ(host->lastIndex(), -1);
        // Waiting for both values keeps a late write of this round from landing in the next
        // round's setup.
        ASSERT_TRUE(test::spinUntil([&] { return savedDone().has_value() && savedStep() == 0; })) << c.button;
        EXPECT_EQ(*savedDone(), c.done) << c.button;
    }
}

TEST_F(OnboardingHostTest, ModuleTourStoresNothing)
{
    open();
    guide().start(personModuleScenario());
    // One skip for each step; the last one ends the tour.
    for (int i = 0; i < 3; ++i)
        press("onboardingSkip");
    EXPECT_FALSE(guide().active());
    // Gives a pending write time to land before the keys are found missing.
    EXPECT_TRUE(test::settle());
    EXPECT_FALSE(ctx.preferences->contains(OnboardingService::stepKey("u1")));
    EXPECT_FALSE(ctx.preferences->contains(OnboardingService::doneKey("u1")));
}

TEST_F(OnboardingHostTest, WithoutAUserTheGuideRunsAndStoresNothing)
{
    open(false);
    guide().start(genericScenario());
    for (int i = 0; i < 4; ++i)
        press("onboardingSkip");
    EXPECT_FALSE(guide().active());
    EXPECT_EQ(host->overlay(), nullptr);
    EXPECT_TRUE(test::settle());
    const QString noUser = QString();
    // A host that stored without asking for a user would leave its values under a key built from
    // the empty id, so that key is checked as well.
    EXPECT_FALSE(ctx.preferences->contains(OnboardingService::stepKey(noUser)));
    EXPECT_FALSE(ctx.preferences->contains(OnboardingService::doneKey(noUser)));
    EXPECT_FALSE(ctx.preferences->contains(OnboardingService::stepKey("u1")));
}

TEST_F(OnboardingHostTest, StartingOnTheIndexAlreadyEnteredIsNoNewEntry)
{
    open();
    guide().start(genericScenario());
    addPerson();
    timers->advance(OnboardingHost::kCompletionCheckMs);
    ASSERT_TRUE(host->stepCompleted());
    // Another scenario at the same index keeps the earlier entry's completion.
    guide().start(officeScenario());
    EXPECT_TRUE(host->stepCompleted());
    EXPECT_EQ(host->overlay()->fields().scenarioTitle, QStringLiteral("理清一周的活"));
    guide().stop();
    EXPECT_EQ(host->overlay(), nullptr);
    // Stopping forgets the completion, so it cannot carry over into a later start.
    EXPECT_FALSE(host->stepCompleted());
}

TEST_F(OnboardingHostWindow, OneHostAboveEveryPage)
{
    makeApp();
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    app->navigator()->push(new QWidget, QStringLiteral("/other"));
    // Counted after a second page was pushed: a host made for each page would show up here as two.
    EXPECT_EQ(app->findChildren<OnboardingHost *>().size(), 1);
    OnboardingHost *host = app->onboardingHost();
    ASSERT_NE(host, nullptr);
    // Being siblings makes the comparison of child indexes below valid, and equal geometry means
    // the host covers the pages fully.
    EXPECT_EQ(host->parentWidget(), app->navigator()->parentWidget());
    EXPECT_EQ(host->geometry(), app->navigator()->geometry());
    // Above the navigator, and no obstacle to a click anywhere.
    const QObjectList &layers = host->parentWidget()->children();
    // Qt stacks siblings in the order of children(), so a higher index lies on top.
    EXPECT_GT(layers.indexOf(host), layers.indexOf(app->navigator()));
    EXPECT_NE(app->childAt(QPoint(400, 300)), host);
}
