#include "app/quillmoss_app.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "widgets/navigator.h"
#include "widgets/update_notice_dialog.h"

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

struct Window {
    explicit Window(TestContext &ctx)
    {
        auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
        stores = std::make_unique<AppStores>(*ctx.preferences, std::move(auth));
        app = std::make_unique<QuillMossApp>(*stores);
        app->resize(800, 600);
        app->show();
    }
    std::unique_ptr<AppStores> stores;
    std::unique_ptr<QuillMossApp> app;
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
