/*
 * Runs AiSummaryService over HTTP and checks the request it sends, the text it returns and the
 * message a user reads for each kind of failure. Most tests register a reply on the fake server of
 * the fixture's TestContext, await one call and compare; failureOf turns the expected exception
 * into its AppError text. The service is never given an address: requests follow ServerConfig,
 * which is how the last test moves the same service over to a DevServer. The session token and the
 * unauthorized hook are shared state that the fixture sets before a test and clears after it.
 */
#include "services/ai_summary_service.h"

#include "config/server_config.h"
#include "services/api_client.h"
#include "utils/app_error.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/held_reply.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace {

using Call = std::function<QCoro::Task<QString>(AiSummaryService &)>;

// Kept as a Call so that both the case table and failureOf can take it like any other review.
Call daily = [](AiSummaryService &s) { return s.dailySummary(); };

class AiSummaryServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::session().setToken(QStringLiteral("tok"));
        // The hook is static and captures this fixture, so TearDown has to clear it: a later 401
        // would otherwise count into a destroyed object.
        ApiClient::onUnauthorized = [this] { ++unauthorizedCalls; };
    }
    void TearDown() override
    {
        test::session().setToken(std::nullopt);
        ApiClient::onUnauthorized = nullptr;
    }
    AiSummaryService &service() { return _service; }

    AiSummaryService _service;

    // The failure of one call, as the user would read it.
    template <typename E>
    QString failureOf(const Call &call)
    {
        // E is caught first, because the std::exception handler would take it if it stood ahead.
        // Another exception, or none, records a test failure and returns an empty string, so the
        // caller's comparison with a real message fails too.
        try {
            test::await(call(service()));
        } catch (const E &e) {
            return AppError::from(e);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "unexpected failure: " << e.what();
            return {};
        }
        ADD_FAILURE() << "no failure";
        return {};
    }

    TestContext ctx;
    int unauthorizedCalls = 0;
};

}  // namespace

TEST_F(AiSummaryServiceTest, EachReviewPostsWithoutBodyAndReturnsTheContent)
{
    const struct {
        Call call;
        const char *path;
        const char *rawQuery;
    } cases[] = {
        {daily, "/ai/daily-summary", ""},
        {[](AiSummaryService &s) { return s.monthlyAnalysis(3); }, "/ai/monthly-analysis", "month=3"},
        {[](AiSummaryService &s) { return s.yearlyReport(2026); }, "/ai/yearly-report", "year=2026"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ctx.server.clearRequests();
        ctx.server.onJson("POST", c.path, 200, QJsonObject{{"content", QStringLiteral("今天过得充实")}});
        EXPECT_EQ(test::await(c.call(service())), QStringLiteral("今天过得充实"));
        const auto sent = ctx.server.requestsTo("POST", c.path);
        // Fatal on purpose: the lines below index sent[0], which must not happen on an empty list.
        ASSERT_EQ(sent.size(), 1);
        // Compares the encoded form of the query. The daily review has none, so both sides are
        // empty there.
        EXPECT_EQ(sent[0].query.toString(QUrl::FullyEncoded), QString::fromLatin1(c.rawQuery));
        EXPECT_TRUE(sent[0].body.isEmpty());
        EXPECT_EQ(sent[0].header("Authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(sent[0].header("Content-Type"), QByteArray("application/json"));
    }
}

TEST_F(AiSummaryServiceTest, AReplyWithoutContentGivesEmptyText)
{
    // A missing key and an explicit null count alike. QString treats null and empty as equal, so
    // the check does not tell which of the two comes back.
    for (const QJsonObject &body : {QJsonObject{}, QJsonObject{{"content", QJsonValue::Null}}}) {
        ctx.server.onJson("POST", "/ai/daily-summary", 200, body);
        EXPECT_EQ(test::await(service().dailySummary()), QString());
    }
}

TEST_F(AiSummaryServiceTest, RejectionsAndBadRepliesReachTheUserAsTheDefaultFallback)
{
    // All six end as ApiFailure, even the 200 replies whose JSON has the wrong shape. The server's
    // detail text never reaches the user; the fallback replaces it.
    const struct {
        int status;
        const char *body;
    } cases[] = {
        {500, R"({"detail":"model crashed"})"},
        {401, R"({"detail":"token expired"})"},
        {201, R"({"content":"早"})"},  // only 200 counts
        {404, R"({"detail":"Connection refused"})"},  // quoted server text is not a transport failure
        {200, R"(["content"])"},  // not an object
        {200, R"({"content":42})"},  // content not text
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        // Registering the same path again replaces the reply of the previous case.
        ctx.server.on("POST", "/ai/daily-summary", RestReply::json(c.status, c.body));
        EXPECT_EQ(failureOf<ApiFailure>(daily), QStringLiteral("操作失败，请稍后重试"));
    }
    EXPECT_EQ(unauthorizedCalls, 0) << "a 401 of a review keeps the user signed in";
}

TEST_F(AiSummaryServiceTest, StatusTextsOfARejection)
{
    ctx.server.on("POST", "/ai/daily-summary", RestReply::json(401, "{}"));
    // Caught by hand because failureOf returns only the AppError text, while this test looks at
    // the exception's own message and status. Both differ from what the user sees for the same
    // rejection.
    try {
        test::await(service().dailySummary());
        // FAIL returns from the test, so the 503 half runs only if the 401 was raised.
        FAIL();
    } catch (const ApiFailure &e) {
        EXPECT_EQ(e.message(), QStringLiteral("登录已过期，请重新登录"));
    }
    ctx.server.on("POST", "/ai/daily-summary", RestReply::json(503, "busy"));
    try {
        test::await(service().dailySummary());
        FAIL();
    } catch (const ApiFailure &e) {
        EXPECT_EQ(e.status(), 503);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("AI 服务返回错误 (503)"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("/ai/daily-summary")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("busy")));
    }
}

TEST_F(AiSummaryServiceTest, ABodyThatIsNotJsonIsAFormatError)
{
    for (const char *body : {"<html>", ""}) {
        ctx.server.on("POST", "/ai/daily-summary", RestReply::json(200, body));
        EXPECT_EQ(failureOf<FormatError>(daily), QStringLiteral("服务器返回数据异常，请稍后重试"));
    }
}

TEST_F(AiSummaryServiceTest, ASlowModelRunsIntoTheTimeLimit)
{
    // Time now moves only through advance(), so the three minutes cost no waiting.
    FakeTimerSource &timers = FakeTimerSource::install();
    HeldReply model;
    ctx.server.on("POST", "/ai/daily-summary", model.reply());
    // Three states: no value while the call runs, an empty text if it returned, and the error text
    // if it threw.
    std::optional<QString> failure;
    // The lambda needs a name that outlives the task: its captures live in the closure, not in the
    // coroutine frame.
    auto review = [&]() -> QCoro::Task<void> {
        try {
            co_await service().dailySummary();
            failure = QString();
        } catch (const std::exception &e) {
            failure = AppError::from(e);
        }
    };
    QCoro::Task<void> running = review();
    // The request must have reached the server first, so that the time that passes below is spent
    // waiting for the reply.
    ASSERT_TRUE(test::spinUntil([&] { return model.waiting() == 1; }));
    // A model may think for minutes: three of them pass unanswered.
    timers.advance(180000 - 1);
    // Lets a limit that fired too early be delivered; without it the next check could pass merely
    // because no event had been handled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(failure.has_value()) << "ended before its limit";
    // 179999 + 1 = 180000 ms, exactly the limit.
    timers.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, QStringLiteral("请求超时，请检查网络后重试"));
}

TEST_F(AiSummaryServiceTest, ANetworkFailureIsANetworkError)
{
    RestReply dropped;
    dropped.drop = true;
    ctx.server.on("POST", "/ai/daily-summary", dropped);
    EXPECT_EQ(failureOf<NetworkError>(daily), QStringLiteral("网络连接失败，请检查网络后重试"));
}

TEST_F(AiSummaryServiceTest, TheDevelopmentServerWritesReviewsFromTheUsersRecords)
{
    DevServer dev;
    ASSERT_NE(dev.start(), 0);
    // The fixture's service is not rebuilt; it follows the new base URL on its next call.
    ASSERT_TRUE(ServerConfig::setBaseUrl(dev.baseUrl()));
    const QString user = dev.addUser(QStringLiteral("moss"), QStringLiteral("secret123"));
    // Two tasks, one of them completed, and one transaction give the 2, 1 and 1 of the tally
    // below. The amount of 12.5 plays no part, as entries are counted and not summed.
    dev.addRecord(user, QStringLiteral("tasks"), {{"title", "写周报"}, {"status", "completed"}});
    dev.addRecord(user, QStringLiteral("tasks"), {{"title", "买菜"}, {"status", "pending"}});
    dev.addRecord(user, QStringLiteral("transactions"), {{"amount", 12.5}});
    test::session().setToken(dev.tokenFor(user));

    const QString tally = QStringLiteral("共有 2 个任务，其中已完成 1 个；记账 1 笔。");
    EXPECT_EQ(test::await(service().dailySummary()), QStringLiteral("今日回顾：") + tally);
    EXPECT_EQ(test::await(service().monthlyAnalysis(3)), QStringLiteral("3 月分析：") + tally);
    EXPECT_EQ(test::await(service().yearlyReport(2026)), QStringLiteral("2026 年度报告：") + tally);
    // A month outside 1 to 12 ends like any rejection, with the general fallback and no hint at
    // the month.
    EXPECT_EQ(failureOf<ApiFailure>([](AiSummaryService &s) { return s.monthlyAnalysis(13); }),
              QStringLiteral("操作失败，请稍后重试"));

    // An unknown token takes the same path as the 401 case above; TearDown then removes it from
    // the session.
    test::session().setToken(QStringLiteral("not-a-session"));
    EXPECT_EQ(failureOf<ApiFailure>(daily), QStringLiteral("操作失败，请稍后重试"));
}
