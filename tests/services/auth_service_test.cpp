/*
 * Checks the device list read and the avatar address builder and fetcher against an HTTP server
 * that runs inside the test. Each test first creates a TestContext, then registers replies on its
 * server or changes the base address, and only then makes the call, because the requests go to
 * whatever base address is set at that moment. The calls are coroutines, which test::await runs to
 * their result. Session, base address and unauthorized callback are shared state that a test sets
 * up for itself.
 */
#include "config/server_config.h"
#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/auth_service.h"
#include "services/avatar_image_service.h"
#include "services/preferences.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include <gtest/gtest.h>

namespace {

std::optional<QJsonArray> listDevices()
{
    // The token goes into the shared session, not into the service, and comes back out as the
    // "Bearer tok" header checked below.
    test::session().setToken(QStringLiteral("tok"));
    AuthService service;
    return test::await(service.listDevices());
}

}  // namespace

TEST(AuthServiceDevices, ListOnlyFromAListReplyOf200)
{
    TestContext ctx;
    const QJsonArray list{QJsonObject{{"id", "d1"}}};
    const struct {
        int status;
        QJsonValue body;
        std::optional<QJsonArray> result;
    } cases[] = {
        {200, list, list},
        {200, QJsonArray(), QJsonArray()},
        {200, QJsonObject{{"items", list}}, std::nullopt},
        {201, list, std::nullopt},
        {401, QJsonObject{{"detail", "expired"}}, std::nullopt},
    };
    int unauthorized = 0;
    ApiClient::onUnauthorized = [&] { ++unauthorized; };
    for (const auto &c : cases) {
        // Without this, first() below would return the request of the first case again in every
        // later one.
        ctx.server.clearRequests();
        ctx.server.onJson("GET", "/auth/devices", c.status, c.body);
        EXPECT_EQ(listDevices(), c.result) << c.status;
        const RestRequest request = ctx.server.requestsTo("GET", "/auth/devices").first();
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));
        EXPECT_EQ(request.query.queryItems().size(), 1);
        EXPECT_TRUE(request.hasQueryKey("_t"));
    }
    // The list read never signs the user out.
    EXPECT_EQ(unauthorized, 0);
    // The callback holds a reference to the local counter, so it has to go before the test
    // returns.
    ApiClient::onUnauthorized = nullptr;

    // A 200 whose body cannot be parsed throws, unlike parsed JSON of the wrong shape, which gives
    // nullopt.
    ctx.server.on("GET", "/auth/devices", RestReply::json(200, "not json"));
    EXPECT_THROW(listDevices(), FormatError);
}

TEST(AvatarImage, AddressStaysOnTheServer)
{
    TestContext ctx;
    const QString base = ctx.server.baseUrl();
    const struct {
        QString avatar;
        std::optional<QString> url;
    } cases[] = {
        {"/uploads/a.png", base + "/uploads/a.png"},
        {"/static/avatars/u1.jpg?v=2", base + "/static/avatars/u1.jpg?v=2"},
        {"", std::nullopt},
        {"@evil.example/a.png", std::nullopt},
        {".evil.example/a.png", std::nullopt},
        {":81/a.png", std::nullopt},
        // The server's own host and port as user info in front of them.
        {"@" + QUrl(base).authority() + "/x", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<QUrl> url = AvatarImageService::urlFor(c.avatar);
        EXPECT_EQ(url ? std::optional<QString>(url->toString()) : std::nullopt, c.url) << c.avatar.toStdString();
    }
}

TEST(AvatarImage, AddressStaysOnAServerWithoutAPort)
{
    TestContext ctx;
    ASSERT_TRUE(ServerConfig::setBaseUrl(ServerConfig::defaultBaseUrl));
    const QUrl base(ServerConfig::defaultBaseUrl);
    // The case needs a base without a port (QUrl gives -1): only then does ".evil.example"
    // lengthen the host name instead of landing in the port.
    ASSERT_EQ(base.port(), -1);
    // Another host that the appended path turns into, on the same (default) port.
    EXPECT_EQ(AvatarImageService::urlFor(".evil.example/a.png"), std::nullopt);
    EXPECT_EQ(AvatarImageService::urlFor("/uploads/a.png"), QUrl(ServerConfig::defaultBaseUrl + "/uploads/a.png"));
    ASSERT_TRUE(ServerConfig::setBaseUrl(ctx.server.baseUrl()));
}

TEST(AvatarImage, FetchGivesTheBytesOfA200Only)
{
    TestContext ctx;
    RestReply png = RestReply::json(200, "PNGDATA");
    png.contentType = "image/png";
    ctx.server.on("GET", "/uploads/a.png", png);
    EXPECT_EQ(test::await(ctx.services().avatarImages().fetch("/uploads/a.png")), QByteArray("PNGDATA"));
    EXPECT_EQ(test::await(ctx.services().avatarImages().fetch("/uploads/missing.png")), std::nullopt);
    EXPECT_EQ(test::await(ctx.services().avatarImages().fetch("@evil.example/a.png")), std::nullopt);
    // Three fetches but two requests: the "@" address is refused before anything is sent.
    EXPECT_EQ(ctx.server.requests().size(), 2);
}
