/*
 * Checks the profile form from opening to saving: which fields are sent, how a phone number is
 * bound with a code, and what a refusal or a cancel leaves behind. The fixture opens the page with
 * one copy of the user while the stores and server may hold another, and keeps the coroutine that
 * ends when the page closes. Tests type into named fields, click named buttons and read the
 * requests, the notices and that coroutine's state. Tests that walk a table call `reset` before
 * each case, so that pages, stores, requests and notices do not carry over.
 */
#include "app/app_theme.h"
#include "screens/me/account_styles.h"
#include "screens/me/avatar_circle.h"
#include "screens/me/edit_avatar_screen.h"
#include "screens/me/edit_profile_screen.h"
#include "widgets/theme/theme.h"

#include "support/account_screen_fixture.h"
#include "support/qt_printers.h"
#include "support/settle.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// The baseline of most tests: a save counts as a change when a trimmed field differs from these
// values. The phone has 11 digits, so it is shown masked.
QJsonObject alice()
{
    return QJsonObject{
        {"id", "u1"}, {"username", "alice"}, {"nickname", "小爱"}, {"bio", "旧签名"}, {"phone", "13812345678"}};
}

class EditProfileScreenTest : public AccountScreenFixture {
protected:
    // `copy` is what the page is handed, `me` what the stores and the server know. Passing two
    // different objects plays a caller whose copy is out of date.
    void open(const QJsonObject &copy, const QJsonObject &me)
    {
        start(me);
        opening = std::make_unique<QCoro::Task<void>>(EditProfileScreen::open(home, *stores, User(copy)));
        page = qobject_cast<EditProfileScreen *>(nav->currentPage());
        ASSERT_TRUE(page);
        EXPECT_TRUE(test::settle());
    }
    void open(const QJsonObject &user = alice()) { open(user, user); }
    // Drops the open page and the stores, for the next case of a table.
    void reset()
    {
        // Order matters: dropping the navigator ends the page, the wait lets its coroutine finish,
        // and only then may the stores it refers to go. Before the first `open` there is no task
        // to wait for.
        nav.reset();
        if (opening)
            test::spinUntil([&] { return opening->isReady(); });
        stores.reset();
        ctx.server.clearRequests();
        // Emptied so that `barsAfter(1)` in the next case means that case's first notice.
        bars.clear();
    }
    // The page's task completes when the page closes. A page that stays open gives false after the
    // time limit, so callers assert on the result.
    bool closed()
    {
        return test::spinUntil([&] { return opening->isReady(); }, 2000);
    }
    QString status() { return find<QLabel>(QStringLiteral("phoneStatus"))->text(); }
    QPushButton *button(const char *name) { return find<QPushButton>(QString::fromLatin1(name)); }
    QList<RestRequest> patches() { return ctx.server.requestsTo("PATCH", "/auth/me"); }

    // Turns null when the page is destroyed, so a test can tell whether it is still there.
    QPointer<EditProfileScreen> page;
};

}  // namespace

TEST_F(EditProfileScreenTest, SavingWithoutChangesClosesWithoutARequestOrNotice)
{
    open();
    EXPECT_EQ(find<QLineEdit>("nicknameField")->text(), QStringLiteral("小爱"));
    EXPECT_EQ(find<QPlainTextEdit>("bioField")->toPlainText(), QStringLiteral("旧签名"));
    // Blanks around unchanged text are no change either.
    type("nicknameField", QStringLiteral(" 小爱 "));
    click("saveButton");
    EXPECT_TRUE(closed());
    EXPECT_TRUE(patches().isEmpty());
    // Lets a late notice arrive first; without the wait an empty list would prove little.
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(EditProfileScreenTest, SavesTheFieldsThatAreNotEmpty)
{
    // The first three columns are typed into the form, `body` is the exact JSON expected. Text is
    // trimmed before sending, so " 新昵称 " goes out as "新昵称", and a field of blanks counts as empty.
    const struct {
        const char *nickname;
        const char *username;
        const char *bio;
        QJsonObject body;
    } cases[] = {
        // Changing the signature sends the unchanged names too.
        {"小爱", "alice", "新签名", {{"nickname", "小爱"}, {"username", "alice"}, {"bio", "新签名"}}},
        // An emptied field is left out, so the server keeps it.
        {"小爱", "alice", "  ", {{"nickname", "小爱"}, {"username", "alice"}}},
        {" 新昵称 ", "", "旧签名", {{"nickname", "新昵称"}, {"bio", "旧签名"}}},
    };
    for (const auto &c : cases) {
        reset();
        ctx.server.onJson("PATCH", "/auth/me", 200, QJsonObject{{"user", alice()}});
        open();
        type("nicknameField", QString::fromUtf8(c.nickname));
        type("usernameField", QString::fromUtf8(c.username));
        find<QPlainTextEdit>("bioField")->setPlainText(QString::fromUtf8(c.bio));
        click("saveButton");
        ASSERT_TRUE(closed()) << c.bio;
        ASSERT_EQ(patches().size(), 1);
        EXPECT_EQ(FakeServer::jsonBody(patches().first()), c.body) << c.bio;
        // The phone was not touched, so no code is asked for and the header stays away.
        EXPECT_TRUE(patches().first().header("X-Verification-Code").isEmpty());
        EXPECT_EQ(barsAfter(1), QStringList{QStringLiteral("资料已更新")});
    }
}

TEST_F(EditProfileScreenTest, ARefusedSaveKeepsThePageAndItsInput)
{
    // The server's own `detail` is shown as it is. A 200 is not enough for success: a "user" that
    // is not an object and a body that is not JSON are refused too, each with its own text.
    const struct {
        RestReply reply;
        const char *notice;
    } cases[] = {
        {RestReply::json(400, R"({"detail":"用户名已存在"})"), "用户名已存在"},
        {RestReply::json(200, R"({"user":5})"), "更新失败"},
        {RestReply::json(200, "not json"), "服务器返回数据异常，请稍后重试"},
    };
    open();
    int n = 0;
    for (const auto &c : cases) {
        ctx.server.on("PATCH", "/auth/me", c.reply);
        type("usernameField", QStringLiteral("bob"));
        click("saveButton");
        ++n;
        EXPECT_EQ(barsAfter(n).value(n - 1), QString::fromUtf8(c.notice));
        // The pointer would be null had the refused save closed the page.
        ASSERT_TRUE(page);
        EXPECT_FALSE(opening->isReady());
        EXPECT_FALSE(page->isSaving());
        EXPECT_EQ(find<QLineEdit>("usernameField")->text(), QStringLiteral("bob"));
        // The button may come back a little after the notice, so its state is awaited.
        EXPECT_TRUE(test::spinUntil([&] { return button("saveButton")->isEnabled(); }));
    }
}

TEST_F(EditProfileScreenTest, PhoneStatusMasksElevenDigitsOnly)
{
    // 13812345678 keeps its first three and last four digits. The second number has 13 characters
    // with its plus sign, so it is shown whole. The action reads "更换" when a number is bound and
    // "绑定" when there is none.
    const struct {
        QJsonValue phone;
        const char *status;
        const char *action;
    } cases[] = {
        {"13812345678", "138****5678", "更换"},
        {"+861381234567", "+861381234567", "更换"},
        {QJsonValue::Null, "未绑定，绑定后可用验证码登录", "绑定"},
    };
    for (const auto &c : cases) {
        reset();
        QJsonObject user = alice();
        user.insert("phone", c.phone);
        open(user);
        EXPECT_EQ(status(), QString::fromUtf8(c.status));
        EXPECT_EQ(button("phoneActionButton")->text(), QString::fromUtf8(c.action));
        // The editor stays hidden until the action button is clicked.
        EXPECT_FALSE(find("phoneEditor")->isVisible());
    }
}

TEST_F(EditProfileScreenTest, APhoneKnownOnlyToTheServerIsLoadedAtStart)
{
    // The page gets no phone while the server has one, so the number has to come from the page's
    // own load.
    QJsonObject copy = alice();
    copy.remove("phone");
    open(copy, alice());
    // The load runs after opening, so its result is awaited before the texts are read.
    ASSERT_TRUE(test::spinUntil([&] { return page->boundPhone().has_value(); }));
    EXPECT_EQ(status(), QStringLiteral("138****5678"));
    EXPECT_EQ(button("phoneActionButton")->text(), QStringLiteral("更换"));
    click("phoneActionButton");
    // The editor starts with the full number, not the masked one, so that leaving it alone
    // compares equal to the bound number.
    EXPECT_EQ(find<QLineEdit>("phoneField")->text(), QStringLiteral("13812345678"));
    EXPECT_EQ(status(), QStringLiteral("更换后需短信验证"));
    // The bound number typed again is no change: no code row, and saving sends nothing.
    EXPECT_FALSE(find("codeRow")->isVisible());
    click("saveButton");
    EXPECT_TRUE(closed());
    EXPECT_TRUE(patches().isEmpty());
}

TEST_F(EditProfileScreenTest, BindingAPhoneNeedsACodeSentToTheNewNumber)
{
    // The same user goes to page and server, so the load at start finds no number either.
    QJsonObject user = alice();
    user.remove("phone");
    open(user);
    ctx.server.onJson("POST", "/auth/sms/send", 200, QJsonObject{{"code", "123456"}});
    click("phoneActionButton");
    EXPECT_FALSE(button("phoneActionButton")->isVisible());
    // With no number bound, the status text stays the same while editing; with one bound it
    // changes to the notice about the SMS check.
    EXPECT_EQ(status(), QStringLiteral("未绑定，绑定后可用验证码登录"));

    // Ten digits differ from the bound number, so the code row appears, but asking for a code is
    // refused on the page and no request leaves.
    type("phoneField", QStringLiteral("1391234567"));
    ASSERT_TRUE(find("codeRow")->isVisible());
    click("codeButton");
    EXPECT_EQ(barsAfter(1).value(0), QStringLiteral("请输入 11 位手机号"));
    EXPECT_EQ(ctx.server.count("POST", "/auth/sms/send"), 0);

    type("phoneField", QStringLiteral("13912345678"));
    click("codeButton");
    // The second click falls into the running request or the countdown, so a single SMS request is
    // sent.
    click("codeButton");
    ASSERT_TRUE(test::spinUntil([&] { return page->countdown() > 0; }));
    EXPECT_EQ(ctx.server.count("POST", "/auth/sms/send"), 1);
    EXPECT_EQ(FakeServer::jsonBody(ctx.server.requestsTo("POST", "/auth/sms/send").first()),
              (QJsonObject{{"phone", "13912345678"}, {"purpose", "bind"}}));
    EXPECT_FALSE(button("codeButton")->isEnabled());
    EXPECT_TRUE(button("codeButton")->text().endsWith(" s"));

    // Five digits are refused before any request. This is the second notice, since a code that was
    // sent adds none on this page.
    type("codeField", QStringLiteral("12345"));
    click("saveButton");
    EXPECT_EQ(barsAfter(2).value(1), QStringLiteral("请输入 6 位验证码"));
    EXPECT_TRUE(patches().isEmpty());

    QJsonObject bound = alice();
    bound.insert("phone", "13912345678");
    // A save that changes the phone may answer with a new token, which has to replace the old one.
    ctx.server.onJson("PATCH", "/auth/me", 200, QJsonObject{{"user", bound}, {"token", "tok-2"}});
    type("codeField", QStringLiteral("123456"));
    click("saveButton");
    ASSERT_TRUE(closed());
    ASSERT_EQ(patches().size(), 1);
    // The code travels in a header, not in the JSON body.
    EXPECT_EQ(patches().first().header("X-Verification-Code"), QByteArray("123456"));
    EXPECT_EQ(FakeServer::jsonBody(patches().first()),
              (QJsonObject{{"nickname", "小爱"}, {"username", "alice"}, {"phone", "13912345678"}, {"bio", "旧签名"}}));
    EXPECT_EQ(barsAfter(3).value(2), QStringLiteral("手机号已更换"));
    // The new token must reach both the running store and the secret storage, or a restart would
    // come up with the old one.
    EXPECT_EQ(stores->auth().token(), QStringLiteral("tok-2"));
    EXPECT_EQ(ctx.secrets->stored(AuthProvider::tokenKey), QStringLiteral("tok-2"));
}

TEST_F(EditProfileScreenTest, CancelResetsNumberCodeAndCountdown)
{
    open();
    // An answer without a code still starts the countdown.
    ctx.server.onJson("POST", "/auth/sms/send", 200, QJsonObject{});
    click("phoneActionButton");
    type("phoneField", QStringLiteral("13912345678"));
    type("codeField", QStringLiteral("99"));
    click("codeButton");
    ASSERT_TRUE(test::spinUntil([&] { return page->countdown() > 0; }));

    click("cancelPhoneButton");
    EXPECT_FALSE(page->isEditingPhone());
    // Cancelling ends the countdown at once; the fake timers were not moved.
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_EQ(status(), QStringLiteral("138****5678"));
    // Opening the editor again has to start from the bound number and an empty code, not from what
    // was typed before the cancel.
    click("phoneActionButton");
    EXPECT_EQ(find<QLineEdit>("phoneField")->text(), QStringLiteral("13812345678"));
    EXPECT_TRUE(find<QLineEdit>("codeField")->text().isEmpty());
    // Another number brings the code row back, which shows that its button kept nothing of the old
    // countdown.
    type("phoneField", QStringLiteral("13900000000"));
    EXPECT_EQ(button("codeButton")->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(button("codeButton")->isEnabled());
}

TEST_F(EditProfileScreenTest, ACountdownRunsDownToTheButtonText)
{
    open();
    ctx.server.onJson("POST", "/auth/sms/send", 200, QJsonObject{});
    click("phoneActionButton");
    type("phoneField", QStringLiteral("13912345678"));
    click("codeButton");
    ASSERT_TRUE(test::spinUntil([&] { return page->countdown() > 0; }));
    // It starts at 60 and drops by one per tick, so 59 ticks leave "1 s" and the sixtieth brings
    // back the button's text and enables it. The fake timers make this minute pass at once.
    EXPECT_EQ(page->countdown(), 60);
    timers->advance(59 * EditProfileScreen::countdownTickMs);
    EXPECT_EQ(button("codeButton")->text(), QStringLiteral("1 s"));
    timers->advance(EditProfileScreen::countdownTickMs);
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_EQ(button("codeButton")->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(button("codeButton")->isEnabled());
}

// A refused request starts no countdown, so the user can ask again without waiting.
TEST_F(EditProfileScreenTest, AFailedCodeRequestShowsTheStoresTextAndAllowsAnother)
{
    open();
    ctx.server.onJson("POST", "/auth/sms/send", 429, QJsonObject{{"detail", "请求过于频繁"}});
    click("phoneActionButton");
    type("phoneField", QStringLiteral("13912345678"));
    click("codeButton");
    EXPECT_EQ(barsAfter(1).value(0), QStringLiteral("请求过于频繁"));
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_TRUE(button("codeButton")->isEnabled());
}

TEST_F(EditProfileScreenTest, AvatarCardShowsTheUserNamesLetter)
{
    // The letter comes from the username alone. The nickname "小爱" is present in each case, yet an
    // empty or absent username gives "U" and not its first character.
    const struct {
        QJsonValue username;
        const char *letter;
    } cases[] = {{"alice", "A"}, {"", "U"}, {QJsonValue::Undefined, "U"}, {"张三", "张"}};
    for (const auto &c : cases) {
        reset();
        QJsonObject user = alice();
        if (c.username.isUndefined())
            user.remove("username");
        else
            user.insert("username", c.username);
        open(user);
        auto *avatar = find<AvatarCircle>("avatarCircle");
        EXPECT_EQ(avatar->letter(), QString::fromUtf8(c.letter));
        EXPECT_FALSE(avatar->imageUrl());
    }
}

TEST_F(EditProfileScreenTest, ReturningFromTheAvatarPageTakesTheNewAvatarAndNickname)
{
    open();
    // What the server will answer from now on. The page was opened with the older values, so
    // whatever it shows of these must come from a fetch made later.
    QJsonObject after = alice();
    after.insert("avatar", "/avatars/new");
    after.insert("nickname", "服务器昵称");
    ctx.server.onJson("GET", "/auth/me", 200, after);
    ctx.server.on("GET", "/avatars/new", RestReply{.status = 404});
    click("changeAvatarButton");
    ASSERT_TRUE(qobject_cast<EditAvatarScreen *>(nav->currentPage()));
    // Nothing was uploaded: coming back from the avatar page is enough to fetch the user again.
    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return page->user().value("avatar") == QJsonValue("/avatars/new"); }));
    EXPECT_EQ(page->user().value("nickname"), QJsonValue("服务器昵称"));
    // The field keeps its text; the copied nickname is the new baseline.
    EXPECT_EQ(find<QLineEdit>("nicknameField")->text(), QStringLiteral("小爱"));
    EXPECT_TRUE(find<AvatarCircle>("avatarCircle")->imageUrl().has_value());
    ctx.server.onJson("PATCH", "/auth/me", 200, QJsonObject{{"user", after}});
    // The field still says "小爱" but the baseline is now "服务器昵称", so the untouched form counts as
    // changed and is sent. Had the baseline stayed, the page would close without a request.
    click("saveButton");
    ASSERT_TRUE(closed());
    EXPECT_EQ(patches().size(), 1);
}

TEST_F(EditProfileScreenTest, FieldsKeepTheirHeightUnderTheAppTheme)
{
    // The app's sheet, put back afterwards: its own field minimum must not add
    // to this page's padding.
    struct AppTheme {
        // The member initialisers below run before this body, so they hold the palette, font and
        // sheet from before the theme was applied.
        AppTheme() { applyAppTheme(*qApp); }
        // Runs at the end of the test even when an ASSERT returns early, so the theme does not
        // leak into the tests that follow in the same process.
        ~AppTheme()
        {
            qApp->setStyleSheet(sheet);
            QApplication::setPalette(palette);
            QApplication::setFont(font);
        }
        QPalette palette = QApplication::palette();
        QFont font = QApplication::font();
        QString sheet = qApp->styleSheet();
    } appTheme;
    QJsonObject user = alice();
    // Without a bound number, the one typed below is new, which brings up the code row and with it
    // the fourth field to measure.
    user.remove("phone");
    open(user);
    click("phoneActionButton");
    type("phoneField", QStringLiteral("13912345678"));
    ASSERT_TRUE(find("codeRow")->isVisible());
    // Heights are read after the layout has run for the rows that have just appeared.
    EXPECT_TRUE(test::settle());
    const theme::EditProfileScreenStyle &st = st::editProfileScreen;
    for (const char *name : {"nicknameField", "usernameField", "phoneField"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(find<QLineEdit>(QLatin1String(name))->height(), st.fieldHeight);
    }
    // The code field has a height of its own in the style, so it is checked apart from the others.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("codeField"))->height(), st.codeHeight);
}
