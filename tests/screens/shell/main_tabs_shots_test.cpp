// Screenshots of every tab of the shell at 1280 px against the development
// server with a few records. Skipped unless QUILLMOSS_SHOTS_DIR names a folder
// to write them to.
#include "models/person.h"
#include "models/task_quadrants.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/onboarding_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "screens/guide/onboarding_center_screen.h"
#include "screens/guide/onboarding_overlay.h"
#include "screens/me/change_password_screen.h"
#include "screens/me/devices_sheet.h"
#include "screens/me/edit_avatar_screen.h"
#include "screens/me/edit_profile_screen.h"
#include "screens/me/login_screen.h"
#include "screens/me/privacy_policy_screen.h"
#include "screens/money/account_form_sheet.h"
#include "screens/people/person_graph_screen.h"
#include "screens/people/person_path_screen.h"
#include "screens/people/person_profile_screen.h"
#include "screens/shell/main_screen.h"
#include "screens/shell/navigation_item.h"
#include "screens/shell/navigation_rail.h"
#include "screens/today/ai_summary_screen.h"
#include "screens/today/pomodoro_sheet.h"
#include "screens/today/pomodoro_task_picker.h"
#include "services/onboarding_service.h"
#include "services/preferences.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/layer_stack.h"
#include "widgets/navigator.h"
#include "widgets/onboarding_targets.h"
#include "widgets/text_form_field.h"
#include "widgets/theme/theme.h"
#include "widgets/time_picker_dialog.h"

#include "support/async_test.h"
#include "support/dialog_window.h"
#include "support/fake_timer_source.h"
#include "support/settle_for_shot.h"
#include "support/shots_fixture.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Fixture for the pictures taken while signed in. SetUp() starts a development server, fills it,
// signs in and builds the stores, so a test body finds stores ready and adds only its own widgets.
class MainTabsShots : public ShotsFixture {
protected:
    void SetUp() override
    {
        // A skip raised in the base SetUp() returns only from that function. Without the
        // IsSkipped() check the lines below would still run and start a server although no
        // pictures are wanted.
        ShotsFixture::SetUp();
        if (IsSkipped())
            return;
        // Fixed before records and stores exist. The seeded tasks are due at 18:00 on this same
        // day, eight hours after 10:00, so they are still ahead on whatever day the test runs.
        setClock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        // A fatal failure inside the helper would end only the helper. The macro ends SetUp() too,
        // before seed() uses a server that did not start.
        ASSERT_NO_FATAL_FAILURE(startDevServer());
        seed();
        auto auth = devServerSignIn();
        // The flag is stored per user and written before the stores are made, so the guide already
        // counts as done when the shell is built and does not cover the tabs.
        ctx.preferences->setBool(OnboardingService::doneKey(userId), true);
        // The provider is handed over here, so auth must not be used afterwards; tests reach it as
        // stores->auth().
        makeStores(std::move(auth));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown() after a skip or a failed SetUp() as well, when stores may
        // still be null.
        if (stores)
            waitForStores();
        // The shell was built on *stores, so it has to be destroyed before the base class takes
        // the fixture down.
        shell.reset();
        ShotsFixture::TearDown();
    }

    // Writes straight to the server under userId, which must therefore be known before the sign-in
    // in SetUp() takes place.
    void seed()
    {
        // The three tasks share one due date and differ in priority, and one is completed, so the
        // lists show both open and finished rows.
        const auto task = [&](const char *title, const char *priority, const char *status) {
            dev.addRecord(userId, "tasks",
                          QJsonObject{{"title", QString::fromUtf8(title)},
                                      {"priority", priority},
                                      {"status", status},
                                      {"due_date", "2026-12-15T18:00:00"}});
        };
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
        // The empty company puts a person without that detail into the pictures.
        person("王芳", "家人", "");
    }

    // A member, not a local, so that TearDown() can wait for the stores while the shell still
    // exists. Tests that build no shell leave it null, and the reset then does nothing.
    std::unique_ptr<MainScreen> shell;
};

// The sign-in page as a start without a stored sign-in shows it: restored, signed out.
class LoginShots : public ShotsFixture {};

}  // namespace

TEST_F(MainTabsShots, NoValgrindEachTab)
{
    shell = std::make_unique<MainScreen>(*stores);
    shell->resize(1280, 800);
    shell->show();
    for (int tab = 0; tab < 4; ++tab) {
        // Clicking the rail item takes the same path as a user. The new tab may start loading, so
        // the stores are waited for first and the painting second; the other way round could
        // capture a half-filled page.
        shell->rail()->item(tab)->click();
        waitForStores();
        ASSERT_TRUE(test::settleForShot());
        // grab() renders the widget itself, so other windows on the screen cannot get into the
        // picture. Tab 2 is written as tab2.png.
        shell->grab().save(dir + QStringLiteral("/tab%1.png").arg(tab));
    }
}

TEST_F(MainTabsShots, NoValgrindAccountPages)
{
    // ASSERT_TRUE returns from the lambda only: a page that does not settle loses its picture, and
    // the test goes on to the next page.
    const auto save = [this](QWidget &page, const char *name) {
        page.resize(1280, 800);
        page.show();
        ASSERT_TRUE(test::settleForShot());
        page.grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
    };
    {
        // value_or() gives the page a blank user if none is set. The block destroys the page
        // before the people are loaded below.
        EditProfileScreen edit(*stores, stores->auth().user().value_or(User()));
        save(edit, "edit_profile");
    }
    // The load is awaited because first() on an empty list is not allowed; the assertion stops the
    // test if the server returned nobody.
    test::await(stores->persons().loadPersons(true));
    ASSERT_FALSE(stores->persons().persons().isEmpty());
    PersonProfileScreen profile(*stores, stores->persons().persons().first());
    profile.resize(1280, 800);
    profile.show();
    // The page is shown ahead of save() so that its own load can finish before the picture. The
    // second show() inside save() has no effect on a visible widget.
    test::spinUntil([&] { return !profile.isLoading(); });
    save(profile, "person_profile");
}

TEST_F(LoginShots, NoValgrindSignedOut)
{
    const std::unique_ptr<AuthProvider> signedOut = ctx.restored();
    // Both states are checked, so the picture comes neither from a provider that is still
    // restoring nor from one with a user.
    ASSERT_TRUE(signedOut->isInitialized());
    ASSERT_FALSE(signedOut->isSignedIn());
    // The callback is empty because nothing in this test signs in.
    LoginScreen login(*signedOut, [] {});
    login.resize(1280, 800);
    login.show();
    ASSERT_TRUE(test::settleForShot());
    // No lambda hides the name here, so this is the shared helper, which takes the file name as a
    // QString.
    save(login, QStringLiteral("login"));
}

TEST_F(MainTabsShots, NoValgrindMorePages)
{
    test::await(stores->persons().loadPersons(true));
    ASSERT_FALSE(stores->persons().persons().isEmpty());
    // A copy, so id and name stay valid through the pages below even if the store replaces its
    // list.
    const Person first = stores->persons().persons().first();
    // An empty ready is false in the if, so pages that need no load go straight to settling. A
    // page that does load passes a condition, which is polled only after show().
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
        // Filled in so that the picture shows the page with a password typed. The field is looked
        // up by object name and used without a null check, so a rename there has to be repeated
        // here.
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
        save(graph, "person_graph", [&] { return !graph.isLoading(); });
    }
    {
        PersonPathScreen path(*stores, first.id(), first.name());
        save(path, "person_path", [&] { return !path.isLoading(); });
    }
    {
        AISummaryScreen summary(*stores);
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
    // The sheets below need a visible parent; they are photographed together with the window that
    // holds them.
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // Expects the caller to have started a sheet already. It waits for it, takes the picture and
    // dismisses it, which lets the caller's pending task finish.
    const auto shootSheet = [&](const char *name) {
        BottomSheet *sheet = nullptr;
        // The predicate stores what it finds, so once the wait succeeds sheet points at the open
        // sheet.
        ASSERT_TRUE(test::spinUntil([&] { return (sheet = test::openDialog<BottomSheet>(&window)) != nullptr; }));
        ASSERT_TRUE(test::settleForShot());
        sheet->window()->grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
        sheet->dismiss();
    };
    const QList<Device> devices = {
        Device(QJsonObject{{"id", "d1"}, {"device_type", "linux"}, {"device_name", "书房电脑"}}),
        Device(QJsonObject{{"id", "d2"}, {"device_type", "android"}, {"device_name", "手机"}}),
    };
    // The id d1 matches the first device. The callback answers false and does nothing, as no
    // device is removed here. The task is kept in a variable and awaited only after shootSheet()
    // has dismissed the sheet; awaiting it first would wait for a closing that nobody triggers.
    auto devicesOpen = DevicesSheet::open(&window, devices, QStringLiteral("d1"),
                                          [](QString) -> QCoro::Task<bool> { co_return false; });
    shootSheet("devices_sheet");
    test::await(std::move(devicesOpen));
    // Same order as above: start, picture and dismissal, then await. std::nullopt opens the form
    // without an existing account.
    auto accountOpen = BottomSheet::run(new AccountFormSheet(&window, *stores, std::nullopt));
    shootSheet("account_form");
    test::await(std::move(accountOpen));
}

TEST_F(MainTabsShots, NoValgrindGuideAndPomodoro)
{
    // Timers stand still: the countdown moves only by ticks, the guide's fade by advance().
    FakeTimerSource &timers = FakeTimerSource::install();
    // Unlike the lambdas of the other tests this one neither resizes nor shows, so each block must
    // do both first.
    const auto save = [this](QWidget &widget, const char *name) {
        ASSERT_TRUE(test::settleForShot());
        widget.grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
    };
    {
        PomodoroSheet sheet(QStringLiteral("写周报"));
        sheet.resize(640, sheet.sizeHint().height());
        sheet.show();
        sheet.toggle();
        // Moves the countdown on without waiting in real time, so the running picture differs from
        // a freshly started one.
        for (int i = 0; i < 300; ++i)
            sheet.tick();
        save(sheet, "pomodoro_running");
        // Hidden, the phase's end shows no bar over the picture.
        sheet.hide();
        // Ticks until the break begins instead of counting, so the loop does not depend on how
        // long the phase is.
        while (!sheet.isBreak())
            sheet.tick();
        sheet.show();
        save(sheet, "pomodoro_done");
    }
    {
        const auto task = [](const char *id, const char *title) {
            return QJsonObject{{"id", id}, {"title", QString::fromUtf8(title)}, {"status", "pending"}};
        };
        // Only two groups are given, with two tasks and one task; the other quadrants are left out
        // of the JSON.
        const TaskQuadrants quadrants(QJsonObject{
            {"important_urgent", QJsonArray{task("a1", "交报告"), task("a2", "回电话")}},
            {"unimportant_urgent", QJsonArray{task("c1", "取快递")}},
        });
        PomodoroTaskPicker picker(PomodoroTaskPicker::groupsOf(quadrants));
        picker.resize(640, 360);
        picker.show();
        save(picker, "pomodoro_picker");
    }
    {
        // Builds the layers from the bottom up: the navigator with its page, then a host layer,
        // and in that the overlay, which so lies above the button it explains.
        LayerStack window;
        window.resize(800, 600);
        auto *navigator = new Navigator([](const QString &) { return new QWidget; });
        window.addLayer(navigator);
        auto *page = new QWidget;
        auto *target = new QPushButton(QStringLiteral("记一笔"), page);
        target->setGeometry(100, 400, 120, 40);
        // The tag and f.step.targetId below must be the same string, as it is what ties the step
        // to this button.
        OnboardingTargets::tag(target, QStringLiteral("money.add"));
        navigator->push(page, QStringLiteral("/page"));
        auto *host = new LayerStack;
        // Qt then delivers no mouse events to the host or its children, so clicks reach the page
        // underneath.
        host->setAttribute(Qt::WA_TransparentForMouseEvents);
        window.addLayer(host);
        auto *overlay = new OnboardingOverlay(navigator, nullptr);
        host->addLayer(overlay);
        window.show();
        OnboardingOverlayFields f;
        f.step.targetId = QStringLiteral("money.add");
        f.step.title = QStringLiteral("记第一笔账");
        f.step.body = QStringLiteral("点「记一笔」记一笔收支，可关联联系人。");
        f.scenarioTitle = QStringLiteral("搭好你的地基");
        // index counts from 0: with a count of 4, 1 is the second step, and the 3 set further down
        // goes with isLast.
        f.index = 1;
        f.count = 4;
        overlay->setFields(f);
        // Moves the fake time on until the fade is complete; a picture taken earlier would show a
        // half-transparent overlay.
        ASSERT_TRUE(timers.advanceUntil([&] { return overlay->opacity() >= 1.0; }));
        save(window, "guide_step");
        f.index = 3;
        f.completed = true;
        f.isLast = true;
        f.showDontShowAgain = true;
        overlay->setFields(f);
        // The predicate is never true, so the time advances to the limit given. A false result is
        // expected and not asserted.
        timers.advanceUntil([] { return false; }, 16, 32);
        save(window, "guide_last");
    }
    // Takes the fake source out again for the tests that follow. The blocks above have closed, so
    // their widgets are already gone.
    Platform::setTimerSource(nullptr);
}

TEST_F(MainTabsShots, NoValgrindPickersAndFields)
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // Photographs the top-level window of w. For a widget without a parent, such as digits and
    // form below, that is the widget itself.
    const auto shoot = [this](QWidget *w, const char *name) {
        ASSERT_TRUE(test::settleForShot());
        w->window()->grab().save(dir + QStringLiteral("/%1.png").arg(QLatin1String(name)));
    };
    {
        // A month other than the machine's, so no day carries the today ring.
        auto open = showDatePicker(&window, QDate(2025, 3, 10), QDate(2020, 1, 1), QDate(2030, 12, 31));
        auto *d = test::openDialog<DatePickerDialog>(&window);
        ASSERT_NE(d, nullptr);
        shoot(d, "date_picker");
        d->monthButton()->click();
        shoot(d, "date_picker_years");
        // Cancelling is what completes the pending task. The await comes after it, since before it
        // would never return.
        d->cancelButton()->click();
        test::await(std::move(open));
    }
    {
        auto open = showTimePicker(&window, QTime(9, 5));
        auto *d = test::openDialog<TimePickerDialog>(&window);
        ASSERT_NE(d, nullptr);
        // Puts the focus on the minutes, so the picture shows which of the fields is being edited.
        d->minuteField()->setFocus();
        shoot(d, "time_picker");
        d->cancelButton()->click();
        test::await(std::move(open));
    }
    {
        // A field without the focus.
        QWidget digits;
        digits.resize(200, 100);
        auto *row = new QHBoxLayout(&digits);
        row->addWidget(new TimeDigitField(23, &digits));
        digits.show();
        shoot(&digits, "time_digit_unfocused");
    }
    {
        QWidget form;
        form.resize(480, 200);
        auto *column = new QVBoxLayout(&form);
        auto *name = new TextFormField(QStringLiteral("用户名"), icons::Icon::Person, &form);
        name->setText(QStringLiteral("moss_user"));
        auto *password = new TextFormField(QStringLiteral("密码"), icons::Icon::Lock, &form);
        // The validator returns an error for whatever is typed, and validate() brings it up at
        // once, so the picture holds a normal field and a failing one.
        password->setValidator([](const QString &) { return std::optional<QString>(QStringLiteral("请输入密码")); });
        password->validate();
        column->addWidget(name);
        column->addWidget(password);
        // The stretch takes the spare height, which keeps both fields at the top at their natural
        // size.
        column->addStretch(1);
        form.show();
        shoot(&form, "text_form_fields");
    }
}
