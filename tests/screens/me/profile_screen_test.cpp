/*
 * Runs the profile page inside a Navigator against a scripted server and checks what its card,
 * menu rows, dialogs and sign-out paths do. The tests share the fixture's ctx, stores, nav, page
 * and bars. Replies for the requests a page makes as it opens have to be registered before it is
 * pushed; replies for later actions are set just before the tap. Because the page works
 * asynchronously, a test acts, spins the event loop until a result shows, and settles before it
 * checks that something did not happen. Loops that need a new session rebuild the stores and
 * navigator for each case.
 */
#include "providers/person_provider.h"
#include "providers/transaction_provider.h"
#include "screens/guide/onboarding_center_screen.h"
#include "screens/me/avatar_circle.h"
#include "screens/me/change_password_screen.h"
#include "screens/me/delete_account_verify_dialog.h"
#include "screens/me/edit_profile_screen.h"
#include "screens/me/login_screen.h"
#include "screens/me/privacy_policy_screen.h"
#include "screens/me/profile_menu_row.h"
#include "screens/update/update_notice_dialog.h"
#include "services/local_database.h"
#include "widgets/decision_dialog.h"
#include "widgets/shown_text.h"
#include "widgets/text_form_field.h"

#include "screens/me/devices_sheet.h"
#include "screens/me/feedback_sheet.h"

#include "support/dialog_window.h"
#include "support/held_reply.h"
#include "support/me_page_fixture.h"
#include "support/record_ids.h"
#include "support/server_records.h"
#include "support/window_system_close.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Adds shortcuts for reading the card and tapping rows to the page fixture. They go through the
// current page pointer, so a test that builds its own navigator must assign page before using
// them.
class ProfileScreenTest : public MePageFixture {
protected:
    QString labelText(const char *name) const { return page->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QString letter() const { return page->findChild<AvatarCircle *>()->letter(); }
    void tapRow(const char *name) { page->row(QString::fromLatin1(name))->click(); }

    // Polls for an open dialog of the given type under the navigator. The result of the wait is
    // not reported separately: a null return means that no such dialog appeared in time, so
    // callers check the pointer.
    template <typename Dialog>
    Dialog *waitFor()
    {
        Dialog *dialog = nullptr;
        test::spinUntil([&] { return (dialog = test::openDialog<Dialog>(nav.get())) != nullptr; });
        return dialog;
    }
    DecisionDialog *waitForDecision() { return waitFor<DecisionDialog>(); }
    // Enter as the keyboard gives it: to whatever has the focus, once the dialog has it.
    static bool pressEnter(QWidget *dialog)
    {
        // A new dialog may get the focus some turns of the event loop after it opens. Waiting
        // until the focus widget lies inside the dialog keeps the key from going to the page
        // behind it, or to a null widget.
        const bool focused = test::spinUntil([&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && dialog->isAncestorOf(focus);
        });
        if (focused)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // False means the focus did not arrive and no key was sent.
        return focused;
    }
    // A person and a transaction of the signed-in user, cached by an earlier session.
    void cacheUsersRows()
    {
        // The rows belong to user u1, the id the signed-in user has in these tests; the cache is
        // later read by that id.
        ctx.database().cachePersons({{{"id", "p1"}, {"user_id", "u1"}, {"name", "张三"}, {"is_active", 1}}});
        QJsonObject spent = test::transactionRecord("x1", "expense", 12.5, "2026-12-01");
        spent.insert("is_active", 1);
        ctx.database().cacheTransactions({spent});
    }
};

}  // namespace

TEST_F(ProfileScreenTest, CardShowsTheReloadedUser)
{
    // The letter is the first character of the username in upper case: "alice" gives A and "Bob"
    // gives B, while an empty or missing username gives U. The nickname does not stand in for it,
    // as the third case shows with nickname N and letter U. A null, missing or empty value shows
    // as 未设置.
    const struct {
        QJsonObject user;
        const char *letter;
        const char *nickname;
        const char *bio;
    } cases[] = {
        {QJsonObject{{"id", "u1"}, {"username", "alice"}, {"nickname", "爱丽丝"}, {"bio", "你好"}}, "A", "爱丽丝",
         "你好"},
        {QJsonObject{{"id", "u1"}, {"username", ""}, {"nickname", QJsonValue::Null}, {"bio", ""}}, "U", "未设置",
         "未设置"},
        {QJsonObject{{"id", "u1"}, {"nickname", "N"}, {"avatar", ""}}, "U", "N", "未设置"},
        {QJsonObject{{"id", "u1"}, {"username", "Bob"}}, "B", "未设置", "未设置"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        // Fresh stores and a fresh navigator keep the previous case's user from satisfying the
        // wait below.
        stores.reset();
        nav.reset();
        signIn(c.user);
        openPage();
        // Comparing the whole JSON, rather than checking that some user is present, makes sure the
        // labels are read once this case's user is in place.
        ASSERT_TRUE(test::spinUntil([&] { return page->user() && page->user()->toJson() == c.user; }));
        EXPECT_EQ(letter(), QString::fromUtf8(c.letter));
        EXPECT_EQ(labelText("nicknameLabel"), QString::fromUtf8(c.nickname));
        EXPECT_EQ(labelText("bioLabel"), QString::fromUtf8(c.bio));
        EXPECT_EQ(ctx.server.requestsTo("GET", "/auth/me").first().header("Authorization"), QByteArray("Bearer tok"));
    }
}

TEST_F(ProfileScreenTest, AHugeNicknameAndBioAreCutForTheCard)
{
    // The nickname is 25 times the display limit. The bio repeats a two-character word 12 times
    // the limit, which makes it 24 times as long.
    const QString nickname = QStringLiteral("长").repeated(25 * ui::maxShownChars);
    const QString bio = QStringLiteral("签名").repeated(12 * ui::maxShownChars);
    const QJsonObject user{{"id", "u1"}, {"username", "alice"}, {"nickname", nickname}, {"bio", bio}};
    signIn(user);
    openPage();
    ASSERT_TRUE(test::spinUntil([&] { return page->user() && page->user()->toJson() == user; }));
    EXPECT_EQ(labelText("nicknameLabel"), ui::shownText(nickname));
    EXPECT_EQ(labelText("nicknameLabel").size(), ui::maxShownChars);
    // The bio comes out strictly shorter than the limit, so it is cut further than the nickname,
    // which fills the limit exactly. Its start has to survive the cut, and the tooltip is bounded
    // as well.
    EXPECT_LT(labelText("bioLabel").size(), ui::maxShownChars);
    EXPECT_TRUE(labelText("bioLabel").startsWith(QStringLiteral("签名")));
    EXPECT_LE(page->findChild<QLabel *>(QStringLiteral("bioLabel"))->toolTip().size(), ui::maxShownChars);
}

TEST_F(ProfileScreenTest, TheTabsRowsOpenProfileEditingAndThePasswordPage)
{
    // Has to be set before openPage(), which builds the page.
    tabPage = true;
    openPage();
    // Later checks count from this baseline, so they hold however many loads opening the page
    // took. With a baseline of 1, closing the editor must bring the count to at least 2 and the
    // password page to at least 3.
    const int userLoads = ctx.server.count("GET", "/auth/me");
    page->row(QStringLiteral("editProfile"))->click();
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<EditProfileScreen *>(nav->currentPage()) != nullptr; }));
    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentPage() == page; }));
    // Closing the editor reloads the user; let that end before the stores go.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/auth/me") > userLoads; }));
    EXPECT_TRUE(test::settle());
    page->row(QStringLiteral("changePassword"))->click();
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<ChangePasswordScreen *>(nav->currentPage()) != nullptr; }));
    // The password page refreshes the user as it opens.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/auth/me") > userLoads + 1; }));
    EXPECT_TRUE(test::settle());
    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentPage() == page; }));
}

TEST_F(ProfileScreenTest, BeforeTheReloadThePageGoesByTheStoredUser)
{
    QJsonObject user = defaultUser();
    user.insert("phone", "13812345678");
    signIn(user);
    // A slow link: the reload is asked for and its answer still to come.
    HeldReply held;
    // The held reply is registered before the page is pushed, so the page's first reload already
    // meets it.
    ctx.server.on("GET", "/auth/me", held.reply());
    ctx.server.onJson("GET", "/auth/devices", 200, QJsonArray());
    nav = std::make_unique<Navigator>([this](const QString &) { return new ProfileScreen(*stores); });
    nav->show();
    nav->pushNamed("/home");
    // labelText(), letter() and tapRow() read this pointer, so it is assigned before any of them
    // is called.
    page = qobject_cast<ProfileScreen *>(nav->currentPage());
    // One waiting request proves that the reload was sent and is unanswered. What the card shows
    // from here until the release can come only from the stored user.
    ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 1; }));
    test::runPostedEvents();
    EXPECT_EQ(labelText("nicknameLabel"), QStringLiteral("小测"));
    EXPECT_EQ(letter(), QStringLiteral("T"));

    // A phone-bound account is deleted with a code, whether or not the reload came.
    tapRow("deleteAccount");
    DeleteAccountVerifyDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<DeleteAccountVerifyDialog>(nav.get())); }));
    // The plain question belongs to accounts without a phone; finding none shows that the stored
    // phone number was enough to choose the code dialog.
    EXPECT_EQ(test::openDialog<DecisionDialog>(nav.get()), nullptr);
    // The mask keeps the first three and the last four digits: 13812345678 becomes 138****5678.
    EXPECT_EQ(dialog->phoneLabel()->text(), QStringLiteral("已绑定手机号：138****5678"));
    dialog->reject();
    // The late answer arrives after the dialog was dismissed. It must leave the card as it was,
    // and no deletion may have been sent.
    held.release(200, user);
    ASSERT_TRUE(test::settle());
    EXPECT_EQ(labelText("nicknameLabel"), QStringLiteral("小测"));
    EXPECT_EQ(ctx.server.count("DELETE", "/auth/me"), 0);
}

TEST_F(ProfileScreenTest, FailedReloadShowsWhatTheStoreStillHolds)
{
    const struct {
        int status;
        const char *nickname;
    } cases[] = {
        // A 401 drops the store's user: the card keeps its placeholders.
        {401, "未设置"},
        // Any other failure keeps the store's previous user, which the card then shows.
        {500, "小测"},
    };
    for (const auto &c : cases) {
        stores.reset();
        nav.reset();
        signIn();
        ctx.server.onJson("GET", "/auth/me", c.status, QJsonObject{});
        openPage(QJsonArray(), 800, false);
        EXPECT_TRUE(test::settle());
        // The user is absent after the 401 and present after the 500, the same split the nickname
        // shows on the card.
        EXPECT_EQ(page->user().has_value(), c.status != 401) << c.status;
        EXPECT_EQ(labelText("nicknameLabel"), QString::fromUtf8(c.nickname)) << c.status;
    }
}

TEST_F(ProfileScreenTest, MenuRowsInOrder)
{
    // Three devices, which the devices row below has to report as "3 台设备".
    openPage(QJsonArray{QJsonObject{{"id", "d1"}}, QJsonObject{{"id", "d2"}}, QJsonObject{{"id", "d3"}}});
    const struct {
        const char *name;
        const char *title;
        const char *subtitle;
    } rows[] = {
        {"editProfile", "编辑资料", ""},
        {"changePassword", "修改密码", ""},
        {"onboarding", "操作引导", "主流程上手 · 分模块重看"},
        {"feedback", "意见反馈", "功能建议 · Bug 上报"},
        {"devices", "登录设备", "3 台设备"},
        {"privacy", "隐私政策", ""},
        {"version", "版本", "v0.6.8（点击检查更新）"},
        {"deleteAccount", "注销账户", ""},
    };
    // Starts below zero so that a first row at y = 0 still counts as lower than the one before it.
    int lastY = -1;
    for (const auto &r : rows) {
        ProfileMenuRow *row = page->row(QString::fromLatin1(r.name));
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(row->title(), QString::fromUtf8(r.title));
        EXPECT_EQ(row->subtitle(), QString::fromUtf8(r.subtitle)) << r.name;
        // Mapped to the page because a row's own y is relative to its parent; rows in different
        // containers could not be compared otherwise.
        const int y = row->mapTo(page, QPoint(0, 0)).y();
        EXPECT_GT(y, lastY) << r.name;
        lastY = y;
    }
    EXPECT_EQ(page->row("deleteAccount")->kind(), ProfileMenuRow::Kind::Destructive);
    auto *signOut = page->findChild<QPushButton *>("signOutButton");
    // After the loop lastY holds the top of the deleteAccount row, so this places the sign-out
    // button below the whole menu.
    EXPECT_GT(signOut->mapTo(page, QPoint(0, 0)).y(), lastY);
    EXPECT_GE(signOut->height(), 48);
}

TEST_F(ProfileScreenTest, DevicesRowCountsTheFetchedList)
{
    const struct {
        QJsonValue reply;
        int status;
        const char *subtitle;
    } cases[] = {
        {QJsonArray(), 200, "暂无设备"},
        {QJsonArray{QJsonObject{{"id", "d1"}}}, 200, "1 台设备"},
        // Neither a refusal nor an object reply gives a list: the number is not known.
        {QJsonArray{QJsonObject{{"id", "d1"}}}, 500, "设备列表加载失败"},
        {QJsonObject{{"items", QJsonArray{QJsonObject{{"id", "d1"}}}}}, 200, "设备列表加载失败"},
    };
    for (const auto &c : cases) {
        stores.reset();
        nav.reset();
        signIn();
        // The reply must be in place before the page is pushed, since the device list is requested
        // as the page opens.
        ctx.server.onJson("GET", "/auth/devices", c.status, c.reply);
        nav = std::make_unique<Navigator>([this](const QString &) { return new ProfileScreen(*stores); });
        nav->show();
        nav->pushNamed("/home");
        page = qobject_cast<ProfileScreen *>(nav->currentPage());
        ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/auth/devices") == 1; }));
        // The request is counted before its answer has been handled, so the subtitle needs a wait
        // of its own. On a failure the message prints the text that was there instead.
        EXPECT_TRUE(test::spinUntil([&] { return page->row("devices")->subtitle() == QString::fromUtf8(c.subtitle); }))
            << c.status << " " << page->row("devices")->subtitle().toStdString();
        EXPECT_TRUE(test::settle());
        const RestRequest request = ctx.server.requestsTo("GET", "/auth/devices").first();
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer tok"));
        // toLongLong() gives 0 and clears the flag for a missing or non-numeric value, so the two
        // checks together demand a positive whole number in _t.
        bool isNumber = false;
        EXPECT_GT(request.queryValue("_t").toLongLong(&isNumber), 0);
        EXPECT_TRUE(isNumber);
    }
    // A 401 on the device list does not sign the user out.
    EXPECT_TRUE(stores->auth().isSignedIn());
}

TEST_F(ProfileScreenTest, ADeviceListThatCouldNotBeLoadedIsNotAnEmptyOne)
{
    // A dropped connection gives no HTTP status at all, unlike the 503 in the second case; both
    // must end in the same failure text.
    RestReply offline;
    offline.drop = true;
    const struct {
        const char *what;
        RestReply reply;
    } cases[] = {
        {"offline", offline},
        {"refused", RestReply::json(503, toJsonBytes(QJsonObject{{"detail", "维护中"}}))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        closeNavigator();
        stores.reset();
        signIn();
        ctx.server.on("GET", "/auth/devices", c.reply);
        nav = std::make_unique<Navigator>([this](const QString &) { return new ProfileScreen(*stores); });
        nav->show();
        nav->pushNamed("/home");
        page = qobject_cast<ProfileScreen *>(nav->currentPage());
        // A cut connection may be tried once more.
        ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("GET", "/auth/devices") >= 1; }));
        ASSERT_TRUE(test::settle());
        EXPECT_EQ(page->row("devices")->subtitle(), QStringLiteral("设备列表加载失败"));

        // The sheet opened from the failed row has to repeat the failure in the label named
        // devicesEmpty, and its heading carries no number of devices.
        page->row("devices")->click();
        auto *sheet = waitFor<DevicesSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->heading()->text(), QStringLiteral("登录设备"));
        EXPECT_EQ(sheet->findChild<QLabel *>("devicesEmpty")->text(), QStringLiteral("设备列表加载失败"));
        // Closed and settled here so that the sheet is gone before the next case closes the
        // navigator.
        sheet->dismiss();
        ASSERT_TRUE(test::settle());
    }
}

TEST_F(ProfileScreenTest, VersionCheckOutcomes)
{
    openPage();
    // The running version is 0.6.8. An equal latest gives the bar, and 0.7.0 gives a prompt that
    // can be dismissed. In the last case latest is still 0.6.8, but a min of 0.6.9 lies above the
    // running version, which forces the prompt without any force field in the reply.
    const struct {
        int status;
        QJsonObject body;
        const char *bar;  // "" when the update prompt opens instead
        bool forced;
    } cases[] = {
        {503, QJsonObject{}, "检查更新失败，请稍后重试", false},
        {200, QJsonObject{{"latest", "0.6.8"}, {"min", "0.1.0"}, {"force", false}}, "已是最新版本 v0.6.8", false},
        {200, QJsonObject{{"latest", "0.7.0"}, {"min", "0.1.0"}}, "", false},
        {200, QJsonObject{{"latest", "0.6.8"}, {"min", "0.6.9"}}, "", true},
    };
    for (const auto &c : cases) {
        // A message left from an earlier case would end the wait below at once.
        bars.clear();
        ctx.server.onJson("GET", "/app/version", c.status, c.body);
        tapRow("version");
        // Tests the first character: for "" that is the terminating zero, which selects the prompt
        // branch.
        if (*c.bar) {
            ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); })) << c.bar;
            EXPECT_EQ(bars.first(), QString::fromUtf8(c.bar));
            EXPECT_EQ(test::openDialog<UpdateNoticeDialog>(nav.get()), nullptr);
            continue;
        }
        UpdateNoticeDialog *dialog = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<UpdateNoticeDialog>(nav.get())); }));
        // The forced prompt ignores a dismissal.
        dialog->reject();
        EXPECT_TRUE(test::settle());
        EXPECT_EQ(test::openDialog<UpdateNoticeDialog>(nav.get()) != nullptr, c.forced);
        // Since reject() leaves the forced prompt open, it is ended through done(), which keeps it
        // from staying over the page when the test finishes.
        if (c.forced)
            dialog->done(QDialog::Accepted);
        EXPECT_TRUE(test::settle());
        EXPECT_TRUE(bars.isEmpty());
    }
}

TEST_F(ProfileScreenTest, SignOutOnlyAfterConfirming)
{
    openPage();
    // "取消" and a dismissal keep the user signed in.
    for (int way = 0; way < 2; ++way) {
        page->findChild<QPushButton *>("signOutButton")->click();
        DecisionDialog *dialog = waitForDecision();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("退出登录"));
        EXPECT_EQ(dialog->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要退出登录吗？"));
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("退出"));
        if (way == 0)
            dialog->cancelButton()->click();
        else
            dialog->reject();
        EXPECT_TRUE(test::settle());
        EXPECT_TRUE(stores->auth().isSignedIn());
        EXPECT_EQ(nav->currentRouteName(), QStringLiteral("/home"));
    }
    page->findChild<QPushButton *>("signOutButton")->click();
    waitForDecision()->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentRouteName() == QStringLiteral("/login"); }));
    // Signing out clears the token in memory and also the user saved in the preferences, from
    // which a later start could otherwise restore it.
    EXPECT_FALSE(stores->auth().token());
    EXPECT_FALSE(ctx.preferences->getString(AuthProvider::userKey));
}

TEST_F(ProfileScreenTest, EditProfileGetsACopyAndTheCardReloadsAfterwards)
{
    openPage();
    QJsonObject received;
    // Stands in for the user closing the editor. It is declared outside the opener because the
    // suspended coroutine refers to it, as it does to received, so both must outlive the wait.
    QTimer closeEditor;
    closeEditor.setSingleShot(true);
    page->setEditProfileOpener([&](QWidget *context, User user) -> QCoro::Task<void> {
        EXPECT_EQ(context, page.data());
        received = user.toJson();
        // The user came by value and was recorded one line earlier, so this change can reach
        // neither received nor the card.
        user.set("nickname", "改在副本里");
        // The page awaits this task, so the editor counts as open until the timer fires.
        co_await qCoro(&closeEditor, &QTimer::timeout);
    });
    // Set after the page has opened: the first load brought 小测, and the new nickname can reach the
    // card only through a second load.
    ctx.server.onJson("GET", "/auth/me", 200,
                      QJsonObject{{"id", "u1"}, {"username", "tester"}, {"nickname", "新昵称"}, {"bio", "新签名"}});
    tapRow("editProfile");
    ASSERT_TRUE(test::spinUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, defaultUser());
    // Gives a premature reload time to show up; without it the count of 1 below would prove
    // little.
    EXPECT_TRUE(test::settle());
    // Nothing is reloaded while the editor is open, and the copy's change stays there.
    EXPECT_EQ(ctx.server.count("GET", "/auth/me"), 1);
    EXPECT_EQ(labelText("nicknameLabel"), QStringLiteral("小测"));
    closeEditor.start(0);
    ASSERT_TRUE(test::spinUntil([&] { return labelText("nicknameLabel") == QStringLiteral("新昵称"); }));
    EXPECT_EQ(labelText("bioLabel"), QStringLiteral("新签名"));
    EXPECT_EQ(ctx.server.count("GET", "/auth/me"), 2);
}

TEST_F(ProfileScreenTest, ChangePasswordAndOnboardingAndPrivacyOpenTheirPages)
{
    openPage();
    QWidget *passwordContext = nullptr;
    // Replaces the real password page, so this test checks just the call and the context it gets.
    // No route is pushed, and there is nothing to pop before the next tap.
    page->setChangePasswordOpener([&](QWidget *context) { passwordContext = context; });
    tapRow("changePassword");
    ASSERT_TRUE(test::spinUntil([&] { return passwordContext != nullptr; }));
    EXPECT_EQ(passwordContext, page.data());

    tapRow("onboarding");
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<OnboardingCenterScreen *>(nav->currentPage()); }));
    // Opened from the menu, the guide comes without its "later" choice.
    EXPECT_FALSE(qobject_cast<OnboardingCenterScreen *>(nav->currentPage())->showLater());
    nav->pop();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentPage() == page.data(); }));

    tapRow("privacy");
    ASSERT_TRUE(test::spinUntil([&] { return qobject_cast<PrivacyPolicyScreen *>(nav->currentPage()); }));
    // Leaves through the page's own back button rather than nav->pop(), so the button's connection
    // is tested too.
    nav->currentPage()->findChild<QAbstractButton *>("backButton")->click();
    test::spinUntil([&] { return nav->currentPage() == page.data(); });
    EXPECT_EQ(nav->currentPage(), page.data());
    // None of these pages reloads the user.
    EXPECT_EQ(ctx.server.count("GET", "/auth/me"), 1);
}

TEST_F(ProfileScreenTest, DeletionWithoutPhoneAsksOnceThenDeletes)
{
    openPage();
    // Dismissed or cancelled: nothing is sent.
    for (int way = 0; way < 2; ++way) {
        tapRow("deleteAccount");
        DecisionDialog *dialog = waitForDecision();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("注销账户"));
        // The question uses the same warning text that the code dialog class defines.
        EXPECT_EQ(dialog->findChild<QLabel *>("dialogContent")->text(), DeleteAccountVerifyDialog::warningText);
        EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("确认注销"));
        EXPECT_NE(dialog->findChild<QWidget *>("dialogIcon"), nullptr);
        way == 0 ? dialog->cancelButton()->click() : dialog->reject();
        EXPECT_TRUE(test::settle());
    }
    EXPECT_EQ(ctx.server.count("DELETE", "/auth/me"), 0);

    // Refused: the server's text, the user stays.
    ctx.server.onJson("DELETE", "/auth/me", 403, QJsonObject{{"detail", "暂不能注销"}});
    tapRow("deleteAccount");
    waitForDecision()->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{"暂不能注销"});
    EXPECT_TRUE(stores->auth().isSignedIn());
    EXPECT_EQ(nav->currentRouteName(), QStringLiteral("/home"));

    // The refusal's message has to go first, or the wait for a bar after the successful deletion
    // would end on the old one.
    bars.clear();
    ctx.server.onJson("DELETE", "/auth/me", 200, QJsonObject{{"detail", "账户已注销"}});
    tapRow("deleteAccount");
    waitForDecision()->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentRouteName() == QStringLiteral("/login"); }));
    // last() picks the accepted request, because the refused one was recorded before it. An
    // account without a phone sends no verification code.
    EXPECT_TRUE(ctx.server.requestsTo("DELETE", "/auth/me").last().header("X-Verification-Code").isEmpty());
    // The message is waited for separately, after the route has already changed to /login, so it
    // is not lost when the page goes.
    ASSERT_TRUE(test::spinUntil([&] { return !bars.isEmpty(); }));
    EXPECT_EQ(bars, QStringList{"账户已注销"});
    EXPECT_TRUE(test::settle());
    EXPECT_FALSE(stores->auth().token());
    EXPECT_FALSE(ctx.preferences->getString(AuthProvider::userKey));
}

TEST_F(ProfileScreenTest, DeletionWithABoundPhoneGoesThroughTheCode)
{
    QJsonObject user = defaultUser();
    user.insert("phone", "13812345678");
    signIn(user);
    openPage();
    ASSERT_TRUE(test::spinUntil([&] { return page->user().has_value(); }));
    tapRow("deleteAccount");
    DeleteAccountVerifyDialog *dialog = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (dialog = test::openDialog<DeleteAccountVerifyDialog>(nav.get())); }));
    EXPECT_EQ(test::openDialog<DecisionDialog>(nav.get()), nullptr);
    EXPECT_EQ(dialog->phoneLabel()->text(), QStringLiteral("已绑定手机号：138****5678"));

    ctx.server.onJson("DELETE", "/auth/me", 200, QJsonObject{});
    dialog->codeField()->setText("123456");
    dialog->verifyButton()->click();
    DecisionDialog *confirm = nullptr;
    // The final question opens over the code dialog, so the search starts from that dialog instead
    // of the navigator.
    ASSERT_TRUE(test::spinUntil([&] { return (confirm = test::openDialog<DecisionDialog>(dialog)); }));
    confirm->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentRouteName() == QStringLiteral("/login"); }));
    // The typed code travels in a request header. Nothing was deleted earlier in this test, so
    // first() is the request just sent.
    EXPECT_EQ(ctx.server.requestsTo("DELETE", "/auth/me").first().header("X-Verification-Code"), QByteArray("123456"));
    // This path shows no bar.
    EXPECT_TRUE(test::settle());
    EXPECT_TRUE(bars.isEmpty());
    EXPECT_FALSE(stores->auth().token());
}

TEST_F(ProfileScreenTest, AVisitKeepsTheSignedInUserForTheOtherTabs)
{
    cacheUsersRows();
    openPage();
    EXPECT_EQ(stores->auth().userId(), QStringLiteral("u1"));

    // The server goes down: the people and money tabs read the user's cached rows.
    ctx.server.onJson("GET", "/persons/", 503, QJsonObject{{"detail", "down"}});
    ctx.server.onJson("GET", "/transactions/", 503, QJsonObject{{"detail", "down"}});
    const std::optional<QString> userId = stores->auth().userId();
    // Both loads get a 503, so the lists can be filled only from the cached rows p1 and x1. That
    // works only while the store still knows the user id after the visit to this page.
    test::await(stores->persons().loadPersons(true));
    test::await(stores->transactions().loadTransactions());
    EXPECT_EQ(test::idsOf(stores->persons().persons()), QStringList{"p1"});
    EXPECT_EQ(test::idsOf(stores->transactions().transactions()), QStringList{"x1"});
}

TEST_F(ProfileScreenTest, ADeletedAccountLeavesNeitherRowsNorAFilledSignInPage)
{
    cacheUsersRows();
    signIn();
    // Saved before the deletion so that there is something to clear; otherwise the empty fields at
    // the end would prove nothing.
    test::await(stores->auth().saveRememberedCredentials(QStringLiteral("tester"), QStringLiteral("secret1")));
    openPage();
    ctx.server.onJson("DELETE", "/auth/me", 200, QJsonObject{});
    tapRow("deleteAccount");
    waitForDecision()->confirmButton()->click();
    ASSERT_TRUE(test::spinUntil([&] { return nav->currentRouteName() == QStringLiteral("/login"); }));
    EXPECT_TRUE(test::settle());

    // Both caches are read by the deleted user's id, the same id under which the rows were stored.
    EXPECT_TRUE(ctx.database().getCachedPersons(QStringLiteral("u1")).isEmpty());
    EXPECT_TRUE(ctx.database().getCachedTransactions(QStringLiteral("u1")).isEmpty());
    // A new sign-in page on the same auth store would show any credentials still remembered.
    // Settling first gives it time to fill its fields before they are checked for being empty.
    LoginScreen login(stores->auth(), [] {});
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(login.findChild<TextFormField *>("usernameField")->text(), QString());
    EXPECT_EQ(login.findChild<TextFormField *>("passwordField")->text(), QString());
    EXPECT_FALSE(login.findChild<QCheckBox *>("rememberBox")->isChecked());
}

TEST_F(ProfileScreenTest, EnterAnswersTheQuestionAsTheFocusSays)
{
    const struct {
        const char *action;
        const char *title;
    } cases[] = {
        {"signOut", "退出登录"},
        {"deleteAccount", "注销账户"},
    };
    // One reply serves both cases, because signing out sends no DELETE.
    ctx.server.onJson("DELETE", "/auth/me", 200, QJsonObject{});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        // The sign-out case ends on /login without a user, so the next case needs a new session
        // and page.
        closeNavigator();
        stores.reset();
        openPage();
        // Opens the question anew at each call: once for the refusal and once for the acceptance.
        const auto ask = [&] {
            if (QLatin1String(c.action) == QLatin1String("signOut"))
                page->findChild<QPushButton *>("signOutButton")->click();
            else
                tapRow(c.action);
            return waitForDecision();
        };
        // The focus moved back to 取消: Enter says no.
        DecisionDialog *dialog = ask();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title));
        // The dialog opens with the focus on its confirm button. The test waits for that, because
        // Shift+Tab sent earlier would start from another widget.
        ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == dialog->confirmButton(); }));
        QTest::keyClick(dialog->confirmButton(), Qt::Key_Backtab);
        // Has to hold before Enter is sent; with the focus still on the confirm button the key
        // would carry out the action.
        ASSERT_EQ(QApplication::focusWidget(), dialog->cancelButton());
        ASSERT_TRUE(pressEnter(dialog));
        ASSERT_TRUE(test::spinUntil([&] { return test::openDialog<DecisionDialog>(nav.get()) == nullptr; }));
        EXPECT_TRUE(test::settle());
        EXPECT_TRUE(stores->auth().isSignedIn());

        // As it opens: Enter takes the question's own action.
        ASSERT_TRUE(pressEnter(ask()));
        ASSERT_TRUE(test::spinUntil([&] { return nav->currentRouteName() == QStringLiteral("/login"); }));
        EXPECT_FALSE(stores->auth().isSignedIn());
        EXPECT_TRUE(test::settle());
    }
    // Four questions were asked, two for each action, and just the accepted deletion reached the
    // server.
    EXPECT_EQ(ctx.server.count("DELETE", "/auth/me"), 1);
}

TEST_F(ProfileScreenTest, AWindowCloseRequestClosesTheWindowOverAnySheet)
{
    openPage(QJsonArray{QJsonObject{{"id", "d1"}}});
    const struct {
        const char *what;
        // Returns a plain QWidget pointer so that sheets and dialogs of different types share one
        // loop.
        std::function<QWidget *()> open;
    } cases[] = {
        {"devices sheet",
         [this]() -> QWidget * {
             tapRow("devices");
             return waitFor<DevicesSheet>();
         }},
        {"feedback sheet",
         [this]() -> QWidget * {
             tapRow("feedback");
             return waitFor<FeedbackSheet>();
         }},
        {"sign-out question",
         [this]() -> QWidget * {
             page->findChild<QPushButton *>("signOutButton")->click();
             return waitForDecision();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case closed the window, so it is shown again; the page and the session are
        // still the same ones.
        nav->show();
        // The sheet may be deleted when it closes. QPointer then turns null, so the wait below can
        // accept either a deleted or a hidden sheet without touching freed memory.
        QPointer<QWidget> sheet = c.open();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->isVisible());
        // The title bar's close button, while the event loop is idle.
        EXPECT_TRUE(test::requestWindowClose(nav.get()));
        EXPECT_FALSE(nav->isVisible());
        EXPECT_TRUE(test::spinUntil([&] { return !sheet || !sheet->isVisible(); }));
        EXPECT_TRUE(test::settle());
        // Closing the window is no answer to the sign-out question, so the user stays signed in.
        EXPECT_TRUE(stores->auth().isSignedIn());
    }
}
