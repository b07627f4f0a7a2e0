#include "config/server_config.h"
#include "services/api_client.h"
#include "services/http_client.h"
#include "services/network_pool.h"
#include "utils/app_error.h"
#include "utils/json/exceptions.h"

#include "platform/platform.h"
#include "platform/timer_source.h"

#include "support/async_test.h"
#include "support/endless_header_server.h"
#include "support/fake_server.h"
#include "support/fake_timer_source.h"
#include "support/flood_cases.h"
#include "support/held_reply.h"
#include "support/loopback_tls.h"
#include "support/scheme_downgrade_port.h"
#include "support/settle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const HttpHeaders kSignedIn{{"Content-Type", "application/json"}, {"Authorization", "Bearer secret-token"}};
const QByteArray kPassword = R"({"username":"alice","password":"secret-password"})";

class HttpClientTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl())); }
    // A test that installed fake timers leaves the system's behind, however it ended.
    void TearDown() override { Platform::setTimerSource(nullptr); }

    HttpResponse send(const QByteArray &method, const QString &path, const QByteArray &body = {})
    {
        return test::await(HttpClient::send(method, ApiClient::url(path), kSignedIn, body));
    }

    FakeServer server;
};

// The reply of the request under way to `path`.
QNetworkReply *replyUnderWay(const QString &path)
{
    for (QNetworkReply *reply : NetworkPool::repliesUnderWay()) {
        if (reply->url().path() == path && !reply->isFinished())
            return reply;
    }
    return nullptr;
}

// A request left running while the test drives the server or the clock.
class RunningRequest {
public:
    explicit RunningRequest(const QString &path) : _task(_send(path)) {}
    RunningRequest(const RunningRequest &) = delete;
    RunningRequest &operator=(const RunningRequest &) = delete;

    bool done() const { return _done; }
    // What it gave; rethrows what it failed with.
    HttpResponse result() const
    {
        if (_failure)
            std::rethrow_exception(_failure);
        return _response;
    }

private:
    QCoro::Task<void> _send(QString path)
    {
        try {
            HttpResponse response = co_await HttpClient::send("GET", ApiClient::url(path), kSignedIn);
            _response = std::move(response);
        } catch (...) {
            _failure = std::current_exception();
        }
        _done = true;
    }

    bool _done = false;
    std::exception_ptr _failure;
    HttpResponse _response;
    QCoro::Task<void> _task;
};

// Moves time on to a millisecond before `ms` from now, where `running` still
// runs, and then to `ms`, where it has ended in a time-out.
void expectTimeOutIn(FakeTimerSource &timers, const RunningRequest &running, qint64 ms)
{
    timers.advance(ms - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(running.done()) << "ended before its limit";
    timers.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return running.done(); }));
    EXPECT_THROW(running.result(), TimeoutError);
}

}  // namespace

TEST_F(HttpClientTest, FollowsARedirectWithinTheServersOrigin)
{
    // A 307 keeps the method, the body and the headers; the hop stays on the server.
    server.on("POST", "/old", redirectReply(307, "/new"));
    server.on("GET", "/moved", redirectReply(301, (server.baseUrl() + "/there").toUtf8()));
    server.onJson("POST", "/new", 200, QJsonObject{{"ok", true}});
    server.onJson("GET", "/there", 200, QJsonObject{{"ok", true}});

    const HttpResponse posted = send("POST", "/old", kPassword);
    EXPECT_EQ(posted.status, 200);
    ASSERT_EQ(server.count("POST", "/new"), 1);
    EXPECT_EQ(server.requestsTo("POST", "/new").first().body, kPassword);
    EXPECT_EQ(server.requestsTo("POST", "/new").first().header("Authorization"), QByteArray("Bearer secret-token"));

    EXPECT_EQ(send("GET", "/moved").status, 200);
    EXPECT_EQ(server.count("GET", "/there"), 1);
}

TEST_F(HttpClientTest, ARedirectToAnotherOriginFailsAndSendsNothingThere)
{
    FakeServer otherHost(FakeServer::Listen{QHostAddress(QStringLiteral("127.0.0.2"))});
    FakeServer otherPort;
    for (FakeServer *other : {&otherHost, &otherPort}) {
        other->onJson("GET", "/*", 200, QJsonObject{{"ok", true}});
        other->onJson("POST", "/*", 200, QJsonObject{{"ok", true}});
    }
    const QByteArray hostAndPort = otherHost.baseUrl().mid(int(qstrlen("http:"))).toUtf8();  // "//127.0.0.2:port"
    const struct {
        const char *name;
        QByteArray method;
        int status;
        QByteArray location;
        QByteArray body;
    } cases[] = {
        {"another host", "GET", 302, otherHost.baseUrl().toUtf8() + "/me", {}},
        {"another port", "GET", 302, otherPort.baseUrl().toUtf8() + "/me", {}},
        {"another host without a scheme", "GET", 301, hostAndPort + "/me", {}},
        // The sign-in's password would go along with a 307 or 308.
        {"a 307 sign-in to another host", "POST", 307, otherHost.baseUrl().toUtf8() + "/auth/login", kPassword},
        {"a 308 sign-in to another port", "POST", 308, otherPort.baseUrl().toUtf8() + "/auth/login", kPassword},
        {"a 303 to another host", "POST", 303, otherHost.baseUrl().toUtf8() + "/me", kPassword},
    };
    for (const auto &c : cases) {
        server.clearRequests();
        server.on(c.method, "/go", redirectReply(c.status, c.location));
        EXPECT_THROW(send(c.method, "/go", c.body), NetworkError) << c.name;
        EXPECT_EQ(server.requests().size(), 1) << c.name;
    }
    EXPECT_TRUE(otherHost.requests().isEmpty());
    EXPECT_TRUE(otherPort.requests().isEmpty());
}

TEST_F(HttpClientTest, ARedirectFromHttpsToHttpFailsAndSendsNothingThere)
{
    const test::TrustLoopbackCertificate trust;
    FakeServer secure(FakeServer::Listen{.tls = true});
    ASSERT_TRUE(secure.baseUrl().startsWith(QLatin1String("https://127.0.0.1:")));
    ASSERT_TRUE(ServerConfig::setBaseUrl(secure.baseUrl()));
    // The plain server is on loopback, so the first-URL rule alone would let it through.
    server.onJson("GET", "/*", 200, QJsonObject{{"ok", true}});
    secure.onJson("GET", "/ok", 200, QJsonObject{{"ok", true}});
    secure.on("GET", "/same", redirectReply(302, "/ok"));
    secure.on("GET", "/down", redirectReply(302, server.baseUrl().toUtf8() + "/ok"));

    EXPECT_EQ(send("GET", "/same").status, 200);
    EXPECT_EQ(secure.count("GET", "/ok"), 1);
    EXPECT_THROW(send("GET", "/down"), NetworkError);
    EXPECT_EQ(secure.count("GET", "/down"), 1);
    EXPECT_TRUE(server.requests().isEmpty());
    // No kept-alive TLS connection outlives the trust it was made under.
    NetworkPool::closeKeptConnections();
}

TEST_F(HttpClientTest, ASignInAnswered301To303GoesOnAsAGetWithoutItsBody)
{
    server.onJson("GET", "/auth/me", 200, QJsonObject{{"ok", true}});
    for (const int status : {301, 302, 303}) {
        SCOPED_TRACE(status);
        server.clearRequests();
        server.on("POST", "/auth/login", redirectReply(status, "/auth/me"));
        EXPECT_EQ(send("POST", "/auth/login", kPassword).status, 200);
        ASSERT_EQ(server.requests().size(), 2);
        const RestRequest &moved = server.requests().last();
        EXPECT_EQ(moved.method, QByteArray("GET"));
        EXPECT_EQ(moved.path, QStringLiteral("/auth/me"));
        EXPECT_TRUE(moved.body.isEmpty());
    }
}

TEST_F(HttpClientTest, ARedirectFromHttpsToHttpOnTheSamePortFailsAndSendsNothingInClear)
{
    // Only the scheme changes: the host and the port are the server's own.
    const test::TrustLoopbackCertificate trust;
    SchemeDowngradePort port;
    ASSERT_TRUE(ServerConfig::setBaseUrl(port.url(QStringLiteral("https"))));

    EXPECT_THROW(send("GET", "/me"), NetworkError);
    EXPECT_EQ(port.tlsRequests(), QList<QByteArray>{"GET /me HTTP/1.1"});
    EXPECT_TRUE(port.plainRequests().isEmpty());
    // No kept-alive TLS connection outlives the trust it was made under.
    NetworkPool::closeKeptConnections();
}

TEST_F(HttpClientTest, ARedirectLoopEndsAsAFailure)
{
    server.on("GET", "/loop", redirectReply(302, "/loop"));
    server.on("GET", "/a", redirectReply(307, "/b"));
    server.on("GET", "/b", redirectReply(308, "/a"));
    EXPECT_THROW(send("GET", "/loop"), NetworkError);
    EXPECT_EQ(server.count("GET", "/loop"), HttpClient::maxRedirects + 1);
    server.clearRequests();
    EXPECT_THROW(send("GET", "/a"), NetworkError);
    EXPECT_EQ(server.requests().size(), HttpClient::maxRedirects + 1);
}

TEST_F(HttpClientTest, ABodyOverItsLimitIsAFormatError)
{
    // Valid JSON, so only its size can refuse it.
    const auto listOf = [](qint64 size) {
        QByteArray body = R"([{"id":"1"})";
        body += QByteArray(size - body.size() - 1, ' ');
        return body + ']';
    };
    const QByteArray atLimit = listOf(ReplyLimit::record);
    const QByteArray overLimit = listOf(ReplyLimit::record + 1);
    // Without a length the body ends when the connection closes.
    const auto unannounced = [](const QByteArray &body) {
        RestReply reply;
        reply.raw = [body](QTcpSocket *socket) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        return reply;
    };
    server.on("GET", "/at", RestReply::json(200, atLimit));
    server.on("GET", "/over", RestReply::json(200, overLimit));
    server.on("GET", "/over-unannounced", unannounced(overLimit));
    server.on("GET", "/rejected-over", RestReply::json(500, overLimit));

    EXPECT_EQ(ApiClient::decodeList(send("GET", "/at")).size(), 1);
    EXPECT_THROW(send("GET", "/over"), FormatError);
    EXPECT_THROW(send("GET", "/over-unannounced"), FormatError);
    EXPECT_THROW(send("GET", "/rejected-over"), FormatError);
    // A list read takes more.
    const HttpResponse list =
        test::await(HttpClient::send("GET", ApiClient::url("/over"), kSignedIn, {}, 0, ReplyLimit::list));
    EXPECT_EQ(ApiClient::decodeList(list).size(), 1);
}

TEST_F(HttpClientTest, ReadingStopsOnceTheLimitIsPassed)
{
    // The server sends more than the limit and then holds the connection open,
    // the rest of its endless body still to come: the request ends at once.
    QList<QTcpSocket *> held;
    RestReply endless;
    endless.raw = [&held](QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[\"");
        socket->write(QByteArray(ReplyLimit::record + 1, 'x'));
        held.append(socket);
    };
    server.on("GET", "/endless", endless);
    // The time-out only bounds a client that would wait for the end.
    EXPECT_THROW(test::await(HttpClient::send("GET", ApiClient::url("/endless"), kSignedIn, {}, 10000)), FormatError);
    ASSERT_EQ(held.size(), 1);
}

TEST_F(HttpClientTest, ReadingStopsNearTheLimitWhileAServerFloodsItsReply)
{
    // The server streams from a thread of its own as fast as loopback takes
    // it while the window is busy (held here until the flow stops), so only
    // Qt's network thread reads: it must stop near the limit by itself.
    constexpr qint64 kBody = qint64(256) << 20;
    for (const test::FloodCase &c : test::floodCases) {
        SCOPED_TRACE(c.name);
        FloodServer flood({.framing = c.framing, .bodyBytes = kBody, .heldAfterMs = test::scaledWait(300)});
        ASSERT_TRUE(ServerConfig::setBaseUrl(flood.baseUrl()));
        const RunningRequest running(QStringLiteral("/tasks/"));
        ASSERT_TRUE(test::spinUntil([&] { return flood.hasRequest(); }));
        flood.release();
        flood.waitWhileFlowing();
        ASSERT_TRUE(test::spinUntil([&] { return running.done(); }));
        EXPECT_THROW(running.result(), FormatError);
        EXPECT_LT(flood.bytesSent(), ReplyLimit::record + test::floodSlack);
    }
}

TEST_F(HttpClientTest, AFloodedListReadHoldsLittleWhileTheWindowIsBusy)
{
    // A list body may be large, but what Qt reads ahead of this thread stays
    // small: several list reads flooded at once do not each hold their limit.
    for (const test::FloodCase &c : test::floodCases) {
        SCOPED_TRACE(c.name);
        FloodServer flood({.framing = c.framing, .bodyBytes = qint64(256) << 20, .heldAfterMs = test::scaledWait(300)});
        bool failedAsTooLong = false;
        auto read = [&]() -> QCoro::Task<void> {
            try {
                const HttpRequest request{.url = QUrl(flood.baseUrl() + QStringLiteral("/tasks/")),
                                          .maxBodyBytes = ReplyLimit::list};
                co_await HttpClient::send(request);
            } catch (const FormatError &) {
                failedAsTooLong = true;
            }
        };
        QCoro::Task<void> running = read();
        ASSERT_TRUE(test::spinUntil([&] { return flood.hasRequest(); }));
        flood.release();
        flood.waitWhileFlowing();
        EXPECT_LT(flood.bytesSent(), HttpClient::readBufferBytes + test::floodSlack);
        ASSERT_TRUE(test::spinUntil([&] { return failedAsTooLong; }));
    }
}

TEST_F(HttpClientTest, AServerThatSaysNothingForTooLongEndsInATimeOut)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    QList<QTcpSocket *> held;
    RestReply silent;
    silent.raw = [&held](QTcpSocket *socket) { held.append(socket); };
    // Headers, then none of the body they announce.
    RestReply stalled;
    stalled.raw = [&held](QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n");
        held.append(socket);
    };
    server.on("GET", "/silent", silent);
    server.on("GET", "/stalled", stalled);

    for (const char *path : {"/silent", "/stalled"}) {
        SCOPED_TRACE(path);
        held.clear();
        const RunningRequest running{QLatin1String(path)};
        ASSERT_TRUE(test::spinUntil([&] { return held.size() == 1; }));
        if (QLatin1String(path) == QLatin1String("/stalled")) {
            // The headers start the silence clock again when they reach the
            // client: it has them before the clock moves on.
            ASSERT_TRUE(test::spinUntil([&] {
                const QNetworkReply *reply = replyUnderWay(QString::fromLatin1(path));
                return reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
            }));
        }
        QCoreApplication::processEvents();
        expectTimeOutIn(timers, running, HttpClient::idleTimeoutMs);
    }
}

TEST_F(HttpClientTest, DataRestartsTheSilenceClockWithinTheWholeLimit)
{
    // Each piece of the body comes just inside the silence limit. Pieces that
    // come within the whole limit make the body; a server that trickles on
    // past it ends in a time-out at the limit, however often it sends.
    FakeTimerSource &timers = FakeTimerSource::install();
    const int gapMs = HttpClient::idleTimeoutMs - 1;
    const int inTime = HttpClient::defaultTimeoutMs / gapMs;
    ASSERT_GE(inTime, 2) << "the whole limit holds several silences";
    const struct {
        const char *name;
        int announced;  // pieces the length announces; inTime of them come
    } cases[] = {
        {"within the whole limit", inTime},
        {"past the whole limit", inTime + 1},
    };
    const QByteArray piece(100, 'x');
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QTcpSocket> held;
        RestReply slow;
        slow.raw = [&held, &piece, pieces = c.announced](QTcpSocket *socket) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(piece.size() * pieces) + "\r\n\r\n");
            held = socket;
        };
        server.on("GET", "/slow", slow);

        const RunningRequest running{QStringLiteral("/slow")};
        QNetworkReply *reply = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            reply = replyUnderWay(QStringLiteral("/slow"));
            return held && reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        }));
        int reads = 0;
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&reads] { ++reads; });
        for (int i = 0; i < inTime; ++i) {
            timers.advance(gapMs);
            ASSERT_FALSE(running.done()) << "ended after " << i << " pieces";
            const int before = reads;
            held->write(piece);
            // The client has the piece before the clock moves on.
            ASSERT_TRUE(test::spinUntil([&] { return reads > before || running.done(); }));
        }
        if (c.announced == inTime) {
            ASSERT_TRUE(test::spinUntil([&] { return running.done(); }));
            EXPECT_EQ(running.result().body, piece.repeated(inTime));
            continue;
        }
        expectTimeOutIn(timers, running, HttpClient::defaultTimeoutMs - inTime * gapMs);
    }
}

TEST_F(HttpClientTest, AReplyWhoseHeadersNeverEndHoldsBackNoOtherRequest)
{
    // Qt reads a header section without a limit, on its manager's thread, and
    // queues the abort and every later request of that manager behind it.
    FakeTimerSource &timers = FakeTimerSource::install();
    const struct {
        const char *name;
        EndlessHeaderServer::Shape shape;
    } cases[] = {
        {"endless header lines", EndlessHeaderServer::Shape::manyLines},
        {"one endless header line", EndlessHeaderServer::Shape::oneLongLine},
        {"endless 100 Continue", EndlessHeaderServer::Shape::endlessContinue},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EndlessHeaderServer hostile(c.shape);
        ASSERT_TRUE(ServerConfig::setBaseUrl(hostile.baseUrl()));
        const RunningRequest hanging(QStringLiteral("/hang"));
        ASSERT_TRUE(test::spinUntil([&] { return hostile.feeding(); }));

        // The same server answers another request while the first one hangs.
        const RunningRequest other(QStringLiteral("/ok"));
        ASSERT_TRUE(test::spinUntil([&] { return other.done(); }));
        EXPECT_EQ(other.result().status, 200);
        EXPECT_FALSE(hanging.done());

        // The silence limit ends the hanging one, with the time-out text.
        timers.advance(HttpClient::idleTimeoutMs);
        ASSERT_TRUE(test::spinUntil([&] { return hanging.done(); }));
        try {
            hanging.result();
            ADD_FAILURE() << "no failure";
        } catch (const TimeoutError &e) {
            EXPECT_EQ(AppError::from(e), QStringLiteral("请求超时，请检查网络后重试"));
        }
        // And requests after it get through as well, while it is still fed.
        const RunningRequest after(QStringLiteral("/ok"));
        ASSERT_TRUE(test::spinUntil([&] { return after.done(); }));
        EXPECT_EQ(after.result().status, 200);
        EXPECT_TRUE(hostile.feeding());
    }
}

TEST_F(HttpClientTest, ListReadsHeldOpenHoldBackNoOtherRequest)
{
    // Qt allows six connections per host on one manager: more list reads than
    // that, never answered, would leave the rest and the next request, a
    // sign-in, waiting for a connection.
    HeldReply never;
    server.on("GET", "/tasks/", never.reply());
    server.onJson("POST", "/auth/login", 200, QJsonObject{{"access_token", "t"}});
    std::vector<std::unique_ptr<RunningRequest>> reads;
    for (int i = 0; i < 8; ++i)
        reads.push_back(std::make_unique<RunningRequest>(QStringLiteral("/tasks/")));
    ASSERT_TRUE(test::spinUntil([&] { return never.waiting() == 8; }));

    EXPECT_EQ(send("POST", "/auth/login", kPassword).status, 200);
    for (const auto &read : reads)
        EXPECT_FALSE(read->done());
    never.release(200, QJsonArray{});
    ASSERT_TRUE(test::spinUntil(
        [&] { return std::all_of(reads.cbegin(), reads.cend(), [](const auto &read) { return read->done(); }); }));
}

TEST_F(HttpClientTest, TheCloseWaitsForNoReplyWhoseHeadersNeverEnd)
{
    // What the application does once its window has closed, with a reply held
    // by its server: Qt would wait five seconds for that manager's thread.
    EndlessHeaderServer hostile(EndlessHeaderServer::Shape::manyLines);
    ASSERT_TRUE(ServerConfig::setBaseUrl(hostile.baseUrl()));
    EXPECT_EQ(send("GET", "/ok").status, 200);  // a manager kept idle, with its connection
    const RunningRequest hanging(QStringLiteral("/hang"));
    ASSERT_TRUE(test::spinUntil([&] { return hostile.feeding(); }));
    QNetworkReply *held = replyUnderWay(QStringLiteral("/hang"));
    ASSERT_NE(held, nullptr);
    const QPointer<QNetworkAccessManager> heldManager(held->manager());

    NetworkPool::close();
    EXPECT_FALSE(heldManager.isNull()) << "the held manager was deleted, so its thread was waited for";
    EXPECT_TRUE(hostile.feeding());
    // Its request is dropped unanswered: nothing resumes after the close.
    hostile.stop();
    test::runPostedEvents();
    EXPECT_FALSE(hanging.done());
    // A pool used after a close starts afresh.
    ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
    server.onJson("GET", "/ok", 200, QJsonObject{{"ok", true}});
    EXPECT_EQ(send("GET", "/ok").status, 200);
}

TEST_F(HttpClientTest, ADeclaredLengthOverTheLimitFailsAtOnce)
{
    // Only the length tells: no body comes and the connection is held, and
    // with the clock standing still no time limit can end the request.
    FakeTimerSource::install();
    QList<QTcpSocket *> held;
    RestReply declared;
    declared.raw = [&held](QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(ReplyLimit::record + 1) + "\r\n\r\n");
        held.append(socket);
    };
    server.on("GET", "/declared", declared);

    const RunningRequest running{QStringLiteral("/declared")};
    ASSERT_TRUE(test::spinUntil([&] { return running.done(); }));
    EXPECT_THROW(running.result(), FormatError);
    EXPECT_EQ(held.size(), 1);
}

TEST_F(HttpClientTest, AReplyThatBreaksOffIsAFailureWhateverItsStatus)
{
    // A whole JSON body, but less than its length announced: the connection was lost.
    RestReply cut;
    cut.raw = [](QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n[]");
        socket->disconnectFromHost();
    };
    server.on("GET", "/cut", cut);
    EXPECT_THROW(send("GET", "/cut"), NetworkError);
}
