// Screenshots of every tab of the shell at 1280 px against the development
// server with a few records. Skipped unless QUILLMOSS_SHOTS_DIR names a folder
// to write them to.
#include "config/server_config.h"
#include "models/person.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/account_form_sheet.h"
#include "screens/ai_summary_screen.h"
#include "screens/change_password_screen.h"
#include "screens/devices_sheet.h"
#include "screens/edit_avatar_screen.h"
#include "screens/edit_profile_screen.h"
#include "screens/login_screen.h"
#include "screens/main_screen.h"
#include "screens/onboarding_center_screen.h"
#include "screens/person_graph_screen.h"
#include "screens/person_path_screen.h"
#include "screens/person_profile_screen.h"
#include "screens/privacy_policy_screen.h"
#include "services/local_database.h"
#include "services/onboarding_service.h"
#include "services/person_service.h"
#include "services/preferences.h"
#include "services/reminder_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "widgets/navigation_item.h"
#include "widgets/navigation_rail.h"
#include "widgets/text_form_field.h"

#include "support/app_look.h"
#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_clock.h"
#include "support/settle_for_shot.h"
#include "support/test_context.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QDir>

#include <QLineEdit>
#include <optional>

namespace {

// Each test gets its own signed-in user on a local server with sample records. SetUp goes from
// database to clock, server, records, login and stores, each step needing those before it;
// TearDown takes the widgets and stores down before clearing what they use.
class MainTabsShots : public testing::Test {
protected:
    void SetUp() override
    {
        dir = qEnvironmentVariable("QUILLMOSS_SHOTS_DIR");
        // Skipping leaves SetUp here and the test body does not run, but TearDown still does, so
        // it has to cope with members that were not filled in.
        if (dir.isEmpty())
            GTEST_SKIP() << "QUILLMOSS_SHOTS_DIR is not set";
        QDir().mkpath(dir);
        look.emplace();
        db = std::make_unique<LocalDatabase>(ctx.path(QStringLiteral("cache.db")));
        // The services are shared instances that outlive the test and get a plain pointer, so
        // TearDown must clear it before db is destroyed.
        TaskService::instance().setDatabase(db.get());
        PersonService::instance().setDatabase(db.get());
        TransactionService::instance().setDatabase(db.get());
        // A fixed time keeps the pictures the same from run to run. The seeded tasks are due at
        // 18:00 on this same day, eight hours ahead.
        Platform::setClock(std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 0))));
        // A port of 0 means that the server did not start.
        ASSERT_NE(dev.start(), 0);
        // The address has to be set before the login below, which goes to this server.
        ASSERT_TRUE(ServerConfig::setBaseUrl(dev.baseUrl()));
        userId = dev.addUser("moss_user", "secret123");
        // The records exist before anything is loaded, so the first load of each list already
        // finds them.
        seed();
        auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
        test::await(auth->login(QStringLiteral("moss_user"), QStringLiteral("secret123")));
        // Written before the stores are built on the same preferences, so the done flag for this
        // user is there from the start.
        ctx.preferences->setBool(OnboardingService::doneKey(userId), true);
        // The stores take over the signed-in provider; the local auth is null from here on.
        stores = std::make_unique<AppStores>(*ctx.preferences, std::move(auth));
        stores->persons().setDatabase(db.get());
    }
    void TearDown() override
    {
        // stores is null when SetUp skipped or failed early. Otherwise loads still on their way
        // are given time to end before the stores they write to are destroyed.
        if (stores) {
            test::spinUntil([this] {
                return !stores->tasks().isLoading() && !stores->transactions().isLoading()
                    && !stores->persons().isLoading();
            });
        }
        // The shell was built on a reference to the stores, so it must go first.
        shell.reset();
        stores.reset();
        // This service is shared as well, so its callback must not stay behind after the objects
        // of this test are gone.
        ReminderService::instance().stop();
        ReminderService::instance().onReminders = nullptr;
        Platform::setClock(nullptr);
        TaskService::instance().setDatabase(nullptr);
        TransactionService::instance().setDatabase(nullptr);
        PersonService::instance().setDatabase(nullptr);
        look.reset();
    }

    void seed()
    {
        // The texts are UTF-8 literals and go through fromUtf8; priority and status are plain
        // ASCII.
        const auto task = [&](const char *title, const char *priority, const char *status) {
            dev.addRecord(userId, "tasks",
                          QJsonObject{{"title", QString::fromUtf8(title)},
                                      {"priority", priority},
                                      {"status", status},
                                      {"due_date", "2026-12-15T18:00:00"}});
        };
        // Together the three tasks show each of the priorities high, medium and low, and both a
        // pending and a completed state.
        task("写周报", "high", "pending");
        task("买菜", "medium", "pending");
        task("给妈妈打电话", "low", "completed");
        const auto person = [&](const char *name, const char *label, const char *company) {
            dev.addRecord(userId, "persons",
                          QJsonObject{{"name", QString::fromUtf8(name)},
                                      {"my_relation_type", QString::fromUtf8(label)},
                                      {"company", QString::fromUtf8(company)},
                                      {"value_score", 60}});
        };
        person("张三", "朋友", "青苔科技");
        person("李四", "同事", "Moss 公司");
        person("王芳", "家人", "");
    }

    // Members are destroyed in reverse order, so the database, the server and the context with its
    // preferences outlast the stores that use them.
    TestContext ctx;
    DevServer dev;
    std::unique_ptr<LocalDatabase> db;
    std::unique_ptr<AppStores> stores;
    std::unique_ptr<MainScreen> shell;
    QString dir;
    QString userId;
    // Optional so that the look is applied only once SetUp has got past the skip.
    std::optional<test::AppLook> look;
};

}  // namespace

TEST_F(MainTabsShots, NoValgrindEachTab)
{
    shell = std::make_unique<MainScreen>(*stores);
    shell->resize(1280, 800);
    shell->show();
    for (int tab = 0; tab < 4; ++tab) {
        shell->rail()->item(tab)->click();
        // A tab that starts no load passes at once. The result is not checked here; the settle
        // below is what must succeed.
        test::spinUntil([this] {
            return !stores->tasks().isLoading() && !stores->transactions().isLoading()
                && !stores->persons().isLoading();
        });
        ASSERT_TRUE(test::settleForShot());
        // The files are numbered from 0, so the four tabs give tab0.png to tab3.png.
        shell->grab().save(dir + QStringLiteral("/tab%1.png").arg(tab));
    }
}

TEST_F(MainTabsShots, NoValgrindAccountPages)
{
    // A failed ASSERT inside a lambda leaves only the lambda: that picture is not written and the
    // test is marked failed, but the pages after it still get their turn.
    const auto save = [this](QWidget &page, const char *name) {
        page.resize(1280, 800);
        page.show();
        ASSERT_TRUE(test::settleForShot());
        page.grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
    };
    {
        // A separate provider on which login is not called, so the stores' own session is left
        // alone.
        AuthProvider signedOut(*ctx.preferences);
        LoginScreen login(signedOut, [] {});
        save(login, "login");
    }
    {
        EditProfileScreen edit(*stores, stores->auth().user().value_or(QJsonObject{}));
        save(edit, "edit_profile");
    }
    // The profile needs a person to show, and first() on an empty list is not allowed, hence the
    // load and the check before it.
    test::await(stores->persons().loadPersons(std::nullopt, userId, true));
    ASSERT_FALSE(stores->persons().persons().isEmpty());
    PersonProfileScreen profile(*stores, stores->persons().persons().first().toJson());
    profile.resize(1280, 800);
    profile.show();
    // save() waits only for the page to settle, so the end of the page's own load is awaited here.
    // Showing the page twice does no harm.
    test::spinUntil([&] { return !profile.isLoading(); });
    save(profile, "person_profile");
}

TEST_F(MainTabsShots, NoValgrindMorePages)
{
    test::await(stores->persons().loadPersons(std::nullopt, userId, true));
    ASSERT_FALSE(stores->persons().persons().isEmpty());
    // A copy, so it stays valid if a page below makes the store reload its list.
    const Person first = stores->persons().persons().first();
    // ready is for pages that load data: it is polled after the page is shown and before it
    // settles. Left empty, the wait is skipped.
    const auto save = [this](QWidget &page, const char *name, const std::function<bool()> &ready = {}) {
        page.resize(1280, 800);
        page.show();
        if (ready) {
            ASSERT_TRUE(test::spinUntil(ready));
        }
        ASSERT_TRUE(test::settleForShot());
        page.grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
    };
    {
        ChangePasswordScreen password(*stores);
        // Fills the field before the picture, so the page is shown with a password typed in rather
        // than blank.
        password.findChild<TextFormField *>(QStringLiteral("newPasswordField"))
            ->edit()
            ->setText(QStringLiteral("abc12345"));
        save(password, "change_password");
    }
    {
        EditAvatarScreen avatar(*stores);
        save(avatar, "edit_avatar");
    }
    {
        PersonGraphScreen graph(*stores, first.id(), first.name());
        // The predicate refers to the local page, which lives until save() has returned.
        save(graph, "person_graph", [&] { return !graph.isLoading(); });
    }
    {
        PersonPathScreen path(*stores, first.id(), first.name());
        save(path, "person_path", [&] { return !path.isLoading(); });
    }
    {
        AISummaryScreen summary(stores->auth());
        save(summary, "ai_summary");
    }
    {
        PrivacyPolicyScreen policy;
        save(policy, "privacy_policy");
    }
    {
        OnboardingCenterScreen onboarding(*stores, true);
        save(onboarding, "onboarding_center");
    }
    // The sheets need a window to open over, and shootSheet searches this one for them.
    QWidget window;
    window.resize(1280, 800);
    window.show();
    const auto shootSheet = [&](const char *name) {
        BottomSheet *sheet = nullptr;
        // The lookup is repeated because the sheet may not be there yet on the first try; the
        // pointer found is kept for the picture.
        ASSERT_TRUE(test::spinUntil([&] { return (sheet = test::openDialog<BottomSheet>(&window)) != nullptr; }));
        ASSERT_TRUE(test::settleForShot());
        sheet->grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
        // Closing the sheet lets the task that opened it finish, which the await after each call
        // depends on.
        sheet->dismiss();
    };
    const QList<QJsonObject> devices = {
        QJsonObject{{"id", "d1"}, {"device_type", "linux"}, {"device_name", "书房电脑"}},
        QJsonObject{{"id", "d2"}, {"device_type", "android"}, {"device_name", "手机"}},
    };
    // The task is kept and awaited only after shootSheet has dismissed the sheet; awaiting it here
    // would wait for a sheet that nothing closes. The id "d1" matches the first of the two
    // devices.
    auto devicesOpen = DevicesSheet::open(&window, devices, QStringLiteral("d1"),
                                          [](QString) -> QCoro::Task<bool> { co_return false; });
    shootSheet("devices_sheet");
    test::await(std::move(devicesOpen));
    // Same order as above: open, take the picture and dismiss, then await.
    auto accountOpen = BottomSheet::run(new AccountFormSheet(&window, *stores, std::nullopt));
    shootSheet("account_form");
    test::await(std::move(accountOpen));
}
