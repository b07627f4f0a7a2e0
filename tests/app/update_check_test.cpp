#include "screens/update/update_notice_dialog.h"
#include "widgets/navigator.h"

#include "support/app_window.h"
#include "support/async_test.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

namespace {

UpdateNoticeDialog *openNotice()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<UpdateNoticeDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

struct Window : test::AppWindow {
    explicit Window(TestContext &ctx) : AppWindow(ctx) { app->show(); }
};

}  // namespace

TEST(UpdateCheck, NewerVersionShowsTheNoticeOnceAfterTheFirstFrame)
{
    TestContext ctx;
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.9"}, {"notes", " 修复若干问题 "}});
    Window w(ctx);
    ASSERT_TRUE(test::spinUntil([] { return openNotice() != nullptr; }));
    UpdateNoticeDialog *notice = openNotice();
    EXPECT_NE(notice->findChild<QPushButton *>("laterButton"), nullptr);
    ASSERT_EQ(ctx.server.count("GET", "/app/version"), 1);
    EXPECT_TRUE(ctx.server.requests().first().header("Authorization").isEmpty());
    notice->findChild<QPushButton *>("closeButton")->click();
    EXPECT_TRUE(test::spinUntil([] { return openNotice() == nullptr; }));
}

TEST(UpdateCheck, ForcedNoticeOnlyClosesWithItsButton)
{
    TestContext ctx;
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.8"}, {"force", true}});
    Window w(ctx);
    ASSERT_TRUE(test::spinUntil([] { return openNotice() != nullptr; }));
    UpdateNoticeDialog *notice = openNotice();
    EXPECT_EQ(notice->findChild<QPushButton *>("laterButton"), nullptr);
    EXPECT_EQ(notice->findChild<QPushButton *>("closeButton")->text(), QStringLiteral("关闭"));
    notice->reject();
    EXPECT_TRUE(test::settle());
    EXPECT_NE(openNotice(), nullptr);
    notice->findChild<QPushButton *>("closeButton")->click();
    EXPECT_TRUE(test::spinUntil([] { return openNotice() == nullptr; }));
}

TEST(UpdateCheck, CurrentVersionShowsNothing)
{
    TestContext ctx;
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.8+7"}});
    Window w(ctx);
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/app/version") == 1; }));
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(openNotice(), nullptr);
}
