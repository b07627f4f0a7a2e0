#include "services/server_reachability.h"

#include "config/server_config.h"
#include "platform/platform.h"
#include "services/api_client.h"
#include "services/http_client.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/fake_server.h"
#include "support/fake_timer_source.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QTcpSocket>

namespace {

class ServerReachabilityTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
        // Every request of the process tells the one instance: one that an earlier
        // test left under way, or set off, must not end unanswered during this one.
        ASSERT_TRUE(test::settle());
        reachability().resetForTesting();
        QObject::connect(&reachability(), &ServerReachability::cameBack, &context, [this] { ++cameBack; });
    }
    void TearDown() override
    {
        Platform::setTimerSource(nullptr);
        reachability().resetForTesting();
    }
    static ServerReachability &reachability() { return ServerReachability::instance(); }

    // Sends and lets what it queued be told; the outcome as the caller met it does not matter here.
    void request(const QString &path)
    {
        try {
            test::await(HttpClient::send("GET", ApiClient::url(path), {}));
        } catch (const QuillMossError &) {}
        test::runPostedEvents();
    }

    FakeServer server;
    QObject context;
    int cameBack = 0;
};

}  // namespace

// Whether the server answered is what its reply says, any status: a refusal
// or an error is an answer, a dropped connection or a time-out before the
// status is none. Only the first answer after unanswered requests is told.
TEST_F(ServerReachabilityTest, TheFirstAnswerAfterUnansweredRequestsIsTold)
{
    server.onJson("GET", "/ok", 200, QJsonObject{});
    server.onJson("GET", "/error", 500, QJsonObject{{"detail", "boom"}});
    server.onJson("GET", "/refused", 422, QJsonObject{{"detail", "no"}});
    server.on("GET", "/dropped", RestReply{.drop = true});
    const struct {
        const char *path;
        bool reachable;
        int told;  // cameBack so far
    } steps[] = {
        {"/ok", true, 0},         {"/error", true, 0},    {"/dropped", false, 0},
        {"/dropped", false, 0},   {"/refused", true, 1},  {"/ok", true, 1},
        {"/unscripted", true, 1}, {"/dropped", false, 1}, {"/ok", true, 2},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.path);
        request(QLatin1String(s.path));
        EXPECT_EQ(reachability().isReachable(), s.reachable);
        EXPECT_EQ(cameBack, s.told);
    }
}

TEST_F(ServerReachabilityTest, ATimeOutBeforeTheStatusIsNoAnswer)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    QList<QTcpSocket *> held;
    RestReply silent;
    silent.raw = [&held](QTcpSocket *socket) { held.append(socket); };
    server.on("GET", "/silent", silent);
    server.onJson("GET", "/ok", 200, QJsonObject{});

    bool done = false;
    // Kept while the request runs: the coroutine reads its captures from it.
    const auto send = [&]() -> QCoro::Task<void> {
        try {
            co_await HttpClient::send("GET", ApiClient::url(QStringLiteral("/silent")), {});
        } catch (const TimeoutError &) {}
        done = true;
    };
    QCoro::Task<void> waiting = send();
    ASSERT_TRUE(test::spinUntil([&] { return held.size() == 1; }));
    QCoreApplication::processEvents();
    timers.advance(HttpClient::idleTimeoutMs);
    ASSERT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_FALSE(reachability().isReachable());

    request(QStringLiteral("/ok"));
    EXPECT_EQ(cameBack, 1);
}
