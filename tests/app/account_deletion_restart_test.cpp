#include "app/quillmoss_app.h"
#include "app/start_up.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/me/login_screen.h"
#include "screens/me/profile_menu_row.h"
#include "screens/me/profile_screen.h"
#include "services/app_services.h"
#include "services/local_database.h"
#include "services/onboarding_service.h"
#include "services/preferences.h"
#include "services/sqlite_connection.h"
#include "services/sync_manager.h"
#include "widgets/decision_dialog.h"
#include "widgets/navigator.h"
#include "widgets/text_form_field.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/held_reply.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>

#include <memory>

namespace {

const QString kName = QStringLiteral("只属于注销者的联系人");

// Not a ScreenFixture: each run of the app is a start-up of its own over the
// same preference file, secrets and cache, and a kill is the run dropped halfway.
class AccountDeletionRestartTest : public testing::Test {
protected:
    AccountDeletionRestartTest()
    {
        // Held replies are released by the test, never by a request's own time-out.
        AuthProvider::restoreTimeoutMs = 10 * 60 * 1000;
        // A signed-in account with its remembered password and its cached rows,
        // and a second account's rows beside them.
        ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("tok"));
        ctx.preferences->setString(AuthProvider::userKey, QStringLiteral(R"({"id":"u1","username":"tester"})"));
        ctx.preferences->setBool(OnboardingService::doneKey(QStringLiteral("u1")), true);
        ctx.preferences->setString(AuthProvider::rememberUsernameKey, QStringLiteral("tester"));
        ctx.secrets->put(AuthProvider::rememberPasswordKey, QStringLiteral("secret1"));
        LocalDatabase cache(ctx.cachePath);
        cache.cachePersons({{{"id", "p1"}, {"user_id", "u1"}, {"name", kName}, {"is_active", 1}},
                            {{"id", "p2"}, {"user_id", "u2"}, {"name", "别人的联系人"}, {"is_active", 1}}});
        ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "d1"}, {"is_active", true}});
        ctx.server.onJson("POST", "/auth/refresh", 200, QJsonObject{{"token", "tok"}});
        ctx.server.onJson("POST", "/sync/pull", 200, QJsonObject{{"records", QJsonArray{}}, {"has_more", false}});
        ctx.server.onJson("GET", "/auth/devices", 200, QJsonArray{});
    }
    ~AccountDeletionRestartTest() override
    {
        kill();
        AuthProvider::restoreTimeoutMs = _restoreTimeoutMs;
    }

    // A start of the app whose first tab is the Me page.
    StartUp &start()
    {
        _run = std::make_unique<StartUp>(ctx.preferences->path(), ctx.cachePath);
        StartUp *run = _run.get();
        run->pageFactory = [run](int tab) -> QWidget * {
            return tab == 0 ? new ProfileScreen(*run->stores()) : new QWidget;
        };
        test::await(run->run());
        return *run;
    }
    // The run ends where it stands: nothing of it runs on.
    void kill()
    {
        if (!_run)
            return;
        if (AppServices *services = _run->services()) {
            EXPECT_TRUE(test::spinUntil([&] { return services->sync().status() != SyncStatus::syncing; }, 60000));
        }
        _run.reset();
    }

    // 注销账户 on the Me page, confirmed.
    void deleteOnThePage()
    {
        ProfileScreen *page = nullptr;
        ASSERT_TRUE(test::spinUntil([&] { return (page = _run->window()->findChild<ProfileScreen *>()) != nullptr; }));
        ASSERT_TRUE(test::settle());
        page->row(QStringLiteral("deleteAccount"))->click();
        DecisionDialog *question = nullptr;
        ASSERT_TRUE(
            test::spinUntil([&] { return (question = test::openDialog<DecisionDialog>(_run->window())) != nullptr; }));
        question->confirmButton()->click();
    }

    // What the next start shows and keeps once the server no longer knows the account.
    void expectTheAccountGone()
    {
        ctx.server.onJson("GET", "/auth/me", 401, QJsonObject{{"detail", "Not authenticated"}});
        StartUp &next = start();
        ASSERT_TRUE(test::settle());
        auto *login = qobject_cast<LoginScreen *>(next.window()->navigator()->currentPage());
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->findChild<TextFormField *>("usernameField")->text(), QString());
        EXPECT_EQ(login->findChild<TextFormField *>("passwordField")->text(), QString());
        EXPECT_FALSE(login->findChild<QCheckBox *>("rememberBox")->isChecked());
        EXPECT_FALSE(ctx.secrets->stored(AuthProvider::rememberPasswordKey));
        LocalDatabase &cache = next.services()->database();
        EXPECT_TRUE(cache.getCachedPersons(QStringLiteral("u1")).isEmpty());
        EXPECT_EQ(cache.getCachedPersons(QStringLiteral("u2")).size(), 1);
        EXPECT_FALSE(next.preferences().contains(AuthProvider::deletionKey));
        // No copy of the removed rows waits in the write-ahead log.
        QFile wal(ctx.cachePath + QStringLiteral("-wal"));
        if (wal.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(wal.readAll().contains(kName.toUtf8()));
        }
    }

    const int _restoreTimeoutMs = AuthProvider::restoreTimeoutMs;
    TestContext ctx;
    std::unique_ptr<StartUp> _run;
};

}  // namespace

TEST_F(AccountDeletionRestartTest, AKillBeforeTheAnswerIsHandledIsFinishedByTheNextStart)
{
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "u1"}, {"username", "tester"}});
    start();
    // The server deletes the account; its answer never reaches the app.
    HeldReply held;
    ctx.server.on("DELETE", "/auth/me", held.reply());
    deleteOnThePage();
    ASSERT_TRUE(test::spinUntil([&] { return held.waiting() == 1; }));
    // Forgotten before the request went, and marked.
    EXPECT_FALSE(_run->preferences().contains(AuthProvider::rememberUsernameKey));
    EXPECT_FALSE(ctx.secrets->stored(AuthProvider::rememberPasswordKey));
    EXPECT_EQ(_run->preferences().getString(AuthProvider::deletionKey), QStringLiteral("u1"));
    kill();
    held.release(200, QJsonObject{{"detail", "账户已注销"}});
    ASSERT_TRUE(test::settle());

    expectTheAccountGone();
}

TEST_F(AccountDeletionRestartTest, AKillDuringTheRemovalOfTheRowsIsFinishedByTheNextStart)
{
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "u1"}, {"username", "tester"}});
    start();
    ctx.server.onJson("DELETE", "/auth/me", 200, QJsonObject{{"detail", "账户已注销"}});
    // Another process holds the cache's write lock: the removal waits for it.
    SqliteConnection other;
    other.open(ctx.cachePath);
    other.exec(QStringLiteral("BEGIN IMMEDIATE"));
    deleteOnThePage();
    ASSERT_TRUE(
        test::spinUntil([&] { return _run->window()->navigator()->currentRouteName() == QStringLiteral("/"); }));
    EXPECT_EQ(_run->services()->database().getCachedPersons(QStringLiteral("u1")).size(), 1) << "still waiting";
    EXPECT_EQ(_run->preferences().getString(AuthProvider::deletionKey), QStringLiteral("u1"));
    kill();
    other.exec(QStringLiteral("ROLLBACK"));
    other.close();

    expectTheAccountGone();
}

TEST_F(AccountDeletionRestartTest, ARefusedOrUnansweredDeletionKeepsTheAccount)
{
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "u1"}, {"username", "tester"}});
    start();
    // Refused: nothing is marked, and the remembered sign-in is back.
    ctx.server.onJson("DELETE", "/auth/me", 403, QJsonObject{{"detail", "暂不能注销"}});
    deleteOnThePage();
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("DELETE", "/auth/me") == 1; }));
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(_run->stores()->auth().isSignedIn());
    EXPECT_FALSE(_run->preferences().contains(AuthProvider::deletionKey));
    EXPECT_EQ(_run->preferences().getString(AuthProvider::rememberUsernameKey), QStringLiteral("tester"));
    EXPECT_EQ(ctx.secrets->stored(AuthProvider::rememberPasswordKey), QStringLiteral("secret1"));

    // No answer: the mark stays for a start that can ask; one that the server
    // still knows the account by keeps it and drops the mark.
    RestReply cut;
    cut.drop = true;
    ctx.server.on("DELETE", "/auth/me", cut);
    deleteOnThePage();
    // A cut connection may be tried once more.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("DELETE", "/auth/me") >= 2; }));
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(_run->stores()->auth().isSignedIn());
    EXPECT_EQ(_run->preferences().getString(AuthProvider::deletionKey), QStringLiteral("u1"));
    kill();
    StartUp &next = start();
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(next.stores()->auth().isSignedIn());
    EXPECT_FALSE(next.preferences().contains(AuthProvider::deletionKey));
    EXPECT_EQ(next.services()->database().getCachedPersons(QStringLiteral("u1")).size(), 1);
}
