/*
 * Drives the AI review page against a scripted server and checks what it requests, what it shows
 * and which message bars appear. The fixture signs in, puts the page in a window and records the
 * bars of that window. A test first scripts the reply for a path, then taps a tab or button, waits
 * until loading ends and reads the labels by object name. The scripted reply must be set before
 * the tap, because the tap sends the request. The generate button stands for the empty card and
 * the regenerate button for a shown review.
 */
#include "screens/today/ai_summary_screen.h"

#include "app/app_theme.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "services/app_services.h"
#include "services/preferences.h"
#include "widgets/progress_spinner.h"
#include "widgets/theme/theme.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/held_reply.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/shown_text.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Opening words of the failure bars, followed by the reason. The timeout message does not carry
// them.
const QString kFailed = QStringLiteral("获取 AI 总结失败：");

class AISummaryScreenTest : public ScreenFixture {
protected:
    // The fixed clock makes the dates predictable: 2026-03-07 gives the three date lines and the
    // queries month=3 and year=2026.
    AISummaryScreenTest() : ScreenFixture(QDateTime(QDate(2026, 3, 7), QTime(21, 15))) {}

    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("QUILLMOSS_GRAB_DIR"))
            applyAppTheme(*qApp);
        // Signing in comes before open(), which builds the page from the stores. The pointer only
        // borrows the provider.
        auth = &signIn().auth();
        open();
    }
    void TearDown() override
    {
        // The window owns the page, so this deletes both. A page that a test has already deleted
        // is no longer among the window's children.
        window.reset();
    }

    // The page fills a window, which keeps the bars (and outlives the page when a test closes it).
    void open()
    {
        window = std::make_unique<QWidget>();
        window->resize(800, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new AISummaryScreen(*stores, window.get());
        layout->addWidget(screen);
        window->show();
        recordBars(window.get());
    }

    // Sets the answer for later POSTs to the path. Calling it again for the same path changes the
    // answer, which lets a test follow one review with another. A delay keeps the request open
    // long enough to look at the loading state.
    void reply(const QString &path, int status, const QByteArray &body, int delayMs = 0)
    {
        RestReply r = RestReply::json(status, body);
        r.delayMs = delayMs;
        ctx.server.on("POST", path, r);
    }

    // Taps a tab and waits until its request has ended.
    void tapAndWait(int index)
    {
        // Loading begins within the click itself, so the wait below cannot end before the request
        // has started. Without a token no loading begins and the wait ends at once.
        screen->findChild<QPushButton *>(QStringLiteral("aiTab%1").arg(index))->click();
        ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading(); }, 10000));
    }

    // A missing label and an empty one both give an empty string, so only a comparison with real
    // text proves that the label exists.
    QString label(const char *name) const
    {
        auto *l = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
    // Null when no such button exists, which is how the tests tell the empty card from a shown
    // review.
    QPushButton *button(const char *name) const { return screen->findChild<QPushButton *>(QString::fromLatin1(name)); }
    // The review as the reader sees it.
    QString shownContent() const
    {
        auto *l = screen->findChild<QLabel *>(QStringLiteral("aiContent"));
        if (!l)
            return QString();
        return test::shownText(l);
    }
    bool spinnerShown() const
    {
        // Searches only the current page of the stack, so a spinner kept on a hidden page does not
        // count.
        return screen->findChild<QStackedWidget *>()->currentWidget()->findChild<ProgressSpinner *>() != nullptr;
    }
    void grab(const QString &name)
    {
        const QString dir = qEnvironmentVariable("QUILLMOSS_GRAB_DIR");
        if (dir.isEmpty())
            return;
        EXPECT_TRUE(test::settle());
        window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Borrowed, and set anew in SetUp for each test.
    AuthProvider *auth = nullptr;
    std::unique_ptr<QWidget> window;
    // Owned by the window. A test that deletes the page itself also clears this pointer.
    AISummaryScreen *screen = nullptr;
};

}  // namespace

TEST_F(AISummaryScreenTest, OpensOnTheDayTabWithoutARequest)
{
    // Settling first gives a request sent on opening the time to arrive, so that the count of zero
    // means something.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.requestsTo("POST", "/ai/*").size(), 0);
    EXPECT_EQ(screen->selectedIndex(), 0);
    EXPECT_EQ(label("aiTitle"), QStringLiteral("AI 总结"));
    EXPECT_EQ(label("aiTabLabel"), QStringLiteral("日省"));
    EXPECT_EQ(label("aiDateLine"), QStringLiteral("今日：2026-03-07"));
    EXPECT_EQ(label("aiEmptyHint"), QStringLiteral("点击下方按钮生成日省"));
    ASSERT_NE(button("aiGenerate"), nullptr);
    EXPECT_EQ(button("aiGenerate")->text(), QStringLiteral("生成 AI 总结"));
    QStringList tip;
    for (QLabel *l : screen->findChildren<QLabel *>(QStringLiteral("aiTipLine")))
        tip << l->text();
    EXPECT_EQ(tip,
              (QStringList{QStringLiteral("• 日省：每日回顾生活状态"), QStringLiteral("• 月省：月度生活模式分析"),
                           QStringLiteral("• 年省：年度成长历程回顾")}));
    EXPECT_EQ(label("aiTipHeading"), QStringLiteral("AI 功能说明"));
    EXPECT_EQ(label("aiTipNote"), QStringLiteral("AI 生成的内容仅供您参考，不代表最终结论。"));
    grab(QStringLiteral("ai_empty"));
}

TEST_F(AISummaryScreenTest, EachTabRequestsItsReviewAndShowsIt)
{
    // The day tab comes last because the page opens on it. By then the year tab is selected, so
    // this case has to switch back.
    const struct {
        int tab;
        const char *path;
        const char *query;
        const char *label;
        const char *dateLine;
    } cases[] = {
        {1, "/ai/monthly-analysis", "month=3", "月省", "月度：2026-03"},
        {2, "/ai/yearly-report", "year=2026", "年省", "年度：2026"},
        {0, "/ai/daily-summary", "", "日省", "今日：2026-03-07"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The line break, the angle brackets and the ampersand would be lost or changed if the
        // review were rendered as markup.
        const QString text = QStringLiteral("%1：你这段时间很努力。\n继续保持 <好习惯> & 节奏。").arg(c.label);
        ctx.server.onJson("POST", c.path, 200, QJsonObject{{"content", text}});
        // Forgets earlier requests, so that exactly one is expected for each tab.
        ctx.server.clearRequests();
        tapAndWait(c.tab);
        const auto sent = ctx.server.requestsTo("POST", c.path);
        ASSERT_EQ(sent.size(), 1);
        // The period travels in the query alone and the body stays empty. The daily review sends
        // neither.
        EXPECT_EQ(sent[0].query.toString(QUrl::FullyEncoded), QString::fromLatin1(c.query));
        EXPECT_TRUE(sent[0].body.isEmpty());
        EXPECT_EQ(sent[0].header("Authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(screen->selectedIndex(), c.tab);
        EXPECT_EQ(label("aiTabLabel"), QString::fromUtf8(c.label));
        EXPECT_EQ(label("aiDateLine"), QString::fromUtf8(c.dateLine));
        EXPECT_EQ(label("aiResultHeading"), QStringLiteral("AI 智慧分析"));
        EXPECT_EQ(shownContent(), text);
        ASSERT_NE(button("aiRegenerate"), nullptr);
        EXPECT_EQ(button("aiRegenerate")->text(), QStringLiteral("重新生成"));
        EXPECT_EQ(button("aiGenerate"), nullptr);
    }
    grab(QStringLiteral("ai_content"));
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(AISummaryScreenTest, RegenerateAsksAgainForTheSelectedTab)
{
    // The two versions differ, so the wait below cannot be met by the text already on the page.
    reply("/ai/yearly-report", 200, R"({"content":"第一版"})");
    tapAndWait(2);
    reply("/ai/yearly-report", 200, R"({"content":"第二版"})");
    button("aiRegenerate")->click();
    ASSERT_TRUE(test::spinUntil([&] { return shownContent() == QStringLiteral("第二版"); }));
    // One request came from the tab and one from the regenerate button.
    EXPECT_EQ(ctx.server.count("POST", "/ai/yearly-report"), 2);
}

TEST_F(AISummaryScreenTest, WhileARequestRunsOnlyTheSpinnerShowsAndTabTapsAreIgnored)
{
    // The delay of 400 ms keeps the request open while the taps below are tried.
    reply("/ai/daily-summary", 200, R"({"content":"今日总结"})", 400);
    button("aiGenerate")->click();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(spinnerShown());
    grab(QStringLiteral("ai_loading"));
    // Tries both ways in, a click on the tab button and a direct call, since each must respect the
    // running request.
    screen->findChild<QPushButton *>(QStringLiteral("aiTab1"))->click();
    screen->tapTab(2);
    EXPECT_EQ(screen->selectedIndex(), 0);
    ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading(); }, 10000));
    EXPECT_FALSE(spinnerShown());
    EXPECT_EQ(label("aiTabLabel"), QStringLiteral("日省"));
    EXPECT_EQ(shownContent(), QStringLiteral("今日总结"));
    // A single request also shows that the ignored taps were not kept and sent later.
    EXPECT_EQ(ctx.server.requestsTo("POST", "/ai/*").size(), 1);
}

TEST_F(AISummaryScreenTest, FailuresShowTheirMessageAndLeaveTheEmptyCard)
{
    RestReply dropped;
    dropped.drop = true;
    // The detail sent by the server never reaches the user. A content field of the wrong type
    // gives the general message, a body that is not JSON gives the one about bad data, and a
    // dropped connection gives the one about the network.
    const struct {
        RestReply reply;
        QString message;
    } cases[] = {
        {RestReply::json(500, R"({"detail":"model down"})"), kFailed + QStringLiteral("操作失败，请稍后重试")},
        {RestReply::json(401, R"({"detail":"expired"})"), kFailed + QStringLiteral("操作失败，请稍后重试")},
        {RestReply::json(200, R"({"content":["a"]})"), kFailed + QStringLiteral("操作失败，请稍后重试")},
        {RestReply::json(200, "not json"), kFailed + QStringLiteral("服务器返回数据异常，请稍后重试")},
        {dropped, kFailed + QStringLiteral("网络连接失败，请检查网络后重试")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        bars.clear();
        // A good review first, so the failure visibly clears it.
        reply("/ai/daily-summary", 200, R"({"content":"旧的总结"})");
        tapAndWait(0);
        ASSERT_EQ(shownContent(), QStringLiteral("旧的总结"));
        // Tapping the tab that is already selected asks again, so the same path can now fail.
        ctx.server.on("POST", "/ai/daily-summary", c.reply);
        tapAndWait(0);
        ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
        EXPECT_EQ(bars, QStringList{c.message});
        EXPECT_TRUE(screen->content().isEmpty());
        EXPECT_NE(button("aiGenerate"), nullptr);
        // Waits until the bar has gone, so that the next case starts with none on show.
        EXPECT_TRUE(test::spinUntil([&] { return !ToastHost::of(window.get())->isShowing(); }));
    }
    EXPECT_TRUE(auth->isSignedIn()) << "a 401 of a review does not sign the user out";
    EXPECT_TRUE(ctx.preferences->contains(AuthProvider::userKey));
}

TEST_F(AISummaryScreenTest, ARequestThatRunsOutOfTimeSaysTheModelIsBusy)
{
    // Installed before the tap, so that the time limit of the request runs on the fake clock.
    FakeTimerSource &timers = FakeTimerSource::install();
    HeldReply model;
    ctx.server.on("POST", "/ai/monthly-analysis", model.reply());
    button("aiTab1")->click();
    // The clock may move only once the server holds the request. Otherwise the limit could pass
    // before anything was sent.
    ASSERT_TRUE(test::spinUntil([&] { return model.waiting() == 1; }));
    // The limit is 180000 ms, or three minutes. At 179999 the page must still be loading, and one
    // more millisecond ends it.
    timers.advance(180000 - 1);
    // Lets a timeout that fired too early take effect before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->isLoading()) << "ended before its limit";
    timers.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return !screen->isLoading(); }));
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{QStringLiteral("AI 生成超时（模型繁忙），请稍后重试")});
    EXPECT_NE(button("aiGenerate"), nullptr);
}

TEST_F(AISummaryScreenTest, AReplyWithoutContentLeavesTheEmptyCardSilently)
{
    // A valid object without a content field is no failure, unlike one whose content has the wrong
    // type, so no bar appears.
    reply("/ai/daily-summary", 200, R"({"summary":"别处"})");
    tapAndWait(0);
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_EQ(label("aiEmptyHint"), QStringLiteral("点击下方按钮生成日省"));
}

TEST_F(AISummaryScreenTest, WithoutASignInNothingIsSent)
{
    // Signs out while the page stays open, so the page has to notice the missing token at the
    // moment of the tap.
    test::await(auth->logout());
    ASSERT_FALSE(auth->token());
    tapAndWait(1);
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.requestsTo("POST", "/ai/*").size(), 0);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(bars.isEmpty());
    // The tab still changes although no request follows.
    EXPECT_EQ(screen->selectedIndex(), 1);
}

TEST_F(AISummaryScreenTest, AReplyAfterThePageClosedIsDropped)
{
    // An error is scripted because handling it would show a bar. With a good reply, the empty list
    // of bars would prove little.
    reply("/ai/daily-summary", 500, "{}", 200);
    button("aiGenerate")->click();
    ASSERT_TRUE(screen->isLoading());
    // Close only once the request is out, so its late answer is what gets dropped.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/ai/daily-summary") == 1; }));
    // Deletes only the page. The window stays and would still record a bar raised by the late
    // reply.
    delete screen;
    screen = nullptr;
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("POST", "/ai/daily-summary"), 1);
    EXPECT_TRUE(bars.isEmpty());
}
