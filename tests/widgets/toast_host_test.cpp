/*
 * Runs a window's toast queue from end to end: bars are asked for through showAppToast,
 * showSnackBar or ToastHost::show, and the checks look at the bar on show, the number waiting and
 * the order of the show and hide signals. The fixture takes the host from a label inside a shown
 * 800 by 600 window and shortens its clock, so a whole queue runs out during a short spin of the
 * event loop. A test that needs a bar to stay up sets the scale back to 1. The lifetime test does
 * without the fixture because it deletes its window itself.
 */
#include "utils/colors/palette.h"
#include "widgets/app_toast.h"
#include "widgets/snack_bar_view.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace {

class ToastHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        child = new QLabel(QStringLiteral("page"), &window);
        window.show();
        host = ToastHost::of(child);
        host->setTimeScale(0.01);  // 2 s bars last 20 ms
        // Connected before a bar is asked for, so events holds the full history in order. An entry
        // is the verb, a space and the message.
        QObject::connect(host, &ToastHost::barShown, [this](const QString &m) { events << "show " + m; });
        QObject::connect(host, &ToastHost::barHidden, [this](const QString &m) { events << "hide " + m; });
    }

    QWidget window;
    QLabel *child = nullptr;
    ToastHost *host = nullptr;
    QStringList events;
};

TEST_F(ToastHostTest, OneHostPerWindowReachedFromAnyWidgetInIt)
{
    // The dialog is a window of its own, but it has a parent, and a widget inside it must still
    // reach the parent window's host. The parentless widget below gets a different one.
    QDialog dialog(&window);
    auto *inDialog = new QLabel(&dialog);
    EXPECT_EQ(ToastHost::of(&window), host);
    EXPECT_EQ(ToastHost::of(inDialog), host);
    QWidget other;
    EXPECT_NE(ToastHost::of(&other), host);
    EXPECT_EQ(ToastHost::of(nullptr), nullptr);
}

TEST_F(ToastHostTest, BarsQueueAndShowOneAfterAnotherForTwoSecondsEach)
{
    showAppToast(child, QStringLiteral("一"));
    showAppToast(child, QStringLiteral("二"), {.error = true});
    showAppToast(child, QStringLiteral("三"), {.success = true});

    // No events have run yet, so the first bar must go up within the call that asks for it. The
    // bar on show is not counted as queued: three asked for leaves two. The duration reads 2000
    // because the time scale does not change the stored value.
    ASSERT_TRUE(host->isShowing());
    EXPECT_EQ(host->current()->message, QStringLiteral("一"));
    EXPECT_EQ(host->current()->durationMs, 2000);
    EXPECT_EQ(host->queuedCount(), 2);

    // The spin ends as soon as no bar is on show. The host must therefore not look idle between
    // two queued bars, or the list below would be cut short.
    ASSERT_TRUE(test::spinUntil([&] { return !host->isShowing(); }));
    EXPECT_EQ(events, QStringList({"show 一", "hide 一", "show 二", "hide 二", "show 三", "hide 三"}));
    EXPECT_EQ(host->queuedCount(), 0);
}

TEST_F(ToastHostTest, ABarAskedForLaterWaitsForTheVisibleOne)
{
    // At the fixture's 0.01 the first bar could run out after 20 ms, before the second is asked
    // for, and nothing would be left to wait behind.
    host->setTimeScale(1.0);
    showAppToast(child, QStringLiteral("第一条"));
    test::runPostedEvents();  // the first is on show, far from its two seconds
    showAppToast(child, QStringLiteral("第二条"));
    EXPECT_EQ(host->current()->message, QStringLiteral("第一条"));
    EXPECT_EQ(host->queuedCount(), 1);
    EXPECT_EQ(events, QStringList({"show 第一条"}));
}

TEST_F(ToastHostTest, ColoursAndIconsFollowTheFlagsSuccessWinning)
{
    struct Case {
        AppToastOptions options;
        QColor background;
    };
    const Case cases[] = {
        {{}, palette::snackBar},
        {{.error = true}, palette::error},
        {{.success = true}, palette::success},
        {{.error = true, .success = true}, palette::success},
    };
    for (const Case &c : cases) {
        showAppToast(child, QStringLiteral("消息"), c.options);
        ASSERT_TRUE(host->isShowing());
        EXPECT_EQ(host->current()->background, c.background);
        EXPECT_FALSE(host->current()->icon.isNull());
        auto *view = qobject_cast<SnackBarView *>(host->currentView());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->background(), c.background);
        // The bar has to be gone before the next pass. Otherwise the next one would queue and
        // current() would still describe the old colour.
        ASSERT_TRUE(test::spinUntil([&] { return !host->isShowing(); }));
    }
}

TEST_F(ToastHostTest, FloatingBarKeepsSixteenPixelsFromTheEdgesAndFollowsResizes)
{
    showAppToast(child, QStringLiteral("已保存"));
    QWidget *view = host->currentView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), &window);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry().left(), 16);
    EXPECT_EQ(view->geometry().width(), 800 - 32);
    // QRect::bottom() is top plus height minus one, so one is added to get the real edge: 584 in a
    // window 600 high.
    EXPECT_EQ(view->geometry().bottom() + 1, 600 - 16);

    // No events are run between the resize and the checks, so the bar has to follow within the
    // resize call itself.
    window.resize(500, 400);
    EXPECT_EQ(view->geometry().width(), 500 - 32);
    EXPECT_EQ(view->geometry().bottom() + 1, 400 - 16);
}

TEST_F(ToastHostTest, PlainBarSpansTheBottomEdge)
{
    showSnackBar(child, QStringLiteral("删除成功"));
    QWidget *view = host->currentView();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(host->current()->floating);
    EXPECT_EQ(host->current()->durationMs, 2000);
    EXPECT_EQ(view->geometry().left(), 0);
    EXPECT_EQ(view->geometry().width(), 800);
    EXPECT_EQ(view->geometry().bottom() + 1, 600);
}

TEST_F(ToastHostTest, AnInvisibleBarDelaysTheNextOne)
{
    SnackBar pause;
    pause.message = QStringLiteral(" ");
    pause.invisible = true;
    // With the scale at 0.01 this pause lasts 4 ms. It takes a place in the queue and sends both
    // signals like a visible bar, which is why its one-space message appears in the list below.
    pause.durationMs = 400;
    host->show(pause);
    showAppToast(child, QStringLiteral("用户名或密码错误"), {.error = true});
    EXPECT_TRUE(host->current()->invisible);
    EXPECT_EQ(host->queuedCount(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return !host->isShowing(); }));
    EXPECT_EQ(events, QStringList({"show  ", "hide  ", "show 用户名或密码错误", "hide 用户名或密码错误"}));
}

TEST(ToastHostLifetime, ClosingTheWindowWithBarsQueuedIsSafe)
{
    // Created on the heap so it can be deleted while the first bar is up and the second still
    // waits. The time scale is left alone here, so neither has run out by then. Getting past the
    // posted events without a crash is the whole check.
    auto *window = new QWidget;
    window->resize(400, 300);
    window->show();
    showAppToast(window, QStringLiteral("一"));
    showAppToast(window, QStringLiteral("二"));
    delete window;
    test::runPostedEvents();  // what the host had posted finds it gone
    SUCCEED();
}

}  // namespace
