/*
 * Runs the sign-in page inside the real app window, with a fake server, fake timers and empty
 * widgets in place of the shell's pages. The fixture builds and shows the app, takes the login
 * page from its navigator and counts how often a sync is started. Tests fill in one of two forms,
 * by account on tab 0 or by phone on tab 1, and follow the result through field errors, notices,
 * requests and the current route. Time moves only when a test advances the timers, which makes the
 * countdown and the pause before home exact.
 */
#include "app/quillmoss_app.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/guide/onboarding_center_screen.h"
#include "screens/me/login_screen.h"
#include "screens/shell/main_screen.h"
#include "services/preferences.h"
#include "widgets/async_submit_button.h"
#include "widgets/navigator.h"
#include "widgets/text_form_field.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class LoginScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // Installed before the app is built, so the timers its pages make come from the fake
        // source.
        timers = &FakeTimerSource::install();
        restore();
        // The shell's real pages start loads that would outlive this test's stores.
        makeApp([](int) { return new QWidget; }, 1280, 800);
        // Counts the starts instead of running a sync; set before the window is shown so that none
        // is missed.
        app->setSyncStarter([this] { ++syncs; });
        app->show();
        // The app opens on the login page here, and the other helpers search for their widgets
        // below `screen`.
        screen = qobject_cast<LoginScreen *>(app->navigator()->currentPage());
        ASSERT_NE(screen, nullptr);
    }

    // Null when there is no field of that name, which the keyboard test uses to tell fields from
    // buttons.
    TextFormField *field(const char *name) { return screen->findChild<TextFormField *>(QString::fromLatin1(name)); }
    template <typename T = QPushButton>
    T *button(const char *name)
    {
        return screen->findChild<T *>(QString::fromLatin1(name));
    }
    // Requests other than the window's update check.
    int signInRequests() const { return int(ctx.server.requests().size()) - ctx.server.count("GET", "/app/version"); }
    // The messages the window's bars showed, in order, blank ones left out.
    QStringList barsShown() const
    {
        QStringList shown = bars;
        // Works on a copy, so `bars` itself keeps the blank messages.
        shown.removeIf([](const QString &m) { return m.trimmed().isEmpty(); });
        return shown;
    }

    FakeTimerSource *timers = nullptr;
    LoginScreen *screen = nullptr;
    int syncs = 0;
};

}  // namespace

TEST_F(LoginScreenTest, ValidationTextsBlockTheRequest)
{
    // An empty error text means that the field passed. "abc" is just long enough at 3, while an
    // empty password gets a text of its own. 23800000000 has 11 digits but does not start with 1,
    // and 1380000000 has only ten.
    const struct {
        int tab;
        const char *a;
        const char *b;
        const char *fieldA;
        const char *fieldB;
        const char *errorA;
        const char *errorB;
    } cases[] = {
        {0, "ab", "12345", "usernameField", "passwordField", "用户名至少 3 位", "密码至少 6 位"},
        {0, "abc", "", "usernameField", "passwordField", "", "请输入密码"},
        {1, "23800000000", "12345", "phoneField", "codeField", "请输入 11 位手机号", "请输入 6 位验证码"},
        {1, "1380000000", "123456", "phoneField", "codeField", "请输入 11 位手机号", ""},
    };
    for (const auto &c : cases) {
        screen->selectTab(c.tab);
        field(c.fieldA)->setText(QString::fromUtf8(c.a));
        field(c.fieldB)->setText(QString::fromUtf8(c.b));
        // Validation runs before anything is awaited.
        button<AsyncSubmitButton>(c.tab == 0 ? "submitAccount" : "submitPhone")->click();
        EXPECT_EQ(field(c.fieldA)->errorText(), QString::fromUtf8(c.errorA)) << c.a;
        EXPECT_EQ(field(c.fieldB)->errorText(), QString::fromUtf8(c.errorB)) << c.b;
    }
    // Holds over all four cases, as each has at least one bad field.
    EXPECT_EQ(signInRequests(), 0);
}

TEST_F(LoginScreenTest, CodeButtonCountsDownAndShowsTheEchoedCode)
{
    screen->selectTab(1);
    QPushButton *code = button("codeButton");

    // Ten digits and a blank make 11 characters, yet it is refused: the blank is not counted.
    field("phoneField")->setText(QStringLiteral("1380000000 "));
    code->click();
    ASSERT_TRUE(test::spinUntil([&] { return !barsShown().isEmpty(); }));
    EXPECT_EQ(signInRequests(), 0);

    // The code button checks the length only; the leading "1" is the form's rule.
    ctx.server.onJson("POST", "/auth/sms/send", 200, QJsonObject{{"code", "246810"}});
    field("phoneField")->setText(QStringLiteral("23800000000"));
    code->click();
    ASSERT_TRUE(test::spinUntil([&] { return screen->countdown() > 0; }));
    EXPECT_EQ(screen->countdown(), 60);
    EXPECT_EQ(screen->debugCode(), QStringLiteral("246810"));
    EXPECT_FALSE(code->isEnabled());
    // The button is disabled during the countdown, so this click must send nothing; the count of 1
    // further down confirms it.
    code->click();
    // 59 of the 60 ticks leave 1, with the button still disabled; the last tick brings back its
    // text and enables it.
    timers->advance(59 * LoginScreen::countdownTickMs);
    EXPECT_EQ(screen->countdown(), 1);
    EXPECT_EQ(code->text(), QStringLiteral("1 s"));
    EXPECT_FALSE(code->isEnabled());
    timers->advance(LoginScreen::countdownTickMs);
    EXPECT_EQ(screen->countdown(), 0);
    EXPECT_EQ(code->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(code->isEnabled());
    EXPECT_EQ(ctx.server.count("POST", "/auth/sms/send"), 1);

    // A later code without an echo hides the notice.
    ctx.server.onJson("POST", "/auth/sms/send", 200, QJsonObject{});
    code->click();
    // The second request must have arrived and its answer been handled, or `debugCode` could still
    // hold the first code.
    ASSERT_TRUE(
        test::spinUntil([&] { return ctx.server.count("POST", "/auth/sms/send") == 2 && !screen->isSendingCode(); }));
    EXPECT_FALSE(screen->debugCode());
    EXPECT_TRUE(test::spinUntil([&] { return barsShown().size() >= 3; }));
    // One refusal and two sent codes; the click during the countdown left no notice.
    EXPECT_EQ(barsShown(), (QStringList{"请输入 11 位手机号", "验证码已发送", "验证码已发送"}));
}

TEST_F(LoginScreenTest, FailedSignInShowsTheServerText)
{
    // A 401 at login makes the page try to register the same pair. The refusal there says that the
    // name is taken, so the password must be wrong, and the notice says that instead of repeating
    // the server's text.
    ctx.server.onJson("POST", "/auth/login", 401, QJsonObject{});
    ctx.server.onJson("POST", "/auth/register", 400, QJsonObject{{"detail", "用户名已存在"}});
    field("usernameField")->setText(QStringLiteral("alice"));
    field("passwordField")->setText(QStringLiteral("wrongpw"));
    button<AsyncSubmitButton>("submitAccount")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !barsShown().isEmpty(); }));
    EXPECT_EQ(barsShown(), QStringList{QStringLiteral("用户名或密码错误")});
    EXPECT_EQ(app->navigator()->currentRouteName(), QStringLiteral("/"));
    // A sync is started for a successful sign-in, so a refused one must leave this at zero.
    EXPECT_EQ(syncs, 0);
}

TEST_F(LoginScreenTest, NewUserIsRegisteredAndReachesHome)
{
    // The same 401 as for a wrong password; here registering succeeds, which makes this a new
    // user.
    ctx.server.onJson("POST", "/auth/login", 401, QJsonObject{});
    ctx.server.onJson("POST", "/auth/register", 200,
                      QJsonObject{{"token", "t"}, {"user", QJsonObject{{"id", "1"}, {"username", "newbie"}}}});
    // Ticked before submitting, so that the pair is saved with the successful sign-in.
    button<QCheckBox>("rememberBox")->click();
    field("usernameField")->setText(QStringLiteral(" newbie "));
    field("passwordField")->setText(QStringLiteral("secret12"));
    button<AsyncSubmitButton>("submitAccount")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !barsShown().isEmpty(); }));
    EXPECT_EQ(app->navigator()->currentRouteName(), QStringLiteral("/")) << "home opens after a pause";
    // Moves past the pause in which the success notice can be read; until then the login page
    // stays in place.
    timers->advance(LoginScreen::homeDelayMs);
    // Home opens, and for a new user the guide's start page comes up over it.
    ASSERT_TRUE(test::spinUntil(
        [&] { return qobject_cast<OnboardingCenterScreen *>(app->navigator()->currentPage()) != nullptr; }));
    EXPECT_EQ(barsShown().value(0), QStringLiteral("注册成功，已自动登录"));
    EXPECT_EQ(syncs, 1);
    // Typed as is for the request, trimmed for the remembered pair.
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/auth/login").first()).value("username").toString(),
              QStringLiteral(" newbie "));
    EXPECT_EQ(ctx.preferences->getString(AuthProvider::rememberUsernameKey), QStringLiteral("newbie"));
    EXPECT_EQ(ctx.secrets->stored(AuthProvider::rememberPasswordKey), QStringLiteral("secret12"));
}

TEST_F(LoginScreenTest, RememberedPairFillsTheFormAndUntickingForgetsIt)
{
    // Saved straight through the store. The page that is open has already done its loading, so a
    // new one is pushed in its place to read the pair.
    test::await(stores->auth().saveRememberedCredentials(QStringLiteral("bob"), QStringLiteral("pw123456")));
    app->navigator()->pushReplacementNamed(QStringLiteral("/"));
    // The old page has been replaced, and `field` and `button` search below this pointer, so it
    // must be renewed first.
    screen = qobject_cast<LoginScreen *>(app->navigator()->currentPage());
    ASSERT_TRUE(test::spinUntil([&] { return field("usernameField")->text() == QLatin1String("bob"); }));
    EXPECT_EQ(field("passwordField")->text(), QStringLiteral("pw123456"));
    EXPECT_TRUE(button<QCheckBox>("rememberBox")->isChecked());
    // Unticking alone deletes the saved name and password, with no sign-in needed.
    button<QCheckBox>("rememberBox")->click();
    ASSERT_TRUE(test::spinUntil([&] { return !ctx.secrets->stored(AuthProvider::rememberPasswordKey); }));
    EXPECT_FALSE(ctx.preferences->contains(AuthProvider::rememberUsernameKey));
}

TEST_F(LoginScreenTest, TheKeyboardAloneSignsIn)
{
    // The shown form's first field has the keyboard, on opening and on a change of tab.
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == field("usernameField")->edit(); }));
    screen->selectTab(1);
    // Changing the tab sets the focus at once, so no wait is needed, unlike when the window opens.
    EXPECT_EQ(QApplication::focusWidget(), field("phoneField")->edit());
    screen->selectTab(0);
    EXPECT_EQ(QApplication::focusWidget(), field("usernameField")->edit());

    // Enter in any field of either form, or on its focused submit button, sends its sign-in.
    ctx.server.onJson("POST", "/auth/login", 403, QJsonObject{{"detail", "账号已停用"}});
    ctx.server.onJson("POST", "/auth/sms/login", 400, QJsonObject{{"detail", "验证码错误"}});
    // All four fields are valid from the start, so validation stops none of the key presses.
    field("usernameField")->setText(QStringLiteral("alice"));
    field("passwordField")->setText(QStringLiteral("secret1"));
    field("phoneField")->setText(QStringLiteral("13800000000"));
    field("codeField")->setText(QStringLiteral("123456"));
    // `sent` is the running total for its path, not the number for one case: the third Enter on
    // the account form brings "/auth/login" to 3.
    const struct {
        int tab;
        const char *field;
        const char *path;
        int sent;
    } cases[] = {
        {0, "usernameField", "/auth/login", 1}, {0, "passwordField", "/auth/login", 2},
        {0, "submitAccount", "/auth/login", 3}, {1, "phoneField", "/auth/sms/login", 1},
        {1, "codeField", "/auth/sms/login", 2}, {1, "submitPhone", "/auth/sms/login", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        screen->selectTab(c.tab);
        // The submit buttons are not form fields, so `field` gives null for their names and the
        // button is looked up instead.
        QWidget *target = field(c.field) ? static_cast<QWidget *>(field(c.field)->edit()) : button(c.field);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Waits for the end of the sign-in as well, so that the next Enter does not fall into one
        // still running.
        ASSERT_TRUE(test::spinUntil(
            [&] { return ctx.server.count("POST", c.path) == c.sent && !stores->auth().isSigningIn(); }));
        EXPECT_TRUE(test::settle());
    }
    EXPECT_EQ(app->navigator()->currentRouteName(), QStringLiteral("/"));
}
