#pragma once

#include "config/server_config.h"
#include "platform/platform.h"
#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "providers/person_provider.h"
#include "providers/task_provider.h"
#include "providers/transaction_provider.h"
#include "services/api_client.h"
#include "services/app_services.h"
#include "services/person_service.h"
#include "services/task_service.h"
#include "services/transaction_service.h"
#include "widgets/navigator.h"

#include "support/app_look.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "support/settle.h"
#include "support/test_context.h"

#include "dev_server.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

// A screenshot test: skipped unless QUILLMOSS_SHOTS_DIR names a folder to
// write the pictures to. Pages are shown in the app's look, and the person, task
// and transaction services write to a cache of their own. A subclass sets the
// clock, scripts or seeds its server and makes the stores in its own SetUp,
// after this one's.
class ShotsFixture : public testing::Test {
protected:
    void SetUp() override
    {
        dir = qEnvironmentVariable("QUILLMOSS_SHOTS_DIR");
        if (dir.isEmpty())
            GTEST_SKIP() << "QUILLMOSS_SHOTS_DIR is not set";
        QDir().mkpath(dir);
        look.emplace();
    }
    // Lets the stores' loads end before the pages and the stores go.
    void TearDown() override
    {
        nav.reset();
        if (stores) {
            waitForStores();
            EXPECT_TRUE(test::settle());
        }
        stores.reset();
        ApiClient::onUnauthorized = nullptr;
        Platform::setClock(nullptr);
        look.reset();
    }

    // Until no task, transaction or person load runs.
    void waitForStores()
    {
        test::spinUntil([this] {
            return !stores->tasks().isLoading() && !stores->transactions().isLoading()
                && !stores->persons().isLoading();
        });
    }

    // The clock stands at `now` until the test ends.
    static void setClock(const QDateTime &now) { Platform::setClock(std::make_unique<FakeClock>(now)); }

    // Starts the development server, points the app at it and adds the user
    // moss_user (password secret123), whose id `userId` then holds.
    void startDevServer()
    {
        ASSERT_NE(dev.start(), 0);
        ASSERT_TRUE(ServerConfig::setBaseUrl(dev.baseUrl()));
        userId = dev.addUser("moss_user", "secret123");
    }
    // moss_user signed in on the development server.
    std::unique_ptr<AuthProvider> devServerSignIn()
    {
        auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
        test::await(auth->login(QStringLiteral("moss_user"), QStringLiteral("secret123")));
        return auth;
    }
    // The stores of `auth`'s user, the person store on the cache.
    void makeStores(std::unique_ptr<AuthProvider> auth)
    {
        stores = std::make_unique<AppStores>(ctx.services(), *ctx.preferences, std::move(auth));
    }

    // `page` pushed over a placeholder on a shown navigator `width` wide.
    void showInNavigator(QWidget *page, int width, int height = 800)
    {
        nav = std::make_unique<Navigator>([](const QString &) { return new QWidget; });
        nav->push(new QWidget);
        nav->resize(width, height);
        nav->show();
        nav->push(page);
    }
    // `widget`'s picture as `name`.png in the shots folder.
    void save(QWidget &widget, const QString &name) const
    {
        widget.grab().save(dir + QStringLiteral("/%1.png").arg(name));
    }

    // The navigator's picture as `name`-`width`.png.
    void saveNavigator(const QString &name, int width) const
    {
        save(*nav, QStringLiteral("%1-%2").arg(name).arg(width));
    }

    std::optional<test::AppLook> look;
    TestContext ctx;
    DevServer dev;
    std::unique_ptr<AppStores> stores;
    std::unique_ptr<Navigator> nav;
    QString dir;
    QString userId;
};
