#include "app/quillmoss_app.h"
#include "screens/update/update_notice_dialog.h"

#include "support/async_test.h"
#include "support/screen_fixture.h"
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

class UpdateCheck : public ScreenFixture {};

}  // namespace

TEST_F(UpdateCheck, NewerVersionShowsTheNoticeOnceAfterTheFirstFrame)
{
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.9"}, {"notes", " 修复若干问题 "}});
    makeApp().show();
    ASSERT_TRUE(test::spinUntil([] { return openNotice() != nullptr; }));
    UpdateNoticeDialog *notice = openNotice();
    EXPECT_NE(notice->findChild<QPushButton *>("laterButton"), nullptr);
    ASSERT_EQ(ctx.server.count("GET", "/app/version"), 1);
    EXPECT_TRUE(ctx.server.requests().first().header("Authorization").isEmpty());
    notice->findChild<QPushButton *>("closeButton")->click();
    EXPECT_TRUE(test::spinUntil([] { return openNotice() == nullptr; }));
}

TEST_F(UpdateCheck, ForcedNoticeOnlyClosesWithItsButton)
{
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.8"}, {"force", true}});
    makeApp().show();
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

TEST_F(UpdateCheck, CurrentVersionShowsNothing)
{
    ctx.server.onJson("GET", "/app/version", 200, QJsonObject{{"latest", "0.6.8+7"}});
    makeApp().show();
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/app/version") == 1; }));
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(openNotice(), nullptr);
}
