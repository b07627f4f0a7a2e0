#include "support/screen_fixture.h"

#include "app/quillmoss_app.h"
#include "platform/platform.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "services/app_services.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/settle.h"

#include <QJsonObject>
#include <QWidget>

namespace {

// Bars stay up for a hundredth of their time, so a queue of them passes quickly.
constexpr double kBarTimeScale = 0.01;

}  // namespace

ScreenFixture::ScreenFixture(const QDateTime &now)
{
    // Before the stores, which read it.
    auto owned = std::make_unique<FakeClock>(now);
    clock = owned.get();
    Platform::setClock(std::move(owned));
}

ScreenFixture::~ScreenFixture()
{
    closeNavigator();
    stores.reset();
    clock = nullptr;
    Platform::setClock(nullptr);
}

AppStores &ScreenFixture::signIn(const QString &userId, const QString &token)
{
    return makeStores(ctx.signedIn(userId, token));
}

AppStores &ScreenFixture::restore()
{
    return makeStores(ctx.restored());
}

AppStores &ScreenFixture::signedOut()
{
    return makeStores(std::make_unique<AuthProvider>(*ctx.preferences));
}

AppStores &ScreenFixture::makeStores(std::unique_ptr<AuthProvider> auth)
{
    stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences, std::move(auth));
    return *stores;
}

Navigator &ScreenFixture::showNavigator(int width, int height)
{
    // One navigator at a time: the one before goes first.
    nav.reset();
    nav = std::make_unique<Navigator>([](const QString &) { return new QWidget; });
    nav->push(new QWidget);
    return _show(width, height);
}

Navigator &ScreenFixture::showNavigator(Navigator::RouteFactory routes, int width, int height)
{
    nav.reset();
    nav = std::make_unique<Navigator>(std::move(routes));
    return _show(width, height);
}

Navigator &ScreenFixture::_show(int width, int height)
{
    nav->resize(width, height);
    nav->show();
    recordBars(nav.get());
    return *nav;
}

QuillMossApp &ScreenFixture::makeApp(MainScreen::PageFactory pages, int width, int height)
{
    if (!stores)
        signedOut();
    // One window at a time: the one before goes first.
    app.reset();
    app = std::make_unique<QuillMossApp>(*stores, std::move(pages));
    app->resize(width, height);
    recordBars(app.get());
    return *app;
}

void ScreenFixture::recordBars(QWidget *window)
{
    ToastHost *host = ToastHost::of(window);
    host->setTimeScale(kBarTimeScale);
    QObject::connect(host, &ToastHost::barShown, host, [this](const QString &message) { bars << message; });
}

void ScreenFixture::closeNavigator()
{
    app.reset();
    nav.reset();
    // The stores outlive every page in the app; here they go with the test, so
    // nothing of theirs may still wait for a reply.
    if (stores) {
        test::spinUntil([this] {
            return !stores->tasks().isLoading() && !stores->transactions().isLoading() && !stores->persons().isLoading()
                && !stores->persons().isLoadingMore();
        });
    }
    EXPECT_TRUE(test::settle());
}

void ScreenFixture::startAgain(const QString &userId)
{
    ctx.server.onJson("GET", "/auth/me", 200, QJsonObject{{"id", userId}, {"username", "tester"}});
    closeNavigator();
    stores.reset();
    ctx.restartServices();
}
