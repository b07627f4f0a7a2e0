/*
 * Checks the notice that tells the user about a broken cache file. One test opens a file of
 * garbage before or after the window shows and expects a single notice naming the file set aside;
 * the other damages one table and expects the count of edits that were kept. Both connect the
 * cache through listenToCache() and spin until a dialog appears.
 */
#include "app/quillmoss_app.h"
#include "services/local_database.h"
#include "widgets/notice_dialog.h"

#include "support/async_test.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/table_dump.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace {

// Filters by visibility, because a closed dialog can still be among the top-level widgets until it
// is deleted.
std::vector<NoticeDialog *> openNotices()
{
    std::vector<NoticeDialog *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<NoticeDialog *>(w); d && d->isVisible())
            out.push_back(d);
    }
    return out;
}

// A cache file of garbage, opened with the window listening: it is set aside and the window is told.
QString openGarbageCache(TestContext &ctx, QuillMossApp &app, const QString &name)
{
    const QString path = ctx.path(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    // Destroyed on return, so the notice that the test waits for has to appear without this
    // database.
    LocalDatabase db(path);
    app.listenToCache(db);
    EXPECT_TRUE(db.getCachedTasks(QStringLiteral("u1")).isEmpty());
    return path;
}

class CacheNotice : public ScreenFixture {};

}  // namespace

TEST_F(CacheNotice, ABrokenCacheFileIsToldOnceInANotice)
{
    // Each turn uses its own file name, so the second does not meet what the first left behind.
    for (const bool beforeTheWindow : {false, true}) {
        SCOPED_TRACE(beforeTheWindow ? "set aside before the window shows" : "set aside while it shows");
        const QString name = beforeTheWindow ? QStringLiteral("early.db") : QStringLiteral("late.db");
        makeApp();
        if (beforeTheWindow)
            openGarbageCache(ctx, *app, name);
        app->show();
        ASSERT_TRUE(test::settle());
        if (!beforeTheWindow)
            openGarbageCache(ctx, *app, name);

        ASSERT_TRUE(test::spinUntil([] { return !openNotices().empty(); }));
        ASSERT_EQ(openNotices().size(), 1u);
        NoticeDialog *notice = openNotices().front();
        const QString text = notice->textLabel()->text();
        // Checks only the start of the suffix, since the rest of the name is not fixed here.
        EXPECT_TRUE(text.contains(ctx.path(name) + QStringLiteral(".broken-"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("尚未同步的修改无法取回"))) << text.toStdString();
        EXPECT_EQ(notice->textLabel()->textFormat(), Qt::PlainText);
        notice->closeButton()->click();
        EXPECT_TRUE(test::spinUntil([] { return openNotices().empty(); }));
        // Told once.
        EXPECT_TRUE(test::settle());
        // Looked at again after settling, so that a second notice arriving late would fail the
        // test.
        EXPECT_TRUE(openNotices().empty());
    }
}

TEST_F(CacheNotice, ADamagedTableSaysTheRestOfTheEditsMayBeLost)
{
    makeApp().show();
    ASSERT_TRUE(test::settle());
    // One edit waits for its push; the damaged table holds none, so nothing is lost.
    const QString path = ctx.path(QStringLiteral("damaged.db"));
    {
        // The block closes the database before its file is damaged.
        LocalDatabase db(path);
        db.cacheTasks({{{"id", "t1"}, {"user_id", "u1"}, {"title", "任务"}, {"is_active", 1}}});
        db.cachePersons({{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}, {"is_active", 1}}});
        // The only local edit, and it is in tasks, while the table damaged below is persons; hence
        // the one pending record after reopening.
        db.updateRecordLocally("tasks", "t1", {{"title", "本地修改"}});
    }
    test::damageTable(path, QStringLiteral("persons"));
    LocalDatabase reopened(path);
    app->listenToCache(reopened);
    EXPECT_EQ(reopened.getPendingSync(QStringLiteral("u1"), QStringLiteral("tasks")).size(), 1);

    ASSERT_TRUE(test::spinUntil([] { return !openNotices().empty(); }));
    NoticeDialog *notice = openNotices().front();
    const QString text = notice->textLabel()->text();
    // The 1 in the text is the edited title of t1; endsWith leaves the wording before it open.
    EXPECT_TRUE(text.endsWith(QStringLiteral("已保留能读出的 1 条尚未同步的修改，其余可能无法取回。")))
        << text.toStdString();
    notice->closeButton()->click();
    EXPECT_TRUE(test::spinUntil([] { return openNotices().empty(); }));
}
