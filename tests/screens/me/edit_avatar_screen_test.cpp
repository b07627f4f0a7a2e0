/*
 * Drives the avatar page against a fake server: it opens the page, picks an image, uploads it and
 * checks what is shown, sent and announced. The fixture opens the page through its coroutine and
 * replaces the file dialog with a picker that reads the test's `choice`. A test scripts the
 * server's replies, calls `open`, sets `choice` and then calls `upload`, which returns once the
 * page reports the end. `open` has to come first, since it sets `page` and empties the request log
 * that the counts rely on.
 */
#include "config/server_config.h"
#include "screens/me/avatar_circle.h"
#include "screens/me/avatar_picker_native.h"
#include "screens/me/edit_avatar_screen.h"

#include "support/account_screen_fixture.h"
#include "support/qt_printers.h"
#include "support/settle.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Hands out a scripted choice instead of opening a file dialog.
class ScriptedPicker : public AvatarPicker {
public:
    // Keeps references, so a test can set `choice` after the page has taken over the picker and
    // read the number of picks from outside.
    explicit ScriptedPicker(std::optional<QByteArray> &choice, int &calls) : _choice(choice), _calls(calls) {}
    QCoro::Task<std::optional<QByteArray>> pick(QWidget *) override
    {
        ++_calls;
        co_return std::optional<QByteArray>(_choice);
    }

private:
    std::optional<QByteArray> &_choice;
    int &_calls;
};

// Undefined leaves a key out, which differs from an empty string: `user(QJsonValue::Undefined,
// "")` has a blank username and no avatar key.
QJsonObject user(const QJsonValue &avatar = QJsonValue::Undefined, const QJsonValue &username = "alice")
{
    QJsonObject u{{"id", "u1"}};
    if (!username.isUndefined())
        u.insert("username", username);
    if (!avatar.isUndefined())
        u.insert("avatar", avatar);
    return u;
}

class EditAvatarScreenTest : public AccountScreenFixture {
protected:
    void open(const QJsonObject &me)
    {
        start(me);
        // The store's user is the one "/auth/me" gives, as after the Me page's refresh.
        test::await(stores->auth().fetchUser());
        // Forgets the fetch above, so a later count of 1 for "/auth/me" means one refresh made by
        // the page.
        ctx.server.clearRequests();
        // The task is kept because it ends when the page is left; the tests watch `opening` for
        // that.
        opening = std::make_unique<QCoro::Task<void>>(EditAvatarScreen::open(home, *stores));
        page = qobject_cast<EditAvatarScreen *>(nav->currentPage());
        ASSERT_TRUE(page);
        // The picker goes in before any click, so no real dialog can open and block the test.
        page->setPicker(std::make_unique<ScriptedPicker>(choice, picks));
        EXPECT_TRUE(test::settle());
    }
    // Starts an upload from the text button and waits for its end.
    void upload()
    {
        // The spy exists before the click, so an upload that ends inside the click is counted too.
        QSignalSpy done(page.data(), &EditAvatarScreen::uploadFinished);
        find<QPushButton>("chooseButton")->click();
        ASSERT_TRUE(test::spinUntil([&] { return done.count() > 0; }));
    }
    AvatarCircle *avatar() { return find<AvatarCircle>("avatarCircle"); }
    QUrl url(const QString &path) const { return QUrl(ServerConfig::baseUrl() + path); }

    // Empty stands for a dialog closed without a choice, and is what a test gets unless it sets
    // bytes.
    std::optional<QByteArray> choice;
    int picks = 0;
    QPointer<EditAvatarScreen> page;
};

}  // namespace

TEST_F(EditAvatarScreenTest, WithoutAnAvatarTheUserNamesLetterShows)
{
    // An empty avatar string counts as no avatar ("bob" still gives "B"), a Chinese name gives its
    // first character, and an empty username falls back to "U".
    const struct {
        QJsonObject user;
        const char *letter;
    } cases[] = {
        {user(), "A"},
        {user("", "bob"), "B"},
        {user(QJsonValue::Undefined, "张三"), "张"},
        {user(QJsonValue::Undefined, ""), "U"},
    };
    for (const auto &c : cases) {
        // The page goes first, then its task is awaited, and only then do the stores go, because
        // the page and its coroutine were given a reference to them. On the first pass `opening`
        // is still null.
        nav.reset();
        if (opening)
            test::spinUntil([&] { return opening->isReady(); });
        stores.reset();
        open(c.user);
        EXPECT_EQ(avatar()->letter(), QString::fromUtf8(c.letter));
        EXPECT_FALSE(page->avatarUrl());
    }
    // The store never holds a user without "username"; the letter rule covers it.
    EXPECT_EQ(AvatarCircle::letterFor(QString()), QStringLiteral("U"));
}

TEST_F(EditAvatarScreenTest, ShowsTheUsersAvatarFromTheServer)
{
    // The image itself does not matter here, so a 404 will do; the checks are about the address
    // only.
    ctx.server.on("GET", "/avatars/old", RestReply{.status = 404});
    open(user("/avatars/old"));
    EXPECT_EQ(page->avatarUrl(), url("/avatars/old"));
    EXPECT_EQ(avatar()->imageUrl(), url("/avatars/old"));
}

TEST_F(EditAvatarScreenTest, NothingChosenSendsNothing)
{
    open(user());
    // `uploadFinished` comes even when nothing was picked, or this wait would fail.
    upload();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(barsAfter(1), QStringList{QStringLiteral("未选择图片")});
    EXPECT_EQ(ctx.server.count("POST", "/auth/avatar"), 0);
}

TEST_F(EditAvatarScreenTest, AnUploadShowsTheNewAvatarAndRefreshesTheUser)
{
    ctx.server.on("GET", "/avatars/*", RestReply{.status = 404});
    open(user("/avatars/old"));
    // The bytes are no image, yet they are sent: the page leaves judging the format to the server.
    choice = QByteArray("any bytes at all");
    ctx.server.onJson("POST", "/auth/avatar", 200, QJsonObject{{"avatar_url", "/avatars/new"}});
    // The refreshed user names yet another path: the page keeps the uploaded one.
    ctx.server.onJson("GET", "/auth/me", 200, user("/avatars/other"));
    upload();
    ASSERT_EQ(ctx.server.count("POST", "/auth/avatar"), 1);
    EXPECT_EQ(ctx.server.requestsTo("POST", "/auth/avatar").first().header("Authorization"), QByteArray("Bearer tok"));
    // The upload answers with a path only, so the page fetches the user once more to bring the
    // store up to date.
    EXPECT_EQ(ctx.server.count("GET", "/auth/me"), 1);
    EXPECT_EQ(stores->auth().user()->value("avatar"), QJsonValue("/avatars/other"));
    EXPECT_EQ(page->avatarUrl(), url("/avatars/new"));
    EXPECT_EQ(avatar()->imageUrl(), url("/avatars/new"));
    EXPECT_FALSE(page->isUploading());
    EXPECT_EQ(barsAfter(1), QStringList{QStringLiteral("头像上传成功")});
}

TEST_F(EditAvatarScreenTest, AFailedUploadKeepsTheAvatarAndSaysWhy)
{
    // A `detail` from the server is trimmed and shown alone, and a blank one gives the plain
    // fallback. A 200 without a usable "avatar_url" is a failure as well, shown with the prefix,
    // as is a dropped connection.
    const struct {
        RestReply reply;
        const char *text;
    } cases[] = {
        {RestReply::json(413, R"({"detail":"  图片不能超过 5MB "})"), "图片不能超过 5MB"},
        {RestReply::json(500, R"({"detail":""})"), "上传失败"},
        {RestReply::json(200, R"({})"), "上传失败：操作失败，请稍后重试"},
        {RestReply::json(200, "<html>"), "上传失败：服务器返回数据异常，请稍后重试"},
        {RestReply{.drop = true}, "上传失败：网络连接失败，请检查网络后重试"},
    };
    ctx.server.on("GET", "/avatars/*", RestReply{.status = 404});
    open(user("/avatars/old"));
    choice = QByteArray("png");
    int n = 0;
    for (const auto &c : cases) {
        ctx.server.on("POST", "/auth/avatar", c.reply);
        upload();
        // The bars pile up over the cases, so the newest is at n - 1: the third case waits for
        // three bars and reads index 2.
        ++n;
        EXPECT_EQ(barsAfter(n).value(n - 1), QString::fromUtf8(c.text));
        EXPECT_EQ(page->avatarUrl(), url("/avatars/old"));
        EXPECT_FALSE(page->isUploading());
        EXPECT_TRUE(find<QPushButton>("chooseButton")->isEnabled());
    }
    EXPECT_EQ(ctx.server.count("GET", "/auth/me"), 0);
}

TEST_F(EditAvatarScreenTest, WithoutATokenTheUploadIsAbandonedSilently)
{
    open(user());
    choice = QByteArray("png");
    // Signing out after the page has opened leaves it showing with no token to send.
    test::await(stores->auth().logout());
    upload();
    // Gives a late request or notice time to turn up before the checks that there is none.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(ctx.server.count("POST", "/auth/avatar"), 0);
    EXPECT_TRUE(bars.isEmpty());
}

TEST_F(EditAvatarScreenTest, WhileUploadingBothTriggersAreDisabledAndLeavingDropsTheResult)
{
    open(user());
    choice = QByteArray("png");
    // The delay keeps the upload under way while the buttons are checked and the page is left.
    ctx.server.on("POST", "/auth/avatar",
                  RestReply{.status = 200, .body = R"({"avatar_url":"/avatars/new"})", .delayMs = 200});
    find<QPushButton>("chooseButton")->click();
    ASSERT_TRUE(test::spinUntil([&] { return page->isUploading(); }));
    EXPECT_FALSE(find<QPushButton>("chooseButton")->isEnabled());
    EXPECT_FALSE(find<QToolButton>("cameraBadge")->isVisible());
    EXPECT_TRUE(find("busyBadge")->isVisible());
    // A click on the hidden badge must not start a second pick; `picks` staying at 1 shows it.
    find<QToolButton>("cameraBadge")->click();
    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return opening->isReady(); }));
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(ctx.server.count("POST", "/auth/avatar"), 1);
    // The refresh follows a result the page has accepted, so none may be sent once the page is
    // gone.
    EXPECT_EQ(ctx.server.count("GET", "/auth/me"), 0);
    EXPECT_TRUE(bars.isEmpty());
}
