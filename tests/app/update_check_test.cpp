/*
 * Tests the version check that follows the shell's opening: when the update notice appears, how it
 * closes, and that it waits for the shell's first paint. Each test sets the server's answer to
 * "/app/version" before the window is shown, then spins until the notice opens or everything has
 * settled. The expected results take 0.6.8 as the running version. PaintBeforeNotice watches the
 * events of the whole application to record which came first, the shell's paint or the notice.
 */
#include "app/quillmoss_app.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/shell/main_screen.h"
#include "screens/update/update_notice_dialog.h"
#include "services/onboarding_service.h"
#include "services/preferences.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_secret_store.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPushButton>

namespace {

UpdateNoticeDialog *openNotice()
{
    return test::anyOpenDialog<UpdateNoticeDialog>();
}

class UpdateCheck : public ScreenFixture {};

// Whether the shell had painted when the update notice was first shown.
class PaintBeforeNotice : public QObject {
public:
    // Installed on the application object, the filter sees events before the widgets of this
    // thread receive them, whichever window they belong to.
    PaintBeforeNotice() { qApp->installEventFilter(this); }
    ~PaintBeforeNotice() override { qApp->removeEventFilter(this); }

    bool noticeShown = false;
    bool shellPaintedFirst = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // Paints are noted only until the notice shows; a later one says nothing about the order.
        if (event->type() == QEvent::Paint && !noticeShown && shellOf(widget))
            _shellPainted = true;
        // Takes the answer at the notice's first Show event, so showing it again cannot change the
        // result.
        if (event->type() == QEvent::Show && !noticeShown && qobject_cast<UpdateNoticeDialog *>(widget)) {
            noticeShown = true;
            shellPaintedFirst = _shellPainted;
        }
        // False passes the event on: the filter observes and does not hold anything back.
        return false;
    }

private:
    static bool shellOf(QWidget *widget)
    {
        // Starts with the widget itself and climbs through its parents, so a paint of any child
        // inside the shell counts as the shell's.
        for (QWidget *w = widget; w; w = w->parentWidget())
            if (qobject_cast<MainScreen *>(w))
                return true;
        return false;
    }
    bool _shellPainted = false;
};

}  // namespace

TEST_F(UpdateCheck, NewerVersionShowsTheNoticeOnceAfterTheFirstFrame)
{
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.9"}, {"notes", " 修复若干问题 "}});
    restore();
    makeApp().show();
    ASSERT_TRUE(test::spinUntil([] { return openNotice() != nullptr; }));
    UpdateNoticeDialog *notice = openNotice();
    EXPECT_NE(notice->findChild<QPushButton *>("laterButton"), nullptr);
    // One request for the whole start. It is made without an Authorization header although a user
    // is signed in.
    ASSERT_EQ(ctx.server.count("GET", "/app/version"), 1);
    EXPECT_TRUE(ctx.server.requests().first().header("Authorization").isEmpty());
    notice->findChild<QPushButton *>("closeButton")->click();
    EXPECT_TRUE(test::spinUntil([] { return openNotice() == nullptr; }));
}

TEST_F(UpdateCheck, ForcedNoticeOnlyClosesWithItsButton)
{
    // 0.6.8 is not newer than the running version, so it is the force flag that opens the notice
    // here.
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.8"}, {"force", true}});
    restore();
    makeApp().show();
    ASSERT_TRUE(test::spinUntil([] { return openNotice() != nullptr; }));
    UpdateNoticeDialog *notice = openNotice();
    EXPECT_EQ(notice->findChild<QPushButton *>("laterButton"), nullptr);
    EXPECT_EQ(notice->findChild<QPushButton *>("closeButton")->text(), QStringLiteral("关闭"));
    // reject() is what QDialog calls for the Escape key. Settling afterwards gives a wrongly
    // accepted close time to take effect before the check.
    notice->reject();
    EXPECT_TRUE(test::settle());
    EXPECT_NE(openNotice(), nullptr);
    notice->findChild<QPushButton *>("closeButton")->click();
    EXPECT_TRUE(test::spinUntil([] { return openNotice() == nullptr; }));
}

TEST_F(UpdateCheck, CurrentVersionShowsNothing)
{
    // The suffix after the plus sign must not make an equal version count as newer.
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.8+7"}});
    restore();
    makeApp().show();
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/app/version") == 1; }));
    // The request having arrived does not mean its answer has been handled; settling leaves time
    // for a notice that should not come.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(openNotice(), nullptr);
}

TEST_F(UpdateCheck, TheShellIsPaintedBeforeTheNoticeOpens)
{
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.9"}});
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "u1"}, {"username", "a"}});
    ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "d1"}, {"is_active", true}});
    // Marks the onboarding as done for u1, so that its guide does not come between the shell and
    // the notice.
    ctx.preferences->setBool(OnboardingService::doneKey("u1"), true);
    // Made before the window, so no paint of the shell is missed.
    PaintBeforeNotice order;
    // The window comes up before the restore: its guard shows a spinner.
    signedOut();
    makeApp([](int) { return new QWidget; }).show();
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(openNotice(), nullptr);

    ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("tok"));
    ctx.preferences->setString(AuthProvider::userKey, QStringLiteral(R"({"id":"u1","username":"a"})"));
    // Signs in from the values just stored, which lets the guard replace its spinner with the
    // shell; the notice may open from then on.
    test::await(stores->auth().loadToken());
    ASSERT_TRUE(test::spinUntil([] { return openNotice() != nullptr; }));
    EXPECT_TRUE(order.shellPaintedFirst);
    // Counts both phases together: the wait at the spinner and the sign-in after it must not each
    // send a request.
    EXPECT_EQ(ctx.server.count("GET", "/app/version"), 1);
    openNotice()->findChild<QPushButton *>("closeButton")->click();
    EXPECT_TRUE(test::spinUntil([] { return openNotice() == nullptr; }));
}
