#pragma once

#include "providers/app_stores.h"
#include "services/local_database.h"
#include "services/person_service.h"
#include "widgets/navigator.h"

#include "support/settle.h"
#include "support/test_context.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

// A people page's world: user "u1" signed in with "tok", the person service
// on a cache of its own, and a shown navigator with a placeholder page under
// the one a test pushes.
class PersonPageFixture : public testing::Test {
protected:
    PersonPageFixture() : db(ctx.path(QStringLiteral("cache.db")))
    {
        PersonService::instance().setDatabase(&db);
        stores =
            std::make_unique<AppStores>(*ctx.preferences, ctx.signedIn(QStringLiteral("u1"), QStringLiteral("tok")));
        nav = new Navigator([](const QString &) { return new QWidget; });
        nav->push(new QWidget);
        nav->resize(480, 900);
        nav->show();
    }
    ~PersonPageFixture() override
    {
        delete nav;
        EXPECT_TRUE(test::settle());
        PersonService::instance().setDatabase(nullptr);
    }

    TestContext ctx;
    LocalDatabase db;
    std::unique_ptr<AppStores> stores;
    Navigator *nav = nullptr;
};
