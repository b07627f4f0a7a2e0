#pragma once

#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "screens/me/profile_screen.h"
#include "screens/shell/main_screen.h"
#include "services/app_services.h"
#include "services/preferences.h"
#include "widgets/navigator.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <memory>
#include <optional>

// The Me page in a window of its own: a navigator whose "/home" route is the
// page and whose "/login" route is a placeholder, a signed-in user, and the
// page's two first requests scripted.
class MePageFixture : public ScreenFixture {
protected:
    static QJsonObject defaultUser()
    {
        return QJsonObject{{"id", "u1"}, {"username", "tester"}, {"nickname", "小测"}, {"bio", "写测试的人"}};
    }

    // Signs in as `user`; `deviceId` becomes this device's registration id.
    void signIn(const QJsonObject &user = defaultUser(), const std::optional<QString> &deviceId = std::nullopt)
    {
        QJsonObject reply{{"token", "tok"}, {"user", user}};
        if (deviceId)
            reply.insert("device", QJsonObject{{"id", *deviceId}});
        ctx.server.enqueueJson("POST", "/auth/login", 200, reply);
        auto auth = std::make_unique<AuthProvider>(*ctx.preferences);
        test::await(auth->login(QStringLiteral("tester"), QStringLiteral("secret1")));
        makeStores(std::move(auth));
        ctx.server.onJson("GET", "/auth/me", 200, user);
        ctx.server.clearRequests();
    }

    // Shows the page; waits for its two first loads (and, unless told, for the
    // user and the devices to reach it).
    void openPage(const QJsonArray &devices = QJsonArray(), int width = 800, bool waitForData = true)
    {
        if (!stores)
            signIn();
        ctx.server.onJson("GET", "/auth/devices", 200, devices);
        const auto routes = [this](const QString &name) -> QWidget * {
            if (name == QLatin1String("/login")) {
                auto *w = new QWidget;
                w->setObjectName(QStringLiteral("loginPage"));
                return w;
            }
            // The tab's own page, with the profile and password pages wired.
            return tabPage ? MainScreen::defaultPage(*stores, 3) : new ProfileScreen(*stores);
        };
        showNavigator(routes, width, 760);
        nav->pushNamed(QStringLiteral("/home"));
        page = qobject_cast<ProfileScreen *>(nav->currentPage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(test::spinUntil([this] {
            return ctx.server.count("GET", "/auth/me") == 1 && ctx.server.count("GET", "/auth/devices") == 1;
        }));
        if (waitForData) {
            ASSERT_TRUE(test::spinUntil([&] { return page->user() && page->devices().size() == devices.size(); }));
        }
        EXPECT_TRUE(test::settle());
    }

    void TearDown() override
    {
        // Sign-outs started without waiting end before the pages go.
        EXPECT_TRUE(test::settle());
        closeNavigator();
    }

    // Countdowns move only when a test moves time on.
    FakeTimerSource *timers = &FakeTimerSource::install();
    QPointer<ProfileScreen> page;
    bool tabPage = false;
};
