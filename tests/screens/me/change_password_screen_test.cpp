/*
 * Drives the change-password page against a fake server, from the local field checks to the
 * request and what follows it. The fixture opens the page over home, waits for its refresh of the
 * user, and lets tests fill fields and submit. Without a phone the old password goes into the
 * request body; with one, a texted code goes into a header instead. Success replaces the page with
 * the sign-in page, while a refused change leaves it open with its input. The fixture's timers are
 * advanced by hand, so the countdown runs without real waiting.
 */
#include "screens/me/change_password_screen.h"
#include "widgets/text_form_field.h"

#include "support/account_screen_fixture.h"
#include "support/qt_printers.h"
#include "support/settle.h"
#include "support/shown_text.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// An undefined phone leaves the key out of the object, which is not the same as a null phone:
// user() holds only id and username.
QJsonObject user(const QJsonValue &phone = QJsonValue::Undefined)
{
    QJsonObject u{{"id", "u1"}, {"username", "alice"}};
    if (!phone.isUndefined())
        u.insert("phone", phone);
    return u;
}

class ChangePasswordScreenTest : public AccountScreenFixture {
protected:
    // A failed ASSERT in here ends this helper only, and the calling test goes on.
    void open(const QJsonObject &me)
    {
        start(me);
        // The task is kept in the fixture so that a test can later see through isReady() that the
        // page's run has ended.
        opening = std::make_unique<QCoro::Task<void>>(ChangePasswordScreen::open(home, *stores));
        page = qobject_cast<ChangePasswordScreen *>(nav->currentPage());
        ASSERT_TRUE(page);
        // The request reaching the server does not mean its answer has been handled, hence the
        // settle() after it.
        ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/auth/me") == 1; }));
        EXPECT_TRUE(test::settle());
    }
    TextFormField *field(const char *name) { return find<TextFormField>(QString::fromLatin1(name)); }
    void fill(const char *name, const char *text) { field(name)->setText(QString::fromUtf8(text)); }
    void submit()
    {
        find<QAbstractButton>("submitButton")->click();
        EXPECT_TRUE(test::settle());
    }
    QList<RestRequest> changes() { return ctx.server.requestsTo("PATCH", "/auth/password"); }

    // Turns null by itself when the page is destroyed, so a test can check whether the page is
    // still there after a submit.
    QPointer<ChangePasswordScreen> page;
};

}  // namespace

TEST_F(ChangePasswordScreenTest, ValidationBlocksTheRequest)
{
    open(user());
    // An empty error text means that the field shows no error. "abcde" has five characters and
    // fails on length, while "abcdef" and "abcdeg" are both long enough and fail only on the
    // comparison.
    const struct {
        const char *oldPw, *newPw, *confirm;
        const char *oldError, *newError, *confirmError;
    } cases[] = {
        {"", "", "", "请输入原密码", "请输入新密码", "请输入确认新密码"},
        {"old", "abcde", "abcde", "", "密码至少 6 位", ""},
        {"old", "abcdef", "abcdeg", "", "", "两次输入不一致"},
        // A strong-looking but short password is still too short.
        {"old", "a1!b2", "a1!b2", "", "密码至少 6 位", ""},
    };
    for (const auto &c : cases) {
        fill("oldPasswordField", c.oldPw);
        fill("newPasswordField", c.newPw);
        fill("confirmPasswordField", c.confirm);
        submit();
        EXPECT_EQ(field("oldPasswordField")->errorText(), QString::fromUtf8(c.oldError)) << c.newPw;
        EXPECT_EQ(field("newPasswordField")->errorText(), QString::fromUtf8(c.newError)) << c.newPw;
        EXPECT_EQ(field("confirmPasswordField")->errorText(), QString::fromUtf8(c.confirmError)) << c.newPw;
    }
    // Counted once after the loop, so a request slipping through in one of the rounds would show
    // here.
    EXPECT_TRUE(changes().isEmpty());
}

TEST_F(ChangePasswordScreenTest, WithoutAPhoneTheCurrentPasswordProvesTheChangeAndTheUserIsSignedOut)
{
    open(user());
    EXPECT_FALSE(page->hasPhone());
    EXPECT_FALSE(find("codeRow")->isVisible());
    ctx.server.onJson("PATCH", "/auth/password", 200, QJsonObject{{"detail", "密码已修改"}});
    fill("oldPasswordField", "old-pass");
    // Six lower-case letters are accepted whatever their score.
    fill("newPasswordField", " abcdef");
    fill("confirmPasswordField", " abcdef");
    submit();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentRouteName() == "/login"; }));
    ASSERT_EQ(changes().size(), 1);
    // The leading space of the new password must reach the server: trimming it would store another
    // password than the one typed.
    EXPECT_EQ(FakeServer::jsonBody(changes().first()),
              (QJsonObject{{"old_password", "old-pass"}, {"new_password", " abcdef"}}));
    EXPECT_TRUE(changes().first().header("X-Verification-Code").isEmpty());
    // Signing out has to clear both the token in memory and the stored one, or a later start could
    // pick the old session up again.
    EXPECT_FALSE(stores->auth().token());
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::tokenKey));
    // The sign-in page took this page's place: back leads home, not here.
    EXPECT_TRUE(test::spinUntil([&] { return opening->isReady(); }));
    // Home and the sign-in page make two. Had the password page stayed underneath, the depth would
    // be 3.
    EXPECT_EQ(nav->depth(), 2);
    nav->pop();
    EXPECT_EQ(nav->currentPage(), home);
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(ChangePasswordScreenTest, APhoneKnownAfterTheRefreshSwitchesToTheCode)
{
    open(user("13812345678"));
    ASSERT_TRUE(test::spinUntil([&] { return page->hasPhone(); }));
    EXPECT_EQ(find<QLabel>("phoneLine")->text(), QStringLiteral("已绑定手机号 138****5678"));
    EXPECT_TRUE(find("codeRow")->isVisible());
    EXPECT_FALSE(field("oldPasswordField")->isVisible());

    ctx.server.onJson("POST", "/auth/sms/send", 200, QJsonObject{{"code", "654321"}});
    auto *code = find<QPushButton>("codeButton");
    // Two clicks in a row stand for an impatient user. The second must not send another message,
    // as the count of 1 below confirms.
    code->click();
    code->click();
    ASSERT_TRUE(test::spinUntil([&] { return page->countdown() > 0; }));
    EXPECT_EQ(ctx.server.count("POST", "/auth/sms/send"), 1);
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/auth/sms/send").first()),
              (QJsonObject{{"phone", "13812345678"}, {"purpose", "login"}}));
    EXPECT_FALSE(code->isEnabled());
    // value(0) gives an empty string when no bar came, so a missing bar fails the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(barsAfter(1).value(0), QStringLiteral("验证码已发送"));
    // The echoed code is shown beside the field, not filled in.
    ASSERT_NE(find("debugNotice"), nullptr);
    EXPECT_TRUE(find("debugNotice")->isVisible());
    EXPECT_EQ(test::shownText(find<QLabel>("debugCodeText")), QStringLiteral("调试验证码：654321"));
    EXPECT_TRUE(field("codeField")->text().isEmpty());
    // The countdown starts at 60, so 59 ticks leave 1 with the button still off, and one more tick
    // brings back the button and its first text.
    timers->advance(59 * ChangePasswordScreen::countdownTickMs);
    EXPECT_EQ(page->countdown(), 1);
    EXPECT_FALSE(code->isEnabled());
    timers->advance(ChangePasswordScreen::countdownTickMs);
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_EQ(code->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(code->isEnabled());

    // Letters cannot be typed into the code field.
    QTest::keyClicks(field("codeField")->edit(), QStringLiteral("12ab345"));
    // The five digits that remain also serve as the code that is one digit short in the submit
    // below.
    EXPECT_EQ(field("codeField")->text(), QStringLiteral("12345"));
    fill("newPasswordField", "abc123");
    fill("confirmPasswordField", "abc123");
    submit();
    EXPECT_EQ(field("codeField")->errorText(), QStringLiteral("请输入 6 位验证码"));
    EXPECT_TRUE(changes().isEmpty());

    ctx.server.onJson("PATCH", "/auth/password", 200, QJsonObject{});
    fill("codeField", "123456");
    submit();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentRouteName() == "/login"; }));
    ASSERT_EQ(changes().size(), 1);
    EXPECT_EQ(changes().first().header("X-Verification-Code"), QByteArray("123456"));
    // The code in the header proves the change here, so the old password is sent as an empty
    // string and the key stays in the body.
    EXPECT_EQ(FakeServer::jsonBody(changes().first()), (QJsonObject{{"old_password", ""}, {"new_password", "abc123"}}));
}

TEST_F(ChangePasswordScreenTest, ALongPhoneIsShownUnmasked)
{
    // This number has 14 characters with its country prefix. Masking applies to eleven characters,
    // so it appears in full.
    open(user("+8613812345678"));
    ASSERT_TRUE(test::spinUntil([&] { return page->hasPhone(); }));
    EXPECT_EQ(find<QLabel>("phoneLine")->text(), QStringLiteral("已绑定手机号 +8613812345678"));
}

TEST_F(ChangePasswordScreenTest, ARefusedChangeShowsTheTextAndKeepsTheFields)
{
    open(user());
    // Four kinds of failure, each with its own text: a detail from the server is shown as it is, a
    // 500 without one gets a general text, a body that is not JSON counts as bad data, and a
    // dropped connection as a network failure.
    const struct {
        RestReply reply;
        const char *text;
    } cases[] = {
        {RestReply::json(400, R"({"detail":"原密码错误"})"), "原密码错误"},
        {RestReply::json(500, "{}"), "服务暂时不可用，请稍后重试"},
        {RestReply::json(502, "<html>"), "服务器返回数据异常，请稍后重试"},
        {RestReply{.drop = true}, "网络连接失败，请检查网络后重试"},
    };
    // Bars pile up over the rounds, so round n waits for n bars and reads the newest one at index
    // n - 1.
    int n = 0;
    for (const auto &c : cases) {
        ctx.server.on("PATCH", "/auth/password", c.reply);
        fill("oldPasswordField", "old-pass");
        fill("newPasswordField", "abcdef");
        fill("confirmPasswordField", "abcdef");
        submit();
        ++n;
        EXPECT_EQ(barsAfter(n).value(n - 1), QString::fromUtf8(c.text));
        ASSERT_TRUE(page);
        // The bar alone does not show that the submit is over, so the flag is waited for. The next
        // round needs a page that accepts a submit again.
        EXPECT_TRUE(test::spinUntil([&] { return !page->isSubmitting(); }));
        EXPECT_EQ(field("newPasswordField")->text(), QStringLiteral("abcdef"));
        EXPECT_TRUE(stores->auth().token());
    }
}

TEST_F(ChangePasswordScreenTest, AFailedCodeRequestShowsTheTextWithoutACountdown)
{
    open(user("13812345678"));
    ASSERT_TRUE(test::spinUntil([&] { return page->hasPhone(); }));
    ctx.server.onJson("POST", "/auth/sms/send", 429, QJsonObject{{"detail", "请求过于频繁"}});
    find<QPushButton>("codeButton")->click();
    EXPECT_EQ(barsAfter(1).value(0), QStringLiteral("请求过于频繁"));
    // A countdown started by a refused request would lock the button although no code was sent.
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_TRUE(find<QPushButton>("codeButton")->isEnabled());
}

TEST_F(ChangePasswordScreenTest, StrengthMeterFollowsTheNewPassword)
{
    open(user());
    // "12345" is under six characters and gets no word at all. The empty password comes last,
    // after a strong one, to show that the word is cleared again.
    const struct {
        const char *password;
        const char *word;
    } cases[] = {{"12345", ""}, {"abcdef", "弱"}, {"abc123", "中"}, {"ab12!@cd34", "强"}, {"", ""}};
    for (const auto &c : cases) {
        fill("newPasswordField", c.password);
        EXPECT_EQ(find<QLabel>("strengthWord")->text(), QString::fromUtf8(c.word)) << c.password;
    }
}

TEST_F(ChangePasswordScreenTest, TheEyeButtonShowsAndHidesAField)
{
    open(user());
    QLineEdit *edit = field("newPasswordField")->edit();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // The action is a child of the inner line edit and is named after the field with ".eye" added,
    // so each field can be switched separately.
    auto *eye = edit->findChild<QAction *>("newPasswordField.eye");
    ASSERT_TRUE(eye);
    eye->trigger();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    eye->trigger();
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    // Only the new password was switched, so the confirmation has to stay hidden.
    EXPECT_EQ(field("confirmPasswordField")->edit()->echoMode(), QLineEdit::Password);
}
