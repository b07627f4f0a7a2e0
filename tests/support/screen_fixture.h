#pragma once

#include "providers/app_stores.h"
#include "screens/shell/main_screen.h"
#include "widgets/navigator.h"

#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <memory>

class AuthProvider;
class FakeClock;
class QuillMossApp;
class QWidget;

// What a screen test stands on: the clock standing at the time the test chose
// (moved with `clock`), a TestContext (the scripted server, the platform fakes,
// a cache of the test's own), the stores once the test signs in, and a shown
// navigator whose bars run fast and are recorded in `bars`.
//
// The stores are made by signIn(), restore(), signedOut() or makeStores(); the
// navigator by showNavigator(), the application window by makeApp(). An area's
// fixture derives from this one and adds what its pages expect. Teardown closes
// the navigator and the window, waits for the stores' loads and requests to
// end, drops the stores and puts the system clock back.
class ScreenFixture : public testing::Test {
protected:
    explicit ScreenFixture(const QDateTime &now = QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
    ~ScreenFixture() override;

    // The stores of `userId`, signed in with `token` through a scripted sign-in.
    AppStores &signIn(const QString &userId = QStringLiteral("u1"), const QString &token = QStringLiteral("tok"));
    // The stores of what the secret store and the preferences hold, as at a start.
    AppStores &restore();
    // The stores of no one: a sign-in that has restored nothing yet, as the
    // window meets it at a start.
    AppStores &signedOut();
    // The stores over `auth`, a sign-in of the test's own (or none).
    AppStores &makeStores(std::unique_ptr<AuthProvider> auth);

    // A navigator `width` × `height` on screen, over a blank page, whose routes
    // give blank pages; the bars it shows are recorded.
    Navigator &showNavigator(int width, int height = 900);
    // The same with the test's own routes and no page yet.
    Navigator &showNavigator(Navigator::RouteFactory routes, int width, int height);
    // The application window (the sign-in page, the guarded shell, the guide
    // above them) `width` × `height` over the stores, signedOut() ones when
    // there are none yet; `pages` builds the shell's tabs, empty for the app's
    // own. Its bars are recorded. It is not shown yet: a test may act before
    // the first frame.
    QuillMossApp &makeApp(MainScreen::PageFactory pages = {}, int width = 800, int height = 600);
    // Records the bars `window` shows (a window of the test's own, or a sheet
    // that keeps its own bars), sped up.
    void recordBars(QWidget *window);

    // Closes the navigator and the window and lets what the stores still run
    // end; a fixture whose teardown needs the pages gone first calls it, the
    // base again after.
    void closeNavigator();
    // As a quit and the next start over the same cache file and preferences:
    // the navigator, the window and the stores go, and the services are made
    // anew. The test makes the stores again (restore() for the stored sign-in);
    // "/auth/me" answers as user `userId`.
    void startAgain(const QString &userId = QStringLiteral("u1"));

    TestContext ctx;
    FakeClock *clock = nullptr;
    std::unique_ptr<AppStores> stores;
    std::unique_ptr<Navigator> nav;
    std::unique_ptr<QuillMossApp> app;
    QStringList bars;

private:
    Navigator &_show(int width, int height);
};
