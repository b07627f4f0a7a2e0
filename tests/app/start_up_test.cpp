/*
 * Runs whole start-ups against a scripted server and checks what the user meets: the route, the
 * guard's page or spinner, notices, and which requests went out in what order. A test first
 * prepares the stored sign-in, the server's replies and the files, then makes a StartUp through
 * the fixture and calls run(). Most tests await the run at once; those about a slow restore keep
 * it pending, hold replies back and release them step by step. The fixture owns the start-ups and
 * lets their syncs end before it destroys them.
 */
#include "app/auth_guard.h"
#include "app/quillmoss_app.h"
#include "app/start_up.h"
#include "models/pending_update.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/shell/main_screen.h"
#include "services/app_services.h"
#include "services/download_service.h"
#include "services/preferences.h"
#include "widgets/navigator.h"
#include "widgets/notice_dialog.h"
#include "widgets/progress_spinner.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/held_reply.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <vector>

namespace {

// Not a ScreenFixture: the start-up under test makes its own services, stores and window.
class StartUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Held replies are released by the test, never by a request's own time-out.
        AuthProvider::restoreTimeoutMs = 10 * 60 * 1000;
    }
    void TearDown() override
    {
        // A sync the start-up began must end before its services go.
        for (const auto &startUp : _startUps) {
            // A start-up may have no services, in which case there is no sync to wait for.
            if (AppServices *services = startUp->services()) {
                EXPECT_TRUE(test::spinUntil([&] { return services->sync().status() != SyncStatus::syncing; }, 60000));
            }
        }
        // The start-ups are destroyed while ctx, whose preference file and cache they were given,
        // still exists. The static time-out is then put back for the tests that follow in this
        // process.
        _startUps.clear();
        AuthProvider::restoreTimeoutMs = _restoreTimeoutMs;
    }

    // A start-up over this test's preference file (as the test left it) and
    // cache; it lasts until the test has ended.
    StartUp &newStartUp()
    {
        // The vector holds pointers, so the reference returned here stays valid when a later call
        // makes the vector grow.
        StartUp &startUp = *_startUps.emplace_back(std::make_unique<StartUp>(ctx.preferences->path(), ctx.cachePath));
        // The shell's real pages start loads that would outlive this test's stores.
        startUp.pageFactory = [](int) { return new QWidget; };
        return startUp;
    }

    // A sign-in a previous run stored, and a server that answers the restore and the sync at once.
    void signedInBefore()
    {
        // A stored sign-in has two halves, the token in the secret store and the user in the
        // preferences; both must be there before run() looks for them.
        ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("tok"));
        ctx.preferences->setString(AuthProvider::userKey, QStringLiteral(R"({"id":"u1","username":"a"})"));
        ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", "u1"}, {"username", "a"}});
        ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "d1"}, {"is_active", true}});
        ctx.server.onJson("POST", "/auth/refresh", 200, QJsonObject{{"token", "tok"}});
        ctx.server.onJson("POST", "/sync/pull", 200, QJsonObject{{"records", QJsonArray{}}, {"has_more", false}});
    }

    // Initialised when the fixture is constructed, before SetUp() overwrites the static, so it
    // holds the value from before the test.
    const int _restoreTimeoutMs = AuthProvider::restoreTimeoutMs;
    TestContext ctx;
    std::vector<std::unique_ptr<StartUp>> _startUps;
};

QStringList paths(const QList<RestRequest> &requests)
{
    QStringList out;
    for (const auto &r : requests)
        out << r.path;
    return out;
}

}  // namespace

TEST_F(StartUpTest, RestoresTheSignInThenSyncsAndOpensTheShell)
{
    signedInBefore();

    StartUp &startUp = newStartUp();
    startUp.showWindow = false;
    test::await(startUp.run());
    // Waited for separately, so the test does not rely on run() lasting until the sync has ended.
    // Each reply is an empty page with has_more false, so paging adds no requests, and the
    // condition holds only while the count is exactly 7.
    ASSERT_TRUE(test::spinUntil([&] { return ctx.server.count("POST", "/sync/pull") == 7; }));

    const QStringList order = paths(ctx.server.requests());
    EXPECT_EQ(order.first(), QStringLiteral("/auth/me"));
    // indexOf() gives the first occurrence, or -1 for a path that was not requested. A missing
    // registration fails here, since 0 < -1 is false, although -1 would pass as the smaller side
    // of the next comparison.
    EXPECT_LT(order.indexOf("/auth/me"), order.indexOf("/auth/devices/register"));
    EXPECT_LT(order.indexOf("/auth/devices/register"), order.indexOf("/sync/pull"));
    EXPECT_TRUE(order.contains("/auth/refresh"));
    EXPECT_EQ(startUp.window()->initialRoute(), QStringLiteral("/home"));
    EXPECT_EQ(startUp.window()->navigator()->currentRouteName(), QStringLiteral("/home"));
}

namespace {

// Finds the first visible notice, or null. It looks among the top-level widgets as well as the
// window's children, so it does not matter whether the notice is a window of its own; a notice met
// in both lists does no harm.
NoticeDialog *shownNotice(QWidget *window)
{
    QList<QWidget *> candidates = QApplication::topLevelWidgets();
    for (NoticeDialog *child : window->findChildren<NoticeDialog *>())
        candidates.append(child);
    for (QWidget *w : candidates) {
        if (auto *notice = qobject_cast<NoticeDialog *>(w); notice && notice->isVisible())
            return notice;
    }
    return nullptr;
}

}  // namespace

TEST_F(StartUpTest, ABrokenCacheFileIsToldInTheWindow)
{
    QFile broken(ctx.cachePath);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // 16 characters repeated 500 times put 8000 bytes of plain text where the start-up expects its
    // cache.
    broken.write(QByteArray("not a database, ").repeated(500));
    broken.close();
    // The sign-in and the sync are given good replies, so the cache file is the one thing wrong in
    // this run.
    signedInBefore();

    // showWindow keeps its default here, because shownNotice() accepts only a visible notice.
    StartUp &startUp = newStartUp();
    test::await(startUp.run());
    NoticeDialog *notice = nullptr;
    ASSERT_TRUE(test::spinUntil([&] { return (notice = shownNotice(startUp.window())) != nullptr; }));
    EXPECT_TRUE(notice->textLabel()->text().startsWith(QStringLiteral("本地缓存文件已损坏")))
        << notice->textLabel()->text().toStdString();
    notice->closeButton()->click();
    EXPECT_TRUE(test::spinUntil([&] { return !shownNotice(startUp.window()); }));
}

namespace {

// True while the guard is still undecided: its spinner is visible and it has no guarded page yet.
// A null guard gives false, so the caller need not check its findChild() result.
bool showsSpinner(AuthGuard *guard)
{
    auto *spinner = guard ? guard->findChild<ProgressSpinner *>() : nullptr;
    return spinner && spinner->isVisible() && !guard->guardedPage();
}

// The guard shows its page (the shell's own guide may open a page above it).
bool showsShell(AuthGuard *guard)
{
    // isVisibleTo() asks whether the page would show if the guard did, so a page still counts when
    // the guard itself is covered or its window is hidden.
    return guard && guard->guardedPage() && guard->guardedPage()->isVisibleTo(guard);
}

}  // namespace

TEST_F(StartUpTest, TheWindowComesUpWhileTheServerHoldsTheRestore)
{
    // The fake clock is not advanced in this test, so the start moves on because a reply is
    // released, not because a time-out runs out.
    FakeTimerSource::install();
    ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("tok"));
    ctx.preferences->setString(AuthProvider::userKey, QStringLiteral(R"({"id":"u1","username":"a"})"));
    HeldReply me;
    HeldReply registration;
    ctx.server.on("GET", "/auth/me", me.reply());
    ctx.server.on("POST", "/auth/devices/register", registration.reply());
    ctx.server.onJson("POST", "/sync/pull", 200, QJsonObject{{"records", QJsonArray{}}, {"has_more", false}});

    StartUp &startUp = newStartUp();
    // Not awaited yet: the run cannot be expected to end while the replies are held. The checks
    // below look at the window in the middle of it.
    auto running = startUp.run();
    ASSERT_TRUE(test::spinUntil([&] { return me.waiting() == 1; }));
    ASSERT_TRUE(startUp.window());
    EXPECT_TRUE(startUp.window()->isVisible());
    EXPECT_EQ(startUp.window()->navigator()->currentRouteName(), QStringLiteral("/home"));
    // The same guard is checked twice, first with its spinner and later with its page.
    auto *guard = startUp.window()->findChild<AuthGuard *>();
    EXPECT_TRUE(showsSpinner(guard));
    EXPECT_EQ(ctx.server.count("POST", "/sync/pull"), 0);  // the sync waits for the restore

    // The user reload answers; the registration still hangs and holds nothing up.
    const QJsonObject user{{"id", "u1"}, {"username", "a"}};
    // The handler is replaced before the held reply is released; a further request made as soon as
    // the first is answered would otherwise be held as well.
    ctx.server.onJson("GET", "/auth/me", 200, user);  // later ones answer at once
    me.release(200, user);
    ASSERT_TRUE(test::spinUntil([&] { return registration.waiting() >= 1; }));
    // Lets the work that the answer has queued run before the guard is looked at.
    test::runPostedEvents();
    EXPECT_TRUE(showsShell(guard)) << "the start waits for the device registration";

    // The server reports this device inactive: signed out when the answer comes.
    const QJsonObject inactive{{"id", "d1"}, {"is_active", false}};
    ctx.server.onJson("POST", "/auth/devices/register", 200, inactive);  // later ones answer at once
    registration.release(200, inactive);
    // With both replies released nothing holds the run any more. The inactive device then takes
    // the navigator from "/home" back to "/", the route of the sign-in page.
    test::await(std::move(running));
    ASSERT_TRUE(
        test::spinUntil([&] { return startUp.window()->navigator()->currentRouteName() == QLatin1String("/"); }));
    EXPECT_FALSE(startUp.stores()->auth().isSignedIn());
    ASSERT_TRUE(test::settle());
}

TEST_F(StartUpTest, AStalledRestoreEndsWithinItsBoundOnTheStoredSignIn)
{
    // Installed before the start-up is made, so that the restore's time-out is counted by the fake
    // clock.
    FakeTimerSource &timers = FakeTimerSource::install();
    ctx.secrets->put(AuthProvider::tokenKey, QStringLiteral("tok"));
    ctx.preferences->setString(AuthProvider::userKey, QStringLiteral(R"({"id":"u1","username":"a"})"));
    HeldReply me;
    ctx.server.on("GET", "/auth/me", me.reply());
    ctx.server.onJson("POST", "/auth/devices/register", 200, QJsonObject{{"id", "d1"}, {"is_active", true}});
    ctx.server.onJson("POST", "/sync/pull", 200, QJsonObject{{"records", QJsonArray{}}, {"has_more", false}});

    StartUp &startUp = newStartUp();
    startUp.showWindow = false;
    auto running = startUp.run();
    ASSERT_TRUE(test::spinUntil([&] { return me.waiting() == 1; }));
    ASSERT_TRUE(startUp.window());
    auto *guard = startUp.window()->findChild<AuthGuard *>();
    // SetUp() made the bound 10 * 60 * 1000 = 600000 ms. After 599999 ms the restore must still be
    // open, and the one millisecond added below must end it.
    timers.advance(AuthProvider::restoreTimeoutMs - 1);
    test::runPostedEvents();
    EXPECT_FALSE(startUp.stores()->auth().isInitialized());

    timers.advance(1);
    ASSERT_TRUE(test::spinUntil([&] { return startUp.stores()->auth().isInitialized(); }));
    test::await(std::move(running));
    // The user request is still unanswered here, so the page and the route rest on the stored
    // sign-in alone.
    EXPECT_TRUE(guard->guardedPage());
    EXPECT_EQ(startUp.window()->navigator()->currentRouteName(), QStringLiteral("/home"));

    const QJsonObject user{{"id", "u1"}, {"username", "a"}};
    ctx.server.onJson("GET", "/auth/me", 200, user);  // later ones answer at once
    // The answer arrives after the restore has given up on it; it must not undo the sign-in.
    me.release(200, user);
    ASSERT_TRUE(test::settle());
    EXPECT_TRUE(startUp.stores()->auth().isSignedIn());
}

TEST_F(StartUpTest, WithoutASignInOpensTheSignInPageAndSendsNothing)
{
    StartUp &startUp = newStartUp();
    startUp.showWindow = false;
    test::await(startUp.run());
    // Settling first gives a request sent late the chance to appear before the list is checked for
    // being empty.
    EXPECT_TRUE(test::settle());
    EXPECT_EQ(startUp.window()->navigator()->currentRouteName(), QStringLiteral("/"));
    EXPECT_TRUE(ctx.server.requests().isEmpty());
}

TEST_F(StartUpTest, GuardSendsASignedOutUserToTheSignInPage)
{
    StartUp &startUp = newStartUp();
    startUp.showWindow = false;
    test::await(startUp.run());
    // The route the profile pages use after a sign-out.
    startUp.window()->navigator()->pushReplacementNamed(QStringLiteral("/login"));
    // Without a sign-in the pushed route does not stay; the navigator must come back to "/".
    ASSERT_TRUE(
        test::spinUntil([&] { return startUp.window()->navigator()->currentRouteName() == QLatin1String("/"); }));
}

namespace {

// Leaves a folder as a finished download would: the record and the installer it points to. The
// record is written through PendingUpdate::toJson(), so it follows the model's own format. The
// folder is made first because QFile does not create directories.
void writePendingUpdate(const QString &folder, const QString &version)
{
    QDir().mkpath(folder);
    PendingUpdate record;
    record.version = version;
    record.platform = QStringLiteral("windows");
    record.installPath = folder + QStringLiteral("/setup.exe");
    QFile installer(record.installPath);
    installer.open(QIODevice::WriteOnly);
    installer.write("MZ");
    installer.close();
    QFile file(folder + QStringLiteral("/pending-update.json"));
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(record.toJson()).toJson());
}

}  // namespace

TEST_F(StartUpTest, StalePendingUpdateIsClearedAndANewerOneStays)
{
    // The rows hold while 0.6.8 is not newer than the running version and 0.6.9 is, so they have
    // to move with the application's version. The equal version counts as stale: its update is
    // already installed.
    const struct {
        const char *version;
        bool kept;
    } cases[] = {{"0.6.8", false}, {"0.6.7", false}, {"0.6.9", true}};
    for (const auto &c : cases) {
        // A folder for each case, so files kept or left by one case cannot decide the next.
        const QString folder = ctx.path(QStringLiteral("updates-") + QString::fromLatin1(c.version));
        writePendingUpdate(folder, QString::fromLatin1(c.version));
        StartUp &startUp = newStartUp();
        startUp.showWindow = false;
        startUp.updateFolder = folder;
        test::await(startUp.run());
        EXPECT_EQ(QFile::exists(folder + "/pending-update.json"), c.kept) << c.version;
        EXPECT_EQ(QFile::exists(folder + "/setup.exe"), c.kept) << c.version;
    }
}
