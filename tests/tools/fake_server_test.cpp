/*
 * Sends real HTTP requests through a QNetworkAccessManager to a FakeServer and checks both what
 * the client receives and what the server recorded. The helper get() turns each request into a
 * blocking call, so a test scripts its replies first, then requests and asserts in sequence.
 */
#include "support/async_test.h"
#include "support/fake_server.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

struct Got {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

Got get(QNetworkAccessManager &nam, const QString &url)
{
    QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(url)));
    test::spinUntil([reply] { return reply->isFinished(); });
    // Without an HTTP response the status attribute is an invalid QVariant, and toInt() makes it
    // 0.
    Got g{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), reply->error()};
    reply->deleteLater();
    return g;
}

}  // namespace

TEST(FakeServer, ScriptedRepliesQueueAndRecord)
{
    FakeServer server;
    QNetworkAccessManager nam;
    server.onJson("GET", "/items/*", 200, QJsonObject{{"ok", true}});
    // The queued 503 goes ahead of the standing 200 and is used up by one request, so the second
    // GET gets the wildcard reply.
    server.enqueue("GET", "/items/a b", RestReply::json(503, "{}"));

    EXPECT_EQ(get(nam, server.baseUrl() + "/items/a%20b?q=1%2B1").status, 503);
    const Got second = get(nam, server.baseUrl() + "/items/a%20b");
    EXPECT_EQ(second.status, 200);
    EXPECT_EQ(second.body, QByteArray(R"({"ok":true})"));
    EXPECT_EQ(get(nam, server.baseUrl() + "/other").status, 404);

    // The unmatched /other request is recorded too, hence 3 here but 2 for the pattern below.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/items/a b"));
    EXPECT_EQ(server.requests()[0].queryValue("q"), QStringLiteral("1+1"));
    EXPECT_EQ(server.count("GET", "/items/*"), 2);
}

TEST(FakeServer, DroppedConnectionIsATransportFailure)
{
    FakeServer server;
    QNetworkAccessManager nam;
    RestReply drop;
    drop.drop = true;
    server.on("GET", "/x", drop);
    const Got g = get(nam, server.baseUrl() + "/x");
    EXPECT_EQ(g.status, 0);
    EXPECT_NE(g.error, QNetworkReply::NoError);
}
