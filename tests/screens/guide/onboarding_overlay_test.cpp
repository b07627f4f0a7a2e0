/*
 * Checks a guide overlay that cuts a hole around a tagged control and places a speech bubble
 * beside it, inside a real 800 by 600 window. Each test hands the overlay a step through show(),
 * which then lets fake time pass so that the overlay can find its target, and reads back the hole,
 * placement, bubble and opacity. Later changes to the page, such as moving, hiding or covering the
 * target, are followed by more fake time, because the overlay picks them up as time advances.
 * Stepping aside is the exception: the tests expect it at once, with no time passing.
 */
#include "screens/guide/onboarding_overlay.h"

#include "platform/platform.h"
#include "widgets/layer_stack.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_targets.h"
#include "widgets/swipe_list_view.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/qt_printers.h"
#include "support/shown_text.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

namespace {

// An empty targetId makes a step that points at nothing; the bottom-centre test relies on it.
OnboardingStep stepAt(const QString &targetId, const QString &title = QStringLiteral("记第一笔账"))
{
    OnboardingStep step;
    step.targetId = targetId;
    step.title = title;
    step.body = QStringLiteral("点右下角「+」记一笔收支，可关联联系人。");
    return step;
}

// Records what the window looked like when it opened: dialogs take their
// backdrop picture at that moment.
class PictureDialog : public QDialog {
public:
    PictureDialog(QWidget *parent, OnboardingOverlay *overlay) : QDialog(parent), _overlay(overlay) {}
    // Both flags start true, so a dialog whose showEvent did not run fails the checks instead of
    // passing them by accident.
    bool guideVisibleAtShow = true;
    bool bubbleVisibleAtShow = true;

protected:
    void showEvent(QShowEvent *event) override
    {
        // Read before the base class handles the event, so the flags hold the state at the very
        // start of showing.
        guideVisibleAtShow = _overlay->isGuideVisible();
        bubbleVisibleAtShow = _overlay->bubble()->isVisible();
        QDialog::showEvent(event);
    }

private:
    OnboardingOverlay *_overlay;
};

class OnboardingOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        timers = &FakeTimerSource::install();
        window = std::make_unique<LayerStack>();
        // The expected positions below are worked out from this size: a 300 wide bubble is centred
        // at (800 - 300) / 2 = 250.
        window->resize(800, 600);
        navigator = new Navigator([](const QString &) { return new QWidget; });
        window->addLayer(navigator);
        page = new QWidget;
        target = new QPushButton(QStringLiteral("target"), page);
        // The page has no layout, so this rectangle stays put, and the tests expect the same
        // numbers in window coordinates.
        target->setGeometry(100, 400, 120, 40);
        OnboardingTargets::tag(target, QStringLiteral("task.add"));
        other = new QPushButton(QStringLiteral("other"), page);
        other->setGeometry(600, 60, 120, 40);
        navigator->push(page, QStringLiteral("/page"));
        // The host layer: takes no input itself.
        host = new LayerStack;
        host->setAttribute(Qt::WA_TransparentForMouseEvents);
        window->addLayer(host);
        overlay = new OnboardingOverlay(navigator, nullptr);
        host->addLayer(overlay);
        window->show();
        // Visibility checks and clicks through windowHandle() need a window that is really on
        // screen. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        // The widgets go while the fake timer source they were built with is still installed; the
        // source is taken away after them.
        window.reset();
        Platform::setTimerSource(nullptr);
    }

    // The predicate does not come true, so advanceUntil runs its full span instead of stopping
    // early, and its result is ignored.
    void show(const OnboardingOverlayFields &f)
    {
        overlay->setFields(f);
        // One frame of following, after the window laid itself out.
        timers->advanceUntil([] { return false; }, 16, 32);
    }

    OnboardingOverlayFields fields(const QString &targetId = QStringLiteral("task.add"))
    {
        OnboardingOverlayFields f;
        f.step = stepAt(targetId);
        f.scenarioTitle = QStringLiteral("搭好你的地基");
        f.index = 1;
        f.count = 4;
        return f;
    }

    // Looks up by object name and type, and gives null when either does not match, so a renamed
    // widget shows up as a null pointer.
    template <typename T>
    T *inBubble(const char *name) const
    {
        return overlay->bubble()->findChild<T *>(QString::fromLatin1(name));
    }

    // mapTo needs the window to be an ancestor of w.
    QPoint inWindow(QWidget *w, QPoint at) const { return w->mapTo(window.get(), at); }

    // The one owning pointer. The raw pointers below are borrowed, and TearDown deletes none of
    // them itself.
    std::unique_ptr<LayerStack> window;
    Navigator *navigator = nullptr;
    QWidget *page = nullptr;
    QPushButton *target = nullptr;
    QPushButton *other = nullptr;
    FakeTimerSource *timers = nullptr;
    LayerStack *host = nullptr;
    OnboardingOverlay *overlay = nullptr;
};

}  // namespace

// Being last decides the skip text and, together with showDontShowAgain, whether the toggle shows.
// Being completed decides whether next is enabled. The last row mixes them: last but not completed
// gives "完成" on a disabled button.
TEST_F(OnboardingOverlayTest, ButtonTextsFollowTheStep)
{
    const struct {
        bool completed;
        bool isLast;
        bool full;
        const char *next;
        bool nextEnabled;
        const char *skip;
        bool toggle;
    } cases[] = {
        {false, false, true, "完成本步后继续", false, "跳过本步", false},
        {true, false, true, "下一步", true, "跳过本步", false},
        {true, true, true, "完成", true, "跳过引导", true},
        {true, true, false, "完成", true, "跳过引导", false},
        {false, true, true, "完成", false, "跳过引导", true},
    };
    // One overlay serves all rows, so each row after the first also checks that the texts and
    // states of the row before are replaced.
    for (const auto &c : cases) {
        OnboardingOverlayFields f = fields();
        f.completed = c.completed;
        f.isLast = c.isLast;
        f.showDontShowAgain = c.full;
        show(f);
        auto *next = inBubble<QPushButton>("onboardingNext");
        auto *skip = inBubble<QPushButton>("onboardingSkip");
        auto *toggle = inBubble<QAbstractButton>("onboardingDontShowAgain");
        ASSERT_TRUE(next && skip && toggle);
        EXPECT_EQ(next->text(), QString::fromUtf8(c.next));
        EXPECT_EQ(next->isEnabled(), c.nextEnabled) << c.next;
        EXPECT_EQ(skip->text(), QString::fromUtf8(c.skip));
        EXPECT_TRUE(skip->isEnabled());
        EXPECT_EQ(toggle->isVisible(), c.toggle) << c.next << " full " << c.full;
        EXPECT_EQ(toggle->text(), QStringLiteral("下次不再提示"));
    }
    EXPECT_TRUE(test::shownText(inBubble<QLabel>("onboardingTitle")).contains(QStringLiteral("记第一笔账")));
    EXPECT_TRUE(test::shownText(inBubble<QLabel>("onboardingBody")).contains(QStringLiteral("可关联联系人")));
}

TEST_F(OnboardingOverlayTest, ButtonsReportTheirPresses)
{
    OnboardingOverlayFields f = fields();
    // click() does nothing on a disabled button, and next is enabled only for a completed step.
    f.completed = true;
    f.isLast = true;
    f.showDontShowAgain = true;
    f.dontShowAgain = true;
    show(f);
    // The spies are attached after show(), so signals sent while the fields are applied are not
    // counted.
    QSignalSpy next(overlay, &OnboardingOverlay::nextClicked);
    QSignalSpy skip(overlay, &OnboardingOverlay::skipClicked);
    QSignalSpy toggle(overlay, &OnboardingOverlay::dontShowAgainChanged);
    inBubble<QPushButton>("onboardingNext")->click();
    inBubble<QPushButton>("onboardingSkip")->click();
    inBubble<QAbstractButton>("onboardingDontShowAgain")->click();
    EXPECT_EQ(next.count(), 1);
    EXPECT_EQ(skip.count(), 1);
    // Must be fatal, since at(0) below needs a recorded signal.
    ASSERT_EQ(toggle.count(), 1);
    EXPECT_FALSE(toggle.at(0).at(0).toBool()) << "the opposite of the shown value";
}

TEST_F(OnboardingOverlayTest, HoleSurroundsTheTargetAndTheBubbleStandsAboveIt)
{
    show(fields());
    ASSERT_TRUE(overlay->isGuideVisible());
    ASSERT_TRUE(overlay->hole().has_value());
    EXPECT_EQ(overlay->hole()->toRect(), QRect(100, 400, 120, 40));
    // 400 above, 160 below: above, pointing down at the target's centre.
    const spotlight::Placement &p = overlay->placement();
    EXPECT_TRUE(p.above);
    EXPECT_TRUE(p.hasArrow);
    // The target's centre is at x = 100 + 60 = 160. A 300 wide bubble centred there would start at
    // 10, but it is expected to keep 12 from the window's edge.
    EXPECT_EQ(p.bubble.left(), 12);
    EXPECT_EQ(p.bubble.width(), 300);
    EXPECT_EQ(p.bubble.bottom(), 400 - 6);
    // tipX counts from the bubble's left edge, not the window's: 160 - 12 = 148.
    EXPECT_EQ(p.tipX, 160 - 12);
    EXPECT_EQ(overlay->bubble()->geometry(), p.bubble.toRect());
    EXPECT_TRUE(overlay->bubble()->isVisible());

    // It follows a target that moves.
    target->move(500, 100);
    ASSERT_TRUE(
        timers->advanceUntil([&] { return overlay->hole() && overlay->hole()->toRect() == QRect(500, 100, 120, 40); }));
    // Now there is 100 above and 600 - 140 = 460 below, so the bubble changes sides and starts 6
    // under the target's lower edge.
    EXPECT_FALSE(overlay->placement().above);
    EXPECT_EQ(overlay->placement().bubble.top(), 140 + 6);
}

TEST_F(OnboardingOverlayTest, ClicksOutsideTheBubbleReachTheApplication)
{
    show(fields());
    ASSERT_TRUE(overlay->hole());
    QSignalSpy inHole(target, &QPushButton::clicked);
    QSignalSpy underScrim(other, &QPushButton::clicked);
    const QPoint holePoint = inWindow(target, target->rect().center());
    // This point, about (659, 79), is outside both the hole and the bubble, which spans x from 12
    // to 312.
    const QPoint scrimPoint = inWindow(other, other->rect().center());
    // Hit testing is checked first, so a failure tells a wrong receiver apart from a click that
    // was not delivered.
    EXPECT_EQ(window->childAt(holePoint), target);
    EXPECT_EQ(window->childAt(scrimPoint), other);
    // Delivered through the window, as a real click is.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, holePoint);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, scrimPoint);
    EXPECT_EQ(inHole.count(), 1);
    EXPECT_EQ(underScrim.count(), 1);

    // The bubble does take its clicks.
    QSignalSpy skip(overlay, &OnboardingOverlay::skipClicked);
    auto *skipButton = inBubble<QPushButton>("onboardingSkip");
    const QPoint skipPoint = inWindow(skipButton, skipButton->rect().center());
    EXPECT_EQ(window->childAt(skipPoint), skipButton);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, skipPoint);
    EXPECT_EQ(skip.count(), 1);
}

TEST_F(OnboardingOverlayTest, StepWithoutTargetStandsAtTheBottomCentre)
{
    show(fields(QString()));
    EXPECT_TRUE(overlay->isGuideVisible());
    EXPECT_FALSE(overlay->hole());
    const spotlight::Placement &p = overlay->placement();
    EXPECT_FALSE(p.hasArrow);
    EXPECT_EQ(p.bubble.left(), 250);
    EXPECT_EQ(p.bubble.bottom(), 600 - 12);
    // Nothing dimmed: the window under the overlay shows unchanged.
    const QImage shot = window->grab().toImage();
    // Takes the overlay out for one picture and puts it back, so both pictures show the same page.
    const QImage bare = [&] {
        overlay->hide();
        QImage i = window->grab().toImage();
        overlay->show();
        return i;
    }();
    // x = 700 lies right of the bubble, which spans 250 to 550, so the bubble itself cannot cause
    // a difference.
    EXPECT_EQ(shot.pixel(700, 300), bare.pixel(700, 300));
}

TEST_F(OnboardingOverlayTest, TargetNotOnScreenDimsTheWholeWindow)
{
    show(fields(QStringLiteral("person.profile.money")));
    EXPECT_TRUE(overlay->isGuideVisible());
    EXPECT_FALSE(overlay->hole());
    EXPECT_FALSE(overlay->placement().hasArrow);
    EXPECT_EQ(overlay->placement().bubble.left(), 250);

    // The control shows up later (a dossier opened): the hole finds it.
    auto *card = new QWidget(page);
    card->setGeometry(300, 200, 200, 80);
    OnboardingTargets::tag(card, QStringLiteral("person.profile.money"));
    // A child added to a parent already on screen stays hidden until it is shown explicitly.
    card->show();
    ASSERT_TRUE(timers->advanceUntil([&] { return overlay->hole().has_value(); }));
    EXPECT_EQ(overlay->hole()->toRect(), QRect(300, 200, 200, 80));

    // A hidden control counts as not on screen.
    card->hide();
    ASSERT_TRUE(timers->advanceUntil([&] { return !overlay->hole().has_value(); }));
    EXPECT_TRUE(overlay->isGuideVisible());
}

TEST_F(OnboardingOverlayTest, StepsAsideWhileAnotherPageCoversTheTarget)
{
    show(fields());
    ASSERT_TRUE(overlay->isGuideVisible());
    navigator->push(new QWidget, QStringLiteral("/form"));
    // No fake time has passed since the push, so the overlay must hide within the push itself.
    EXPECT_FALSE(overlay->isGuideVisible());
    EXPECT_FALSE(overlay->bubble()->isVisible());
    timers->advanceUntil([] { return false; }, 50, 300);
    EXPECT_FALSE(overlay->isGuideVisible()) << "still covered";
    navigator->pop();
    ASSERT_TRUE(timers->advanceUntil([&] { return overlay->isGuideVisible(); }));
    EXPECT_TRUE(overlay->bubble()->isVisible());
    EXPECT_TRUE(overlay->hole());
    // Being visible again is not enough; the overlay must also come back to full opacity.
    ASSERT_TRUE(timers->advanceUntil([&] { return overlay->opacity() == 1.0; }));
}

TEST_F(OnboardingOverlayTest, StepsAsideBeforeAModalDialogTakesItsPicture)
{
    show(fields());
    ASSERT_TRUE(overlay->isGuideVisible());
    auto *dialog = new PictureDialog(window.get(), overlay);
    dialog->resize(200, 100);
    // open() returns without waiting for an answer, and showEvent runs inside it, so the flags can
    // be read right after.
    dialog->open();
    EXPECT_FALSE(dialog->guideVisibleAtShow);
    EXPECT_FALSE(dialog->bubbleVisibleAtShow);
    timers->advanceUntil([] { return false; }, 50, 300);
    EXPECT_FALSE(overlay->isGuideVisible()) << "hidden while the dialog is open";
    dialog->reject();
    // reject() only hides the dialog, so it is deleted here by hand.
    delete dialog;
    ASSERT_TRUE(timers->advanceUntil([&] { return overlay->isGuideVisible(); }));
}

TEST_F(OnboardingOverlayTest, FadesInOnce)
{
    // A fresh overlay starts transparent and ends opaque.
    auto *fresh = new OnboardingOverlay(navigator, nullptr);
    // No fields are set yet, so the fade has to start without a step.
    host->addLayer(fresh);
    EXPECT_LT(fresh->opacity(), 1.0);
    timers->advance(100);
    EXPECT_GT(fresh->opacity(), 0.0);
    EXPECT_LT(fresh->opacity(), 1.0);
    ASSERT_TRUE(timers->advanceUntil([&] { return fresh->opacity() == 1.0; }));
    fresh->setFields(fields());
    // The same 100 that was partway through the first fade: a fade started again would be caught
    // below 1.0.
    timers->advance(100);
    EXPECT_EQ(fresh->opacity(), 1.0) << "a new step does not fade again";
    delete fresh;
}

TEST_F(OnboardingOverlayTest, ARowOfAPaintedListIsATargetWhileOnScreen)
{
    // The view does not own its model, so the model has to stay alive while the list is used
    // below.
    QStandardItemModel model;
    for (int i = 0; i < 50; ++i) {
        auto *item = new QStandardItem(QStringLiteral("联系人 %1").arg(i));
        // 50 rows of 40 make 2000 of content in a list 300 high, which leaves enough room to
        // scroll row 2 out of sight.
        item->setSizeHint(QSize(200, 40));
        model.appendRow(item);
    }
    auto *list = new SwipeListView(page);
    list->setModel(&model);
    list->setGeometry(300, 150, 400, 300);
    list->show();
    QWidget *anchor = list->setTargetAnchor(QStringLiteral("list.row"), model.index(2, 0));

    show(fields(QStringLiteral("list.row")));
    ASSERT_TRUE(overlay->hole());
    EXPECT_EQ(overlay->hole()->toRect(), QRect(inWindow(anchor, QPoint()), anchor->size()));
    // Row 2 starts 2 * 40 = 80 below the list's top. The width is the viewport's, since a scroll
    // bar may take part of the 400.
    EXPECT_EQ(overlay->hole()->toRect(), QRect(300, 150 + 80, list->viewport()->width(), 40));

    // A click in the hole reaches the row.
    QSignalSpy activated(list, &SwipeListView::rowActivated);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, overlay->hole()->center().toPoint());
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).toModelIndex().row(), 2);

    // Scrolled away, the step has no hole; back on screen, it has.
    list->verticalScrollBar()->setValue(400);
    ASSERT_TRUE(timers->advanceUntil([&] { return !overlay->hole(); }));
    // At 400 the row sat at 80 - 400 = -320, above the viewport. At 40 it sits at 80 - 40 = 40, so
    // the hole's top is 190.
    list->verticalScrollBar()->setValue(40);
    ASSERT_TRUE(timers->advanceUntil([&] { return overlay->hole() && overlay->hole()->toRect().top() == 150 + 40; }));
}
