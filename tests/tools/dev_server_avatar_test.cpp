/*
 * Tests avatar upload and download against a live DevServer. SetUp starts the server, registers a
 * user over HTTP and puts the returned token in the shared session, which the uploads through
 * AuthService then rely on. Tests read the result back through /auth/me or by fetching the image,
 * and use rejected() to turn a failed upload into its status.
 */
#include "config/server_config.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/avatar_image_service.h"
#include "services/http_client.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_session.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

// The eight signature bytes of a PNG and 64 bytes of filler: no real picture, yet enough for the
// upload to be accepted.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(64, '\x01');

class DevServerAvatarTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.start(), 0);
        // The base URL is process-wide, so the old one is saved for TearDown to put back.
        previousBase = ServerConfig::baseUrl();
        ASSERT_TRUE(ServerConfig::setBaseUrl(server.baseUrl()));
        const HttpResponse r = test::await(
            HttpClient::send("POST", ApiClient::url("/auth/register"), ApiClient::headersFor(std::nullopt),
                             ApiClient::jsonBody(QJsonObject{{"username", "alice"}, {"password", "secret123"}})));
        token = ApiClient::parseJson(r.body).toObject().value("token").toString();
        ASSERT_FALSE(token.isEmpty());
        test::session().setToken(token);
    }
    void TearDown() override
    {
        test::session().setToken(std::nullopt);
        ServerConfig::setBaseUrl(previousBase);
    }

    QJsonObject me()
    {
        const HttpResponse r =
            test::await(HttpClient::send("GET", ApiClient::url("/auth/me"), ApiClient::headersFor(token)));
        return ApiClient::parseJson(r.body).toObject();
    }
    // The status of a failed upload.
    int rejected(const QByteArray &bytes)
    {
        try {
            test::await(service.uploadAvatar(bytes));
        } catch (const ApiFailure &e) {
            return e.status();
        }
        // No failure was thrown: 0 stands for an accepted upload.
        return 0;
    }

    DevServer server{DevServer::Options{.testMode = true}};
    AuthService service;
    QString previousBase;
    QString token;
};

}  // namespace

TEST_F(DevServerAvatarTest, AnUploadedImageBecomesTheUsersAvatarAndIsServed)
{
    const QString path = test::await(service.uploadAvatar(kPng));
    EXPECT_TRUE(path.startsWith("/avatars/")) << path.toStdString();
    EXPECT_EQ(me().value("avatar").toString(), path);

    AvatarImageService images;
    const auto url = AvatarImageService::urlFor(path);
    ASSERT_TRUE(url);
    EXPECT_EQ(test::await(images.fetch(*url)), kPng);

    // A second upload replaces the first, which is no longer served.
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(16, 'j');
    const QString second = test::await(service.uploadAvatar(jpeg));
    EXPECT_NE(second, path);
    EXPECT_EQ(me().value("avatar").toString(), second);
    EXPECT_FALSE(test::await(images.fetch(*url)));
    const HttpResponse served = test::await(HttpClient::send("GET", *AvatarImageService::urlFor(second), {}));
    EXPECT_EQ(served.header("Content-Type"), QByteArray("image/jpeg"));
}

TEST_F(DevServerAvatarTest, RejectsWhatIsNoSupportedImageOrTooLarge)
{
    // The length is given because the text holds zero bytes: 4 for RIFF, 4 zeros and 8 for the
    // rest make 16.
    const QByteArray webp = QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16);
    // 5 MiB on top of the 72 bytes of kPng: the signature is valid, so it is the size that earns a
    // 413, not the type a 415.
    const QByteArray tooLarge = kPng + QByteArray(5 * 1024 * 1024, '\0');
    const struct {
        QByteArray bytes;
        int status;
    } cases[] = {
        {QByteArray("GIF89a....."), 415},
        {QByteArray(), 415},
        {tooLarge, 413},
        {webp, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rejected(c.bytes), c.status) << c.bytes.left(8).toHex().constData();
}

TEST_F(DevServerAvatarTest, NeedsASignedInMultipartRequest)
{
    const QUrl url = ApiClient::url("/auth/avatar");
    // A valid token with a body that is not multipart gives 422; a proper upload without a token
    // gives 401.
    const HttpResponse plain = test::await(HttpClient::send("POST", url, ApiClient::headersFor(token), "{}"));
    EXPECT_EQ(plain.status, 422);
    test::session().setToken(std::nullopt);
    EXPECT_EQ(rejected(kPng), 401);
}
