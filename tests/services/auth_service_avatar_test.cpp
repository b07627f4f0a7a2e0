/*
 * Covers the way of an avatar in both directions: AuthService uploads bytes as a multipart form
 * and returns the address the server gives, and AvatarImageService resolves such an address and
 * fetches the image. Replies come from the fake server of the TestContext, and the form that
 * arrived is taken apart again with multipartField. The last test examines MultipartBody by
 * itself, without a request.
 */
#include "config/server_config.h"
#include "services/app_services.h"
#include "services/auth_service.h"
#include "services/avatar_image_service.h"
#include "services/multipart_body.h"
#include "utils/json/exceptions.h"

#include "support/async_test.h"
#include "support/qt_printers.h"
#include "support/test_context.h"
#include "support/test_session.h"

#include "multipart_form.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace {

class AuthServiceAvatarTest : public testing::Test {
protected:
    // The upload reads its token from the shared session, so TearDown has to remove it for the
    // tests that follow.
    void SetUp() override { test::session().setToken(QStringLiteral("tok")); }
    void TearDown() override { test::session().setToken(std::nullopt); }

    QString upload(const QByteArray &bytes) { return test::await(service.uploadAvatar(bytes)); }

    TestContext ctx;
    AuthService service;
};

}  // namespace

TEST_F(AuthServiceAvatarTest, SendsTheBytesUnchangedAsOneFilePart)
{
    ctx.server.onJson("POST", "/auth/avatar", 200, QJsonObject{{"avatar_url", "/avatars/a1"}});
    // Not an image at all, with bytes a text parser would trip over.
    QByteArray bytes("GIF89a\r\n--\r\n\0\xFF", 14);
    // The length of 14 above is spelled out so that the NUL and the byte behind it are kept; with
    // the filler the upload has 1014 bytes.
    bytes += QByteArray(1000, 'x');

    EXPECT_EQ(upload(bytes), QStringLiteral("/avatars/a1"));

    ASSERT_EQ(ctx.server.count("POST", "/auth/avatar"), 1);
    const RestRequest r = ctx.server.requestsTo("POST", "/auth/avatar").first();
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer tok"));
    const QByteArray type = r.header("Content-Type");
    EXPECT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.constData();
    // The boundary is taken from the received header, so this also shows that header and body
    // agree on it.
    const auto file = multipartField(type, r.body, QStringLiteral("file"));
    ASSERT_TRUE(file);
    // File name and type are fixed and not derived from the content, which here is no PNG.
    EXPECT_EQ(file->fileName, QStringLiteral("avatar.png"));
    EXPECT_EQ(file->contentType, QByteArray("application/octet-stream"));
    EXPECT_EQ(file->content, bytes);
}

TEST_F(AuthServiceAvatarTest, FailuresCarryTheServersTextOrTheirKind)
{
    // The message is the trimmed detail, then "error" if the detail is blank, then a fixed text.
    // The body is parsed before the status is judged, so a 502 with plain text is a format error
    // and not an API failure. A 200 without a textual avatar_url falls under "other".
    const struct {
        RestReply reply;
        const char *kind;  // "api", "format", "network", "other"
        const char *message;  // for "api"
    } cases[] = {
        {RestReply::json(413, R"({"detail":"  图片太大  "})"), "api", "图片太大"},
        {RestReply::json(400, R"({"detail":" ","error":"格式不支持"})"), "api", "格式不支持"},
        {RestReply::json(500, R"({})"), "api", "上传失败"},
        {RestReply::json(200, R"({"ok":true})"), "other", ""},
        {RestReply::json(200, R"({"avatar_url":7})"), "other", ""},
        {RestReply::json(200, R"(["avatar_url"])"), "other", ""},
        {RestReply::json(200, "<html>"), "format", ""},
        {RestReply::json(502, "bad gateway"), "format", ""},
        {RestReply{.drop = true}, "network", ""},
    };
    for (const auto &c : cases) {
        ctx.server.on("POST", "/auth/avatar", c.reply);
        const std::string kind = c.kind;
        // The handler that is reached tells the kind. QuillMossError stands last because, as a
        // base class, it would take the more specific errors before their own handlers.
        try {
            upload("x");
            ADD_FAILURE() << "no failure for " << c.reply.body.constData();
        } catch (const ApiFailure &e) {
            EXPECT_EQ(kind, "api") << c.reply.body.constData();
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.status(), c.reply.status);
        } catch (const FormatError &) {
            EXPECT_EQ(kind, "format") << c.reply.body.constData();
        } catch (const NetworkError &) {
            EXPECT_EQ(kind, "network");
        } catch (const QuillMossError &) {
            EXPECT_EQ(kind, "other") << c.reply.body.constData();
        }
    }
}

TEST_F(AuthServiceAvatarTest, AvatarUrlStaysOnTheServersOrigin)
{
    // The path is joined directly to the base, so one without a leading slash could change the
    // host or port: "@" turns what precedes it into user info, and a dot lengthens the host name.
    // Such paths, and an empty one, give no address.
    const QString base = ServerConfig::baseUrl();
    EXPECT_EQ(AvatarImageService::urlFor(QStringLiteral("/avatars/a1.png")), QUrl(base + "/avatars/a1.png"));
    for (const char *path : {"", "@evil.example/a.png", ".evil.example/a.png", ":1/a.png"})
        EXPECT_FALSE(AvatarImageService::urlFor(QString::fromUtf8(path))) << path;
}

TEST_F(AuthServiceAvatarTest, FetchImageGivesTheBytesOfA200Only)
{
    ctx.server.on("GET", "/avatars/a1", RestReply{.status = 200, .body = "PNGDATA", .contentType = "image/png"});
    // Dereferenced unchecked, as a path with a leading slash gives a value.
    const QUrl url = *AvatarImageService::urlFor(QStringLiteral("/avatars/a1"));
    EXPECT_EQ(test::await(ctx.services().avatarImages().fetch(url)), QByteArray("PNGDATA"));
    ctx.server.onJson("GET", "/avatars/a1", 404, QJsonObject{});
    // A rejected image is an absent value and not an exception, so callers have to test the
    // result.
    EXPECT_FALSE(test::await(ctx.services().avatarImages().fetch(url)));
    // Images load without the account's token.
    EXPECT_TRUE(ctx.server.requestsTo("GET", "/avatars/a1").first().header("Authorization").isEmpty());
}

TEST(MultipartBody, NamesCannotBreakThePartHeaderAndBoundariesDiffer)
{
    MultipartBody a;
    // Quotes, line breaks, the backslash and the non-ASCII letters vanish from the names, so the
    // file name shrinks to "aX-Evil: 1.png". The content type loses its line break and stays on
    // one header line as "image/pngX: y".
    a.addFile(QStringLiteral("fi\"le"), QStringLiteral("a\"\r\nX-Evil: 1\\头像.png"), "image/png\r\nX: y", "DATA");
    const QByteArray body = a.body();
    EXPECT_TRUE(body.contains("name=\"file\"; filename=\"aX-Evil: 1.png\""));
    EXPECT_FALSE(body.contains("\r\nX-Evil"));
    EXPECT_TRUE(body.contains("Content-Type: image/pngX: y\r\n"));
    // The opening line, the closing line with its extra dashes and the content type must all carry
    // the same boundary, or a receiver could not find the parts.
    EXPECT_TRUE(body.startsWith("--" + a.boundary() + "\r\n"));
    EXPECT_TRUE(body.endsWith("\r\n--" + a.boundary() + "--\r\n"));
    EXPECT_EQ(a.contentType(), "multipart/form-data; boundary=" + a.boundary());
    // Two fresh bodies must not share a boundary.
    EXPECT_NE(MultipartBody().boundary(), MultipartBody().boundary());
}
