/*
 * Tests the whole life of a sign-in against a fake server: password, text message and stored
 * sign-ins, device registration, token refresh, profile changes and the ways out. The token and
 * the remembered password belong in the secret store, the user, the device id and the remembered
 * name in the preferences, and many checks look at both places as well as at the provider.
 * Restoring has a time bound and leaves the device registration to finish later, so several tests
 * hold replies or move fake time to make answers arrive after the session has changed.
 */
#include "platform/app_timer.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "services/preferences.h"
#include "services/transaction_service.h"
#include "utils/device_identity.h"
#include "utils/signal_or_destroyed.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/held_reply.h"
#include "support/log_capture.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {

QJsonObject user(const QString &id = QStringLiteral("7"))
{
    // The username is alice whatever the id, so tests that sign in a second user tell the two
    // apart by id or token.
    return QJsonObject{{"id", id}, {"username", "alice"}};
}

class AuthProviderTest : public testing::Test {
protected:
    // Held replies are released by the test, never by a request's own time-out.
    void SetUp() override { AuthProvider::restoreTimeoutMs = kHeldLong; }
    // A restore still under way uses the provider and ctx, so it is awaited before they are
    // destroyed. The static bound goes back afterwards, or later tests would run with the long
    // one.
    void TearDown() override
    {
        if (_restore)
            test::await(std::move(*_restore));
        AuthProvider::restoreTimeoutMs = _restoreTimeoutMs;
    }
    // Ten minutes, 600000 ms, far longer than a test takes in real time.
    static constexpr int kHeldLong = 10 * 60 * 1000;
    // Set when the fixture is constructed, before SetUp changes the static, so it holds the value
    // TearDown must put back.
    const int _restoreTimeoutMs = AuthProvider::restoreTimeoutMs;

    AuthProvider &auth()
    {
        // Built on first use, so a test can first store keys, change the device or install fake
        // timers.
        if (!_auth)
            _auth = std::make_unique<AuthProvider>(*ctx.preferences);
        return *_auth;
    }
    // The restore of a stored sign-in, which ends while the server holds the
    // device registration (the test releases it).
    void restoreWhileTheServerHolds(HeldReply &registration)
    {
        storeSignIn();
        ctx.server.onJson("GET", "/auth/me", 200, user());
        ctx.server.on("POST", "/auth/devices/register", registration.reply());
        // Kept in the fixture because the coroutine may outlast this helper; TearDown awaits it.
        _restore.emplace(auth().loadToken());
        ASSERT_TRUE(test::spinUntil([&] { return registration.waiting() == 1; }));
        // Lets a restore that is ready to finish do so. If it still waited for the held
        // registration, isInitialized would be false below.
        test::runPostedEvents();
        EXPECT_TRUE(auth().isInitialized()) << "the restore waits for the device registration";
        EXPECT_TRUE(auth().isSignedIn());
    }
    // A stored sign-in, as a previous run left it.
    void storeSignIn(const QString &token = QStringLiteral("stored-token"))
    {
        // The token goes to the secret store, the user and the device id to the preferences, which
        // is where loadToken looks for them.
        ctx.secrets->put(AuthProvider::tokenKey, token);
        ctx.preferences->setString(AuthProvider::userKey, QString::fromUtf8(QJsonDocument(user()).toJson()));
        ctx.preferences->setString(AuthProvider::deviceIdKey, QStringLiteral("dev-1"));
    }

    TestContext ctx;
    std::unique_ptr<AuthProvider> _auth;
    // Declared last and so destroyed first, before the provider and the context it runs on.
    std::optional<QCoro::Task<void>> _restore;
};

}  // namespace

TEST_F(AuthProviderTest, UnknownUserIsRegisteredWithTheSameCredentials)
{
    ctx.device->machine = QStringLiteral("m-1");
    // A 401 does not say whether the name or the password was wrong. The provider therefore tries
    // to register with the same credentials, and success there means that the user is new.
    ctx.server.onJson("POST", "/auth/login", 401, QJsonObject{{"detail", "unknown"}});
    ctx.server.onJson("POST", "/auth/register", 201,
                      QJsonObject{{"token", "t-new"}, {"user", user()}, {"device", QJsonObject{{"id", 42}}}});

    test::await(auth().login(QStringLiteral("alice"), QStringLiteral("pw123456")));

    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_TRUE(auth().isNewUser());
    EXPECT_EQ(auth().token(), QStringLiteral("t-new"));
    EXPECT_EQ(auth().userId(), QStringLiteral("7"));
    // The server sent the number 42; ids are held as text.
    EXPECT_EQ(auth().deviceId(), QStringLiteral("42"));
    EXPECT_FALSE(auth().error());
    ASSERT_EQ(ctx.server.count("POST", "/auth/register"), 1);
    const RestRequest reg = ctx.server.requestsTo("POST", "/auth/register").first();
    EXPECT_EQ(FakeServer::jsonBody(reg), (QJsonObject{{"username", "alice"}, {"password", "pw123456"}}));
    // The machine id with the device type in front: m-1 becomes windows_m-1.
    EXPECT_EQ(reg.header("X-Device-Id"), QByteArray("windows_m-1"));
    EXPECT_EQ(reg.header("X-Device-Type"), QByteArray("windows"));
    // Before the restore has read the device information, the host name stands in.
    EXPECT_EQ(reg.header("X-Device-Name"), QByteArray("test-pc"));
    // Neither attempt has a token yet, so no Authorization header may go out.
    EXPECT_TRUE(reg.header("Authorization").isEmpty());

    // The token is a secret: it lives in the secret store, never in the preference file.
    EXPECT_EQ(ctx.secrets->stored(AuthProvider::tokenKey), QStringLiteral("t-new"));
    EXPECT_EQ(ctx.preferences->getString(AuthProvider::deviceIdKey), QStringLiteral("42"));
    // Searches the file's text, so a leak under any key would be found.
    EXPECT_FALSE(ctx.preferenceFileText().contains("t-new"));
    EXPECT_FALSE(ctx.preferenceFileText().contains("pw123456"));
}

TEST_F(AuthProviderTest, SignInFailureTexts)
{
    // The register reply counts only where the login reply is a 401. With 401 and then 400 or 409
    // for an existing name, the account is there and the password was wrong, so the user reads
    // that text and not the server's. A login 403 stops at once and shows the server's message.
    // Replies that are no object, or whose token is no text, give the text for bad data, while an
    // object without a token gives the text for a failed sign-in or registration.
    const struct {
        const char *name;
        RestReply login;
        RestReply reg;
        const char *error;
    } cases[] = {
        {"wrong password", RestReply::json(401, "{}"), RestReply::json(400, R"({"detail":"用户名已存在"})"),
         "用户名或密码错误"},
        {"exists (en)", RestReply::json(401, "{}"), RestReply::json(409, R"({"detail":"user already exists"})"),
         "用户名或密码错误"},
        {"422 no detail", RestReply::json(401, "{}"), RestReply::json(422, R"({"x":1})"), "输入内容有误，请检查后重试"},
        {"register not json", RestReply::json(401, "{}"), RestReply::json(500, "<html>"),
         "服务器返回数据异常，请稍后重试"},
        {"register without token", RestReply::json(401, "{}"), RestReply::json(200, R"({"user":{}})"), "注册失败"},
        {"login 403 detail", RestReply::json(403, R"({"message":"账号已冻结"})"), RestReply::json(200, "{}"),
         "账号已冻结"},
        {"login without token", RestReply::json(200, R"({"ok":true})"), RestReply::json(200, "{}"), "登录失败"},
        {"login not object", RestReply::json(200, "[1]"), RestReply::json(200, "{}"), "服务器返回数据异常，请稍后重试"},
        {"token not text", RestReply::json(200, R"({"token":5})"), RestReply::json(200, "{}"),
         "服务器返回数据异常，请稍后重试"},
    };
    for (const auto &c : cases) {
        // Both routes are set anew in each round, while the provider stays the same, so each error
        // has to replace the one before it.
        ctx.server.on("POST", "/auth/login", c.login);
        ctx.server.on("POST", "/auth/register", c.reg);
        test::await(auth().login(QStringLiteral("alice"), QStringLiteral("bad")));
        EXPECT_EQ(auth().error(), QString::fromUtf8(c.error)) << c.name;
        EXPECT_FALSE(auth().token()) << c.name;
        EXPECT_FALSE(ctx.secrets->stored(AuthProvider::tokenKey)) << c.name;
    }
}

TEST_F(AuthProviderTest, SignInGivesUpAfterTheTimeLimit)
{
    // The limit of 150 ms passes long before the reply, which is delayed by 1500 ms and would have
    // carried a valid token.
    AuthProvider::signInTimeoutMs = 150;
    RestReply slow = RestReply::json(200, R"({"token":"late"})");
    slow.delayMs = 1500;
    ctx.server.on("POST", "/auth/login", slow);
    test::await(auth().login(QStringLiteral("alice"), QStringLiteral("pw")));
    // The limit is static, so the short value would otherwise carry over into later tests.
    AuthProvider::signInTimeoutMs = 10000;
    EXPECT_EQ(auth().error(), QStringLiteral("请求超时，请检查网络后重试"));
    EXPECT_FALSE(auth().token());
}

TEST_F(AuthProviderTest, TheDeviceNameHeaderIsHeaderSafe)
{
    // Characters with a plain ASCII counterpart are replaced and the rest are dropped. In the
    // second case the curly apostrophe and the full-width brackets become ' and ( ). In the third
    // the two curly quotes become "" and the three characters 工作机 vanish. In the first nothing of
    // the name remains, so the header starts at the dash.
    const struct {
        const char *computer;  // UTF-8
        const char *header;
    } cases[] = {
        {"张三的电脑", "- Windows 10.0.19045"},
        {"Alice\u2019s \uFF08PC\uFF09", "Alice's (PC) - Windows 10.0.19045"},
        {"\u201C\u5DE5\u4F5C\u201D\u673A", "\"\" - Windows 10.0.19045"},
    };
    ctx.server.onJson("POST", "/auth/login", 200, QJsonObject{{"token", "t"}, {"user", user()}});
    for (const auto &c : cases) {
        ctx.device->name = QString::fromUtf8(c.computer);
        // The device name is read here and kept, so this call has to follow the change to
        // ctx.device for the header to show it.
        initDeviceInfo();
        EXPECT_EQ(getDeviceNameHeader(), QString::fromUtf8(c.header)) << c.computer;
        // Without this the count below would grow with each case and no longer be 1.
        ctx.server.clearRequests();
        test::await(auth().login(QStringLiteral("alice"), QStringLiteral("pw")));
        ASSERT_EQ(ctx.server.count("POST", "/auth/login"), 1);
        EXPECT_EQ(ctx.server.requestsTo("POST", "/auth/login").first().header("X-Device-Name"), QByteArray(c.header))
            << c.computer;
    }
}

TEST_F(AuthProviderTest, ReplyWithoutUserIsTheUserAndSecondPressIsIgnored)
{
    // There is no "user" object, so the reply as a whole is taken as the user. That is why "token"
    // can be read from the user further down.
    RestReply reply = RestReply::json(200, R"({"token":"t","id":"9","username":"bob"})");
    reply.delayMs = 100;
    ctx.server.on("POST", "/auth/login", reply);
    // Not awaited yet: the call runs up to its open request, and the delay of 100 ms keeps it
    // there while the second press comes.
    auto first = auth().login(QStringLiteral("bob"), QStringLiteral("pw"));
    EXPECT_TRUE(auth().isSigningIn());
    // Returns without a request of its own, since a sign-in is already under way; the count of 1
    // below shows it.
    test::await(auth().login(QStringLiteral("bob"), QStringLiteral("pw")));
    test::await(std::move(first));
    EXPECT_EQ(ctx.server.count("POST", "/auth/login"), 1);
    EXPECT_EQ(auth().userId(), QStringLiteral("9"));
    EXPECT_EQ(auth().user()->value("token").toString(), QStringLiteral("t"));
    EXPECT_FALSE(auth().isNewUser());
}

TEST_F(AuthProviderTest, SmsCodeAndSmsSignIn)
{
    // Queued replies are used up in order, one for each call: a code, an empty object and a
    // refusal.
    ctx.server.enqueueJson("POST", "/auth/sms/send", 200, QJsonObject{{"code", "123456"}});
    ctx.server.enqueueJson("POST", "/auth/sms/send", 200, QJsonObject{});
    ctx.server.enqueueJson("POST", "/auth/sms/send", 429, QJsonObject{{"detail", "发送太频繁"}});
    EXPECT_EQ(test::await(auth().sendSmsCode(QStringLiteral("13800000000"))), QStringLiteral("123456"));
    // No code in a good reply gives nullopt as a refusal does, so error() is what tells the two
    // apart.
    EXPECT_EQ(test::await(auth().sendSmsCode(QStringLiteral("13800000000"))), std::nullopt);
    EXPECT_FALSE(auth().error());
    EXPECT_EQ(test::await(auth().sendSmsCode(QStringLiteral("13800000000"), QStringLiteral("bind"))), std::nullopt);
    EXPECT_EQ(auth().error(), QStringLiteral("发送太频繁"));
    const auto sent = ctx.server.requestsTo("POST", "/auth/sms/send");
    EXPECT_EQ(FakeServer::jsonBody(sent.last()), (QJsonObject{{"phone", "13800000000"}, {"purpose", "bind"}}));
    // Asking for a code is not a sign-in and sends no device headers.
    EXPECT_TRUE(sent.last().header("X-Device-Id").isEmpty());

    ctx.server.enqueueJson("POST", "/auth/sms/login", 400, QJsonObject{{"detail", "验证码错误"}});
    test::await(auth().loginByPhone(QStringLiteral("13800000000"), QStringLiteral("000000")));
    EXPECT_EQ(auth().error(), QStringLiteral("验证码错误"));

    // Here the server says itself whether the user is new. The password path has to work that out
    // from the registration.
    ctx.server.enqueueJson("POST", "/auth/sms/login", 200,
                           QJsonObject{{"token", "t-sms"}, {"user", user()}, {"is_new_user", true}});
    test::await(auth().loginByPhone(QStringLiteral("13800000000"), QStringLiteral("123456")));
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_TRUE(auth().isNewUser());
    // The error of the refused attempt just before must be gone after a success.
    EXPECT_FALSE(auth().error());
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/auth/sms/login").last()),
              (QJsonObject{{"phone", "13800000000"}, {"code", "123456"}}));
}

TEST_F(AuthProviderTest, RestoreRefreshesTheUserThenRegistersTheDevice)
{
    storeSignIn();
    // A key left from an earlier run, which the restore is expected to remove.
    ctx.preferences->setString(QStringLiteral("offline_verifier_hash"), QStringLiteral("x"));
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "7"}, {"username", "alice2"}});
    // The null is_active is not a false: an inactive device signs the user out, a missing answer
    // does not.
    ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "dev-2"}, {"is_active", QJsonValue()}});

    test::await(auth().loadToken());

    EXPECT_TRUE(auth().isInitialized());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().user()->value("username").toString(), QStringLiteral("alice2"));
    EXPECT_FALSE(ctx.preferences->contains(QStringLiteral("offline_verifier_hash")));
    // The registration follows the user reload without holding up the restore.
    ASSERT_TRUE(test::spinUntil([&] { return auth().deviceId() == QStringLiteral("dev-2"); }));
    // Exactly two requests in a fixed order: the user is confirmed with the stored token before
    // the device is registered.
    ASSERT_EQ(ctx.server.requests().size(), 2);
    EXPECT_EQ(ctx.server.requests()[0].path, QStringLiteral("/auth/me"));
    EXPECT_EQ(ctx.server.requests()[0].header("Authorization"), QByteArray("Bearer stored-token"));
    const RestRequest reg = ctx.server.requests()[1];
    EXPECT_EQ(reg.path, QStringLiteral("/auth/devices/register"));
    const QJsonObject body = FakeServer::jsonBody(reg);
    // This is an id the app made for itself. It is kept under its own key, apart from the id the
    // server assigns, which is dev-2 here.
    EXPECT_TRUE(body.value("device_id").toString().startsWith("native_"));
    EXPECT_EQ(body.value("device_type").toString(), QStringLiteral("windows"));
    EXPECT_EQ(body.value("device_name").toString(), QStringLiteral("TEST-PC - Windows 10.0.19045"));
    // The generated id is kept and reused.
    EXPECT_EQ(ctx.preferences->getString(QStringLiteral("stable_device_id")), body.value("device_id").toString());
}

namespace {

// A secret store whose reads answer only when the test moves fake time on by `delayMs`.
class SlowSecretStore : public SecretStore {
public:
    explicit SlowSecretStore(int delayMs) : _delayMs(delayMs) {}

    FakeSecretStore &inner() { return _inner; }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // AppTimer takes its time from the installed timer source, so the wait ends when the test
        // advances fake time and costs no real time.
        auto timer = std::make_unique<AppTimer>();
        timer->setSingleShot(true);
        timer->start(_delayMs);
        co_await SignalOrDestroyed(timer.get(), &AppTimer::timeout);
        co_return co_await _inner.read(key);
    }
    // Writes and removals are passed on without delay; reads alone are slowed.
    QCoro::Task<bool> write(QString key, QString value) override { return _inner.write(key, value); }
    QCoro::Task<bool> remove(QString key) override { return _inner.remove(key); }
    bool isAvailable() const override { return true; }

private:
    // Reached through inner(), so a test can put in and look at secrets without waiting for the
    // delay.
    FakeSecretStore _inner;
    int _delayMs;
};

}  // namespace

TEST_F(AuthProviderTest, AStalledUserReloadHoldsTheRestoreNoLongerThanItsBound)
{
    // Installed before the restore starts, so that the timers it sets run on fake time.
    FakeTimerSource &timers = FakeTimerSource::install();
    storeSignIn();
    HeldReply me;
    ctx.server.on("GET", "/auth/me", me.reply());
    ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "dev-1"}});

    auto restore = auth().loadToken();
    ASSERT_TRUE(test::spinUntil([&] { return me.waiting() == 1; }));
    // One millisecond short of the bound, 599999 of 600000, the restore must still be waiting; the
    // single step further down then ends it.
    timers.advance(AuthProvider::restoreTimeoutMs - 1);
    // Gives a restore that ended too early the chance to show itself before the checks.
    test::runPostedEvents();
    EXPECT_FALSE(auth().isInitialized());
    // The registration comes after the user reload, so it must not have been sent while the reload
    // is stalled.
    EXPECT_EQ(ctx.server.count("POST", "/auth/devices/register"), 0);
    timers.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return auth().isInitialized(); }));
    test::await(std::move(restore));

    // The stored sign-in stands.
    EXPECT_TRUE(auth().isInitialized());
    EXPECT_TRUE(auth().isSignedIn());
    // Still the stored name, as the reload brought no answer to replace it.
    EXPECT_EQ(auth().user()->value("username").toString(), QStringLiteral("alice"));

    // The reload's own limit is the same bound: it ended in its time-out, and
    // the restore went on from the stored sign-in to register the device.
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_TRUE(ctx.secrets->stored(AuthProvider::tokenKey));
    EXPECT_EQ(ctx.server.count("POST", "/auth/devices/register"), 1);
}

TEST_F(AuthProviderTest, AStoredSignInReadAfterTheBoundWaitsForTheNextStart)
{
    FakeTimerSource &timers = FakeTimerSource::install();
    // Twice the bound, 1200000 ms: the first advance below ends the restore, the second lets the
    // read answer.
    auto slow = std::make_unique<SlowSecretStore>(2 * AuthProvider::restoreTimeoutMs);
    // The store's ownership moves to Platform in the next line, so the test keeps a reference for
    // its checks.
    SlowSecretStore &secrets = *slow;
    Platform::setSecretStore(std::move(slow));  // in place of ctx.secrets, which goes
    ctx.secrets = nullptr;
    secrets.inner().put(AuthProvider::tokenKey, QStringLiteral("stored-token"));
    ctx.preferences->setString(AuthProvider::userKey, QString::fromUtf8(QJsonDocument(user()).toJson()));
    ctx.server.onJson("GET", "/auth/me", 200, user());

    // Starts before the restore, as the log line waited for below is the one sign that the late
    // read has been dealt with.
    LogCapture log;
    auto restore = auth().loadToken();
    timers.advance(AuthProvider::restoreTimeoutMs);
    ASSERT_TRUE(test::spinUntil([&] { return auth().isInitialized(); }));
    test::await(std::move(restore));
    EXPECT_FALSE(auth().isSignedIn());

    // The start has gone on to the sign-in page: the late token changes nothing now.
    timers.advance(AuthProvider::restoreTimeoutMs);
    ASSERT_TRUE(test::spinUntil([&] {
        return log.lines().contains(QStringLiteral("loadToken: the stored sign-in came too late for this start"));
    }));
    ASSERT_TRUE(test::settle());
    EXPECT_FALSE(auth().token());
    // The late token is not even tried against the server.
    EXPECT_TRUE(ctx.server.requests().isEmpty());
    // It stays in the secret store, so the next start can read it again.
    EXPECT_TRUE(secrets.inner().stored(AuthProvider::tokenKey));
}

TEST_F(AuthProviderTest, TheDeviceRegistrationHoldsNothingUpAndAnInactiveAnswerStillSignsOut)
{
    HeldReply registration;
    restoreWhileTheServerHolds(registration);

    // The restore has already ended and the user is signed in, yet a false is_active must still
    // sign them out.
    registration.release(200, QJsonObject{{"id", "dev-9"}, {"is_active", false}});
    ASSERT_TRUE(test::spinUntil([&] { return !auth().isSignedIn(); }));
    // The id from the reply is kept even though the same reply ends the session.
    EXPECT_EQ(auth().deviceId(), QStringLiteral("dev-9"));
    EXPECT_EQ(ctx.preferences->getString(AuthProvider::deviceIdKey), QStringLiteral("dev-9"));
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::tokenKey));
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
}

TEST_F(AuthProviderTest, ALateRegistrationAnswerLeavesALaterSignInAlone)
{
    HeldReply registration;
    restoreWhileTheServerHolds(registration);

    // The registration is still open for the old session when its user leaves and another signs
    // in.
    test::await(auth().logout());
    ctx.server.enqueueJson("POST", "/auth/login", 200, QJsonObject{{"token", "t-bob"}, {"user", user("9")}});
    test::await(auth().login(QStringLiteral("bob"), QStringLiteral("pw123456")));
    ASSERT_TRUE(auth().isSignedIn());

    registration.release(200, QJsonObject{{"id", "dev-old"}, {"is_active", false}});
    // Nothing is expected to change, so there is no condition to spin for; settling lets the late
    // answer be handled before the checks.
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(auth().userId(), QStringLiteral("9"));
    EXPECT_EQ(ctx.secrets->stored(AuthProvider::tokenKey), QStringLiteral("t-bob"));
    // Neither part of the late answer may take effect: not the sign-out and not the old device id.
    EXPECT_NE(ctx.preferences->getString(AuthProvider::deviceIdKey), QStringLiteral("dev-old"));
}

TEST_F(AuthProviderTest, RestoreMeets401FromMe)
{
    storeSignIn();
    // A 401 means the token itself was refused, so the stored sign-in is dropped. Compare the
    // stalled reload, after which it stands.
    ctx.server.onJson("GET", "/auth/me", 401, QJsonObject{});
    test::await(auth().loadToken());
    EXPECT_TRUE(auth().isInitialized());
    EXPECT_FALSE(auth().token());
    EXPECT_FALSE(auth().user());
    EXPECT_EQ(ctx.server.count("POST", "/auth/devices/register"), 0);
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::tokenKey));
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
    // The device id belongs to the machine and not to the session, so it outlives the token and
    // the user.
    EXPECT_TRUE(ctx.preferences->contains(AuthProvider::deviceIdKey));
}

TEST_F(AuthProviderTest, RestoreTokenWithoutStoredUserAndWithoutAnyToken)
{
    // With no stored user, the user can come only from the "/auth/me" reply.
    ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("tok"));
    ctx.server.onJson("GET", "/auth/me", 200, user());
    // A failed registration must not undo the restored sign-in.
    ctx.server.onJson("POST", "/auth/devices/register", 500, QJsonObject{});
    test::await(auth().loadToken());
    EXPECT_TRUE(auth().isSignedIn());

    TestContext empty;
    AuthProvider fresh(*empty.preferences);
    // With nothing stored there is nothing to ask the server, but the restore still has to report
    // itself finished.
    test::await(fresh.loadToken());
    EXPECT_TRUE(fresh.isInitialized());
    EXPECT_FALSE(fresh.isSignedIn());
    EXPECT_TRUE(empty.server.requests().isEmpty());
}

TEST_F(AuthProviderTest, RefreshReplacesTheTokenOnlyOnSuccess)
{
    auto signedIn = ctx.signedIn();
    // Three answers in order: a new token, a refusal and an empty token. The last two must leave
    // t2 in place, even though the third has status 200.
    ctx.server.enqueueJson("POST", "/auth/refresh", 200, QJsonObject{{"token", "t2"}});
    ctx.server.enqueueJson("POST", "/auth/refresh", 401, QJsonObject{});
    ctx.server.enqueueJson("POST", "/auth/refresh", 200, QJsonObject{{"token", ""}});
    test::await(signedIn->refreshToken());
    EXPECT_EQ(signedIn->token(), QStringLiteral("t2"));
    EXPECT_EQ(ctx.secrets->stored(AuthProvider::tokenKey), QStringLiteral("t2"));
    test::await(signedIn->refreshToken());
    test::await(signedIn->refreshToken());
    EXPECT_EQ(signedIn->token(), QStringLiteral("t2"));
    // The first refresh is sent with the token it is about to replace.
    EXPECT_EQ(ctx.server.requestsTo("POST", "/auth/refresh").first().header("Authorization"), QByteArray("Bearer tok"));
}

TEST_F(AuthProviderTest, UnauthorizedHookDropsStoredKeysButKeepsTheSession)
{
    auto signedIn = ctx.signedIn();
    ctx.preferences->setString(AuthProvider::deviceIdKey, QStringLiteral("d"));
    // The provider sets this static function when it is made, which is how a refused request
    // elsewhere reaches it.
    ASSERT_TRUE(ApiClient::onUnauthorized);
    ApiClient::onUnauthorized();
    // The secret store is cleared by a coroutine, so the removal may need some turns of the event
    // loop.
    test::spinUntil([&] { return !ctx.secrets->stored(AuthProvider::tokenKey); });
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::tokenKey));
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::deviceIdKey));
    // The hook clears what the next start would read, while the running session keeps its token
    // and user in memory.
    EXPECT_TRUE(signedIn->isSignedIn());
}

TEST_F(AuthProviderTest, TheHookIsTheNewestProvidersUntilThatOneGoes)
{
    // The two providers get separate preference files, so the key that disappears shows which of
    // them the hook belongs to.
    Preferences olderPreferences(ctx.path(QStringLiteral("older.json")));
    auto older = std::make_unique<AuthProvider>(olderPreferences);
    auto newer = std::make_unique<AuthProvider>(*ctx.preferences);
    olderPreferences.setString(AuthProvider::userKey, QStringLiteral("a"));
    ctx.preferences->setString(AuthProvider::userKey, QStringLiteral("b"));
    // An older provider that goes leaves the newer one's hook.
    older.reset();
    ASSERT_TRUE(ApiClient::onUnauthorized);
    // Only the newer provider's stored user goes. The keys are checked at once, as the preferences
    // are cleared within the call.
    ApiClient::onUnauthorized();
    EXPECT_TRUE(olderPreferences.contains(AuthProvider::userKey));
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
    newer.reset();
    // The hook refers to the provider, so it has to be emptied when that provider goes; a call
    // afterwards would reach a destroyed object.
    EXPECT_FALSE(ApiClient::onUnauthorized);
}

TEST_F(AuthProviderTest, EverySignOutRunsTheHooksAndKeepsTheDeviceId)
{
    // A token the server refuses on "/auth/me" signs out as the user's own sign-out does.
    const struct {
        const char *way;
        std::function<QCoro::Task<void>(AuthProvider &, FakeServer &)> signOut;
    } cases[] =
        {
            {"logout", [](AuthProvider &auth, FakeServer &) { return auth.logout(); }},
            {"401 from the user reload",
             [](AuthProvider &auth, FakeServer &server) {
        server.onJson("GET", "/auth/me", 401, QJsonObject{});
        return auth.fetchUser();
             }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        // A fresh signed-in provider in each round, so hooks and counts do not add up over the
        // cases.
        auto signedIn = ctx.signedIn();
        ctx.preferences->setString(AuthProvider::deviceIdKey, QStringLiteral("d"));
        int hooks = 0;
        signedIn->addSignOutHook([&hooks]() -> QCoro::Task<void> {
            ++hooks;
            co_return;
        });
        // This hook fails on purpose: an error in one must not keep the sign-out from clearing the
        // stored keys.
        signedIn->addSignOutHook([]() -> QCoro::Task<void> {
            throw std::runtime_error("notifications unavailable");
            // Not reached, but it makes the lambda a coroutine, so the exception comes out of the
            // awaited task and not out of the call itself.
            co_return;
        });
        int userChanges = 0;
        QObject::connect(signedIn.get(), &AuthProvider::signedInUserChanged, [&userChanges] { ++userChanges; });

        test::await(c.signOut(*signedIn, ctx.server));

        EXPECT_EQ(hooks, 1);
        // Once for each sign-out, since listeners reload or empty their data on this signal.
        EXPECT_EQ(userChanges, 1);
        EXPECT_FALSE(signedIn->isSignedIn());
        EXPECT_FALSE(ctx.secrets->stored(AuthProvider::tokenKey));
        EXPECT_FALSE(ctx.preferences->contains(AuthProvider::userKey));
        EXPECT_TRUE(ctx.preferences->contains(AuthProvider::deviceIdKey));
        // Signing out asks nothing more of the server.
        EXPECT_EQ(ctx.server.requests().size(), ctx.server.count("GET", "/auth/me"));
    }
}

TEST_F(AuthProviderTest, AUserReloadAnsweredAfterTheNextSignInChangesNothing)
{
    auto signedIn = ctx.signedIn(QStringLiteral("7"), QStringLiteral("t-alice"));
    HeldReply me;
    ctx.server.on("GET", "/auth/me", me.reply());
    // Sent with t-alice and left open while the user changes.
    auto reload = signedIn->fetchUser();
    ASSERT_TRUE(test::spinUntil([&] { return me.waiting() == 1; }));
    test::await(signedIn->logout());
    // The hook is added after Alice's own sign-out, so any count above 0 would come from a
    // sign-out forced on Bob.
    int hooks = 0;
    signedIn->addSignOutHook([&hooks]() -> QCoro::Task<void> {
        ++hooks;
        co_return;
    });
    ctx.server.enqueueJson("POST", "/auth/login", 200, QJsonObject{{"token", "t-bob"}, {"user", user("9")}});
    test::await(signedIn->login(QStringLiteral("bob"), QStringLiteral("pw123456")));
    ASSERT_TRUE(signedIn->isSignedIn());

    // Alice's token was refused: Bob stays signed in.
    me.release(401, QJsonObject{});
    test::await(std::move(reload));
    EXPECT_TRUE(signedIn->isSignedIn());
    EXPECT_EQ(signedIn->userId(), QStringLiteral("9"));
    EXPECT_EQ(ctx.secrets->stored(AuthProvider::tokenKey), QStringLiteral("t-bob"));
    EXPECT_EQ(hooks, 0);
}

TEST_F(AuthProviderTest, ProfilePasswordAndAccountDeletion)
{
    auto signedIn = ctx.signedIn();
    // The reply brings a new user and a new token, and both have to replace the ones held.
    ctx.server.enqueueJson(
        "PATCH", "/auth/me", 200,
        QJsonObject{{"user", QJsonObject{{"id", "u1"}, {"username", "tester"}, {"nickname", "小明"}}},
                    {"token", "t3"}});
    AuthProvider::ProfileChanges changes;
    changes.nickname = QStringLiteral("小明");
    // An empty code counts as none: it appears neither in the body nor as a header.
    changes.verificationCode = QString();
    EXPECT_TRUE(test::await(signedIn->updateProfile(changes)));
    const RestRequest patch = ctx.server.requestsTo("PATCH", "/auth/me").last();
    EXPECT_EQ(FakeServer::jsonBody(patch), (QJsonObject{{"nickname", "小明"}}));
    EXPECT_TRUE(patch.header("X-Verification-Code").isEmpty());
    EXPECT_EQ(signedIn->token(), QStringLiteral("t3"));
    EXPECT_EQ(signedIn->user()->value("nickname").toString(), QStringLiteral("小明"));

    ctx.server.enqueueJson("PATCH", "/auth/password", 400, QJsonObject{{"detail", "原密码错误"}});
    EXPECT_FALSE(
        test::await(signedIn->changePassword(QStringLiteral("n"), QStringLiteral("o"), QStringLiteral("654321"))));
    EXPECT_EQ(signedIn->error(), QStringLiteral("原密码错误"));
    const RestRequest pw = ctx.server.requestsTo("PATCH", "/auth/password").last();
    // The code travels in a header and is not part of the body.
    EXPECT_EQ(pw.header("X-Verification-Code"), QByteArray("654321"));
    EXPECT_EQ(FakeServer::jsonBody(pw), (QJsonObject{{"old_password", "o"}, {"new_password", "n"}}));

    ctx.server.enqueue("DELETE", "/auth/me", RestReply::empty(204));
    EXPECT_TRUE(test::await(signedIn->deleteAccount()));
    EXPECT_FALSE(signedIn->isSignedIn());
    // The provider is signed out when deleteAccount returns, but the stored secret may be removed
    // a little later.
    test::spinUntil([&] { return !ctx.secrets->stored(AuthProvider::tokenKey); });
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::tokenKey));
    // Signed out now: account operations send nothing.
    ctx.server.clearRequests();
    // Returns false before building a request, as there is no token to send.
    EXPECT_FALSE(test::await(signedIn->changePassword(QStringLiteral("a"), QStringLiteral("b"))));
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(AuthProviderTest, AskingForTheCurrentUserKeepsTheSignedInUser)
{
    auto signedIn = ctx.signedIn();
    // Answered or not, the user stands.
    for (const int status : {200, 503}) {
        SCOPED_TRACE(status);
        ctx.server.onJson("GET", "/auth/me", status, QJsonObject{{"id", "u1"}, {"username", "tester"}});
        const std::optional<User> current = test::await(signedIn->getCurrentUser());
        ASSERT_TRUE(current);
        EXPECT_EQ(current->value("id").toString(), QStringLiteral("u1"));
        ASSERT_TRUE(signedIn->user());
        EXPECT_EQ(signedIn->user()->toJson(), current->toJson());
        EXPECT_EQ(signedIn->userId(), QStringLiteral("u1"));
    }
}

TEST_F(AuthProviderTest, TheDeviceListAndTheFeedbackReplyComeAsRecords)
{
    auto signedIn = ctx.signedIn();
    ctx.server.onJson("GET", "/auth/devices", 200,
                      QJsonArray{QJsonObject{{"id", "d1"}, {"device_name", "书房"}}, 7, QJsonObject{{"id", 8}}});
    const std::optional<QList<Device>> devices = test::await(signedIn->listDevices());
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 3);
    EXPECT_EQ(devices->at(0).name(), QStringLiteral("书房"));
    // An entry that is no object is a device without an id.
    EXPECT_EQ(devices->at(1).id(), QString());
    EXPECT_EQ(devices->at(2).id(), QStringLiteral("8"));
    // An object in place of the array is no list at all and gives nullopt, not an empty list.
    ctx.server.onJson("GET", "/auth/devices", 200, QJsonObject{{"items", QJsonArray()}});
    EXPECT_FALSE(test::await(signedIn->listDevices()));

    // The status is 200, so the refusal can be seen only in the reply's error field.
    ctx.server.onJson("POST", "/feedback", 200, QJsonObject{{"error", "太频繁"}});
    const FeedbackReply reply = test::await(signedIn->submitFeedback("bug", "", "崩溃了"));
    EXPECT_EQ(reply.error(), QStringLiteral("太频繁"));
}

TEST_F(AuthProviderTest, RememberedCredentialsKeepThePasswordSecret)
{
    test::await(auth().saveRememberedCredentials(QStringLiteral("alice"), QStringLiteral("s3cret-pw")));
    const auto remembered = test::await(auth().getRememberedCredentials());
    ASSERT_TRUE(remembered);
    // The pair holds the password first and the name second, the reverse of the order in which
    // they were saved.
    EXPECT_EQ(remembered->first, QStringLiteral("s3cret-pw"));
    EXPECT_EQ(remembered->second, QStringLiteral("alice"));
    // The name may stand in the preference file as plain text; the password belongs in the secret
    // store alone.
    EXPECT_FALSE(ctx.preferenceFileText().contains("s3cret-pw"));
    EXPECT_TRUE(ctx.preferenceFileText().contains("alice"));

    // A password the secret store cannot give back reads as nothing remembered.
    ctx.secrets->setFailing(true);
    EXPECT_FALSE(test::await(auth().getRememberedCredentials()));
    // The store works again from here on, so the empty result after clearing is due to the
    // clearing and not to the failure.
    ctx.secrets->setFailing(false);

    test::await(auth().clearRememberedCredentials());
    EXPECT_FALSE(test::await(auth().getRememberedCredentials()));
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::rememberPasswordKey));
}
