#pragma once

#include "providers/app_stores.h"
#include "providers/auth_provider.h"
#include "services/app_services.h"
#include "widgets/navigator.h"
#include "widgets/toast_host.h"

#include "support/async_test.h"
#include "support/fake_timer_source.h"
#include "support/screen_fixture.h"
#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include <memory>

// A signed-in user (id "u1", token "tok") whose "/auth/me" answers `me`, and a
// navigator with a home page the account pages are opened over.
class AccountScreenFixture : public ScreenFixture {
protected:
    ~AccountScreenFixture() override
    {
        closeNavigator();
        if (opening)
            test::spinUntil([&] { return opening->isReady(); }, 1000);
    }

    void start(const QJsonObject &me)
    {
        ctx.server.onJson("GET", "/auth/me", 200, me);
        signIn();
        showNavigator(
            [](const QString &name) {
            auto *page = new QLabel(name);
            page->setObjectName(QStringLiteral("route:") + name);
            return page;
            },
            800, 900);
        home = new QLabel(QStringLiteral("home"));
        nav->push(home, QStringLiteral("/home"));
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        QWidget *page = nav->currentPage();
        return page ? page->findChild<T *>(name) : nullptr;
    }
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button) << name.toStdString();
        button->click();
        EXPECT_TRUE(test::settle());
    }
    void type(const QString &name, const QString &text)
    {
        auto *edit = find<QLineEdit>(name);
        ASSERT_TRUE(edit) << name.toStdString();
        edit->setText(text);
    }
    // Waits for the next bar (or up to two seconds) and gives every bar so far.
    QStringList barsAfter(int count)
    {
        test::spinUntil([&] { return bars.size() >= count; });
        return bars;
    }

    // Countdowns move only when a test moves time on.
    FakeTimerSource *timers = &FakeTimerSource::install();
    QWidget *home = nullptr;
    // The opener of the page under test; it completes when the page closes.
    std::unique_ptr<QCoro::Task<void>> opening;
};
